#pragma once
// Record windows: a plain data window over one table with the record menu,
// opened by the shell for DBF files, and the base of the master catalogue
// window.

#include "outside/vexaserv/servers.h"
#include "platform/gui/menu.h"
#include "vexaclas/mydatawindow.h"

#include <memory>

namespace vandrel {

class STDDATAWINDOW;

// The window that keeps the list of the record windows it owns (the shell
// window); a record window leaves it when it goes.
class RecordWindowOwner {
public:
    virtual ~RecordWindowOwner() = default;
    virtual void REMOVECHILD(STDDATAWINDOW *window) = 0;
};

// The record menu of STDDATAWINDOW, with its tool bar; no accelerators.
platform::gui::Menu *STANDARDSHELLMENU(platform::gui::Window *owner);

class STDDATAWINDOW : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    // Without a server the window opens its own on file (shared; read-only
    // when asked).
    STDDATAWINDOW(platform::gui::Window *owner, const QString &file, bool readOnly = false,
                  platform::data::DataServer *server = nullptr);
    ~STDDATAWINDOW() override;
    const platform::gui::Handlers &handlers() const override;

    void FILECLOSE() { EndWindow(); }
    // The table server the window opened itself (nullptr when it was given one).
    outside::vexaserv::MyServer *ownServer() const { return own_.get(); }

protected:
    // Leaves the owner's list of record windows, then goes.
    void Destroy() override;

private:
    RecordWindowOwner *shell_ = nullptr;
    std::shared_ptr<outside::vexaserv::MyServer> own_;
};

class PDDATAWINDOW : public STDDATAWINDOW {
    Q_OBJECT
public:
    using STDDATAWINDOW::STDDATAWINDOW;
};

}  // namespace vandrel
