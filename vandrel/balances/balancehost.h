#pragma once
// The balance window as its pages see it: the page's owner (BalanceHost::of).
// Without one, as when a page is tested on its own, a page works on the table
// it was given.

#include "platform/core/value.h"
#include "platform/gui/window.h"

#include <QString>

namespace tolvadb {
class FLSERVER;
}

namespace vandrel {

using tolvadb::FLSERVER;

class BalanceHost {
public:
    virtual ~BalanceHost() = default;
    // The window's area table; nullptr when it has none.
    virtual FLSERVER *areaTable() const = 0;
    // The area table's path, which printouts and sheets name.
    virtual const QString &DATEINAME() const = 0;
    // On top for the CAD add-on, and its AutoZoom box.
    virtual bool ONTOP() const = 0;
    virtual bool QUICKZOOM() const = 0;
    // The spreadsheet application the window keeps for all its pages.
    virtual platform::Value EXCEL() const = 0;
    virtual void setEXCEL(const platform::Value &excel) = 0;

    // The balance window that owns page; nullptr when none does.
    static BalanceHost *of(const platform::gui::Window &page) { return dynamic_cast<BalanceHost *>(page.Owner()); }
};

}  // namespace vandrel
