#pragma once
// A small window that lists what the stand-in host received, so that a person
// running Vandrel sees what the program sends to the host. Its title is the
// host's caption.

#include "hoststate.h"

#include <QWidget>

class QListWidget;
class QCheckBox;

namespace cadhost {

class JournalWindow final : public QWidget {
    Q_OBJECT
public:
    explicit JournalWindow(HostState &state, QWidget *parent = nullptr);

private:
    void add(const QString &entry);

    HostState &state_;
    QListWidget *list_;
    QCheckBox *allCalls_;
};

}  // namespace cadhost
