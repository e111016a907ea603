#pragma once
// The application DDE server "ZEMT" (cadlink's ZEMT_DDESERVER) as the rest of
// the program sees it: the main window holds it (MainWindow::ODDESERVER), the
// catalogue's windows tell it of a changed catalogue, and its designation tool
// window (FsPopup, which the catalogue makes through
// services().applicationDde) tells it when it goes.

#include "platform/core/value.h"

#include <QString>

namespace platform::gui {
class Window;
}
namespace tolvadb {
class dbFestsetz;
}

namespace vandrel {

class ApplicationDdeServer {
public:
    virtual ~ApplicationDdeServer() = default;
    // The catalogue of the (new) current profile in place of the old one.
    virtual ApplicationDdeServer &UPDATESERVER() = 0;
    // Hands code to the server's catalogue server (10: its rows changed).
    virtual platform::Value NOTIFY(int code) = 0;
    // The tool window is going away.
    virtual ApplicationDdeServer &KILLFSPOPUP() = 0;
    // The main window around the server.
    virtual platform::gui::Window *OWNER() const = 0;
};

// The designation tool window as its DDE server sees it.
class FsPopup {
public:
    virtual ~FsPopup() = default;
    virtual void SHOW() = 0;
    // Hides the window; the wanted flag (VISIBLE) stays.
    virtual void HIDE() = 0;
    // Whether the planner wants the window (SHOW sets it, its own hide
    // command clears it).
    virtual bool VISIBLE() const = 0;
    // Whether it is on the screen.
    virtual bool isShown() const = 0;
    // Empty once the window is being destroyed.
    virtual QString popupCaption() const = 0;
    virtual void INITDATA(tolvadb::dbFestsetz *server) = 0;
    // Closes and destroys the window (it calls KILLFSPOPUP on its way).
    virtual void DESTROY() = 0;
};

}  // namespace vandrel
