#pragma once
// The status bar of a shell window: a message area, named permanent items,
// the time of day and a progress bar. It is an object so that the program
// can hand it around as a named global; it follows the lifetime of its bar.

#include "platform/core/object.h"

#include <QHash>
#include <QPointer>
#include <QStatusBar>
#include <QString>

class QLabel;
class QProgressBar;
class QTimer;

namespace platform::gui {

class StatusBar : public Object {
public:
    explicit StatusBar(QStatusBar *bar);
    ~StatusBar() override;
    Symbol className() const override;

    QStatusBar *qbar() const { return bar_; }

    // The message area; the text stays until it is replaced.
    void SetMessage(const QString &text);
    QString Message() const;
    // The transient help texts of menu items show here meanwhile.

    // A permanent item, added at the right: the given width in pixels when
    // the window has room, else narrower, but never narrower than its text.
    void AddItem(Symbol name, int width, const QString &text = {});
    bool SetItemText(Symbol name, const QString &text);
    QString ItemText(Symbol name) const;
    // Shows the time of day (hh:mm:ss) as the rightmost item, updated every second.
    void ShowTime();
    // The progress bar, hidden until shown; range 0 to 100 and step 1.
    QProgressBar *ProgressBar();

protected:
    void onDestroy() override;

private:
    QPointer<QStatusBar> bar_;
    QPointer<QLabel> message_;
    QHash<Symbol, QPointer<QLabel>> items_;
    QPointer<QProgressBar> progress_;
    QPointer<QTimer> clock_;
};

}  // namespace platform::gui
