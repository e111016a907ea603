#pragma once
// The catalogue window's tab control: the library's tab control that also
// remembers, in append order, the page and the name symbol of every tab
// appended, so that the window can visit its pages by position and address
// their tabs by symbol.

#include "platform/gui/controls.h"

#include <QList>
#include <QWidget>
#include <vector>

namespace vandrel {

class MYTABCONTROL : public platform::gui::TabControl {
    Q_OBJECT
public:
    explicit MYTABCONTROL(QWidget *parent = nullptr);

    // The base's AppendTab; the page and the symbol are recorded in every
    // case, also when the base refuses the tab (a taken name), so position i
    // of both lists always stands for the i-th call.
    bool APPENDTAB(platform::Symbol symTabName, const QString &cCaption, QWidget *oPage, int nImage);

    const QList<QWidget *> &ATABS() const { return pages_; }
    const std::vector<platform::Symbol> &ANAMESYM() const { return names_; }

private:
    QList<QWidget *> pages_;
    std::vector<platform::Symbol> names_;
};

}  // namespace vandrel
