/*
 * Creates the ZEMT DDE server for the main window, connects its callbacks to the shell, and hands
 * the server to the shell.
 */
#include "zemtddestart.h"

#include "myshellwindow.h"
#include "vandrel/base/programglobals.h"

#include "vandrel/cadlink/zemtddeserver.h"

#include <QPointer>

namespace vandrel {

ZEMT_DDESERVER *startZemtDdeServer(MYSHELLWINDOW *shell)
{
    if (!shell)
        return nullptr;
    auto server = std::make_shared<ZEMT_DDESERVER>();
    ZemtOwner owner;
    owner.window = shell;
    // The callbacks hold the shell weakly: once it is gone, activeProject returns an empty string
    // and showInfo does nothing.
    QPointer<MYSHELLWINDOW> window(shell);
    owner.activeProject = [window] { return window ? window->AKTIVESPROJEKT() : QString(); };
    owner.showGesetze = [](const QString &law) { return SHOWGESETZE(law); };
    owner.showInfo = [window] {
        if (window)
            window->SHOWINFO();
    };
    server->INIT(QStringLiteral("ZEMT"), std::move(owner));
    // A failure to serve on the bus is only logged; the topics are still set up and the server is
    // still handed to the shell.
    if (!server->serveOnBus())
        LOGGING(QStringLiteral("DDE-Server ZEMT konnte nicht gestartet werden"));
    server->INITTOPICS();
    shell->setODDESERVER(server);
    // The shell receives the shared pointer; the raw pointer returned here is not an owner.
    return server.get();
}

}  // namespace vandrel
