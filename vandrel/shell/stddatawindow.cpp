/*
 * Record window for a single table. It opens its own server for the file unless one is passed in,
 * shows every field through the automatic layout, and leaves the shell's child list when it is
 * destroyed.
 */
#include "vandrel/shell/stddatawindow.h"

#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/resources.h"
#include "vandrel/shell/shellmenus.h"

namespace vandrel {

using platform::gui::Handlers;
using platform::gui::Window;

STDDATAWINDOW::STDDATAWINDOW(Window *owner, const QString &file, bool readOnly, platform::data::DataServer *server)
    : MyDataWindow(owner), shell_(dynamic_cast<STANDARDSHELLWINDOW *>(owner))
{
    SetMenu(STANDARDSHELLMENU(this));
    // A server passed in by the caller is used but not owned, and only own_ is closed in Destroy.
    if (!server) {
        own_ = std::make_shared<outside::vexaserv::MyServer>();
        own_->Init(file, std::nullopt, readOnly);
        server = own_.get();
    }
    Use(server);
    // There is no layout of the window's own: the form shows every field.
    AutoLayout();
    SetCaption(QStringLiteral("Datenbank anzeigen: ") + file);
    SetIcon(programIcon());
}

STDDATAWINDOW::~STDDATAWINDOW()
{
    __Unlink();
}

const Handlers &STDDATAWINDOW::handlers() const
{
    static const Handlers table(MyDataWindow::handlers(), {
                                                              VANDREL_HANDLER(STDDATAWINDOW, FILECLOSE),
                                                          });
    return table;
}

void STDDATAWINDOW::Destroy()
{
    if (shell_)
        shell_->REMOVECHILD(this);
    MyDataWindow::Destroy();
    // The own server is closed after the base Destroy, once the window no longer uses it.
    if (own_)
        own_->Close();
}

}  // namespace vandrel
