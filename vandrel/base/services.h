#pragma once
// The program's seams, all in one object: through its hooks the shell reaches
// the subsystems linked into the program and the subsystems reach the shell
// and each other, so that no library links one above it.
//
// Every subsystem folder has a register.cpp with one function,
//     void register<Folder>(Services &services);
// which registers the folder's window classes with
// platform::gui::WindowClasses and fills only the folder's own hooks (each
// hook below names its folder). The program's composition root
// (installProgramServices, vandrel/shell/programservices.h) calls them all on
// services(). Tests put their fakes into the same object. An empty hook means
// that no linked subsystem provides it; its caller then only logs, or tells
// the user that the function is not contained in this version.
//
// The other seams of the base: the main window as the subsystems' windows see
// it (mainwindow.h), the record windows' owner (stddatawindow.h) and the
// application object's automation server (automationserver.h). The libraries
// below the base have process-wide setters of their own; only the
// composition root installs them (the README lists them).

#include "platform/core/value.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace platform::gui {
class Window;
}
namespace tolvadb {
class dbFestsetz;
}

namespace vandrel {

class ApplicationDdeServer;
class FsPopup;
class MainWindow;

// What the start sequence (VDR2000::StartUp) calls of the subsystems. Each
// may be missing: the step then only writes a log line.
struct StartServices {
    std::function<void()> catalogueUpdate;        // CHKUPDATEOBJEKTDBS (catalogue)
    std::function<void(MainWindow *)> ddeServer;  // ZEMT_DDESERVER + INITTOPICS (shell)
    std::function<QString()> mapVersion;          // GETMAPVERSION (cadlink)
    // CHKPROJEKTDB (projects); reason: why the register cannot be used.
    std::function<bool(QString *reason)> projectRegisterCheck;
};

// What the start-up checks (CHKREORG, CHKFLBILINDEX) open through the table
// servers of the catalogue (catalogue) and of the balance schemas (balances).
struct StartCheckServers {
    std::function<void()> openAndCloseCatalogue;
    std::function<void()> openAndCloseBalanceSchemas;
};

// What the main window's exit sequence and "&AutoCAD anzeigen" do with a
// running CAD host (cadlink).
struct HostControl {
    std::function<bool()> running;  // CHKOLEOPEN
    // Makes it visible, unloads the add-on modules, brings it to the front
    // and quits it; an error text when the host did not answer.
    std::function<QString()> quit;
    // Makes it visible; an error text when the host did not answer.
    std::function<QString()> show;
};

// The window class of the project explorer: the main window opens it at start
// and from "&Projektexplorer" and keeps its handle in NPROJEKTLADEN.
inline constexpr char kProjectExplorerClass[] = "PROJEKTEXPLORER";

// The project manager window of one project (projects). Windows opened from a
// menu item or by a window class name come from platform::gui::WindowClasses;
// this one takes arguments besides its owner.
// A project window as the factory builds it: found tells whether it stands
// on the project's record (else the caller ends it after its box); refused,
// that it could not be built and a box said why (the register unreadable).
struct OpenedProjectWindow {
    platform::gui::Window *window = nullptr;
    bool found = false;
    bool refused = false;
};

struct ProjectWindowFactory {
    // Builds the window of the project of that name (trimmed, upper-cased:
    // the register's record of exactly that name), owned by the main window,
    // not shown yet, its caption the stored NAME without trailing blanks. The
    // window is built before the record is known to be there, as the main
    // window's rule has it; without the record it is not found.
    std::function<OpenedProjectWindow(MainWindow *owner, const QString &name, const QString &tab,
                                      const platform::Value &argument)>
        open;
    // The window as automation clients see it; nil for another window.
    std::function<platform::Value(platform::gui::Window *window)> automation;
};

// Windows of a drawing, created not shown. For automation clients a project
// window opens them as top-level windows owned by the application; the
// drawings page opens the balance window as an MDI child of the main window.
// Empty hooks: the opener only logs that the window is missing.
struct DrawingWindowFactory {
    // WEXPLOBJTOP: the object list window of the drawing's balance tables (catalogue).
    std::function<platform::gui::Window *(const QString &folder, const QString &drawing)> objectList;
    // WDTAFLBIL: the balance window on an area table file (balances): kept on
    // top as a window of its own when asked, else an MDI child of owner
    // (nullptr: a top-level window); nullptr when it would show nothing (a box
    // said so).
    std::function<platform::gui::Window *(platform::gui::Window *owner, const QString &file, bool onTop)> balance;
};

// What the application DDE server takes of the catalogue (catalogue): the
// designation tool window. Empty: no tool window. (The code map it reads is
// a table server of tolvadb, which it opens itself.)
struct ApplicationDdeParts {
    std::function<FsPopup *(ApplicationDdeServer &server, platform::gui::Window *owner,
                            tolvadb::dbFestsetz *catalogue)>
        newFsPopup;
};

// How the program hands files and programs to the desktop. The defaults are
// the desktop's own; tests put recorders in place.
bool openWithDesktop(const QUrl &url, const QString &caption);
bool startWithDesktop(const QString &program, const QString &folder, const QStringList &arguments);
struct DesktopServices {
    // Opens a file or folder with the desktop's program for it (through
    // xdg-open) without waiting. When no program opens it, the opener cannot
    // be started or ends with a failure status, a warning box with the
    // caption says so and names the full path (desktopopener.h); false when
    // the opener could not be started.
    std::function<bool(const QUrl &, const QString &caption)> open = openWithDesktop;
    // Starts a program with an argument list, never through a shell.
    std::function<bool(const QString &program, const QString &folder, const QStringList &arguments)> start =
        startWithDesktop;
};

// ---- Stand-ins for the outside world, which tests put in place (empty: the
// real one) ----

// The add-on commands of the windows in which the planner points at objects
// of the drawing (cadlink: sendToHost, showHost). Empty members: ACADCMD and
// ACADSHOW.
struct HostCommandSink {
    std::function<void(const QString &command)> send;
    std::function<void()> show;
};

// The folder chooser of MYSELDIR (projects): the chosen folder as the
// desktop gives it ("/" for the root, other folders without a final "/"), or
// "" on cancel. Empty: the desktop's.
using FolderChooser = std::function<QString(QWidget *owner, const QString &title)>;

struct Services {
    StartServices start;
    StartCheckServers startChecks;
    // Starts or attaches the CAD host from INITGLOBALS (cadlink). Without it
    // INITGLOBALS logs that no host is started.
    std::function<void()> hostStarter;
    HostControl host;
    ProjectWindowFactory projectWindow;
    DrawingWindowFactory drawingWindows;
    ApplicationDdeParts applicationDde;
    DesktopServices desktop;
    HostCommandSink hostCommands;
    // The designation tool window's draw command (catalogue); empty: ACADCMD.
    std::function<void(const QString &command)> toolWindowCommands;
    FolderChooser folderChooser;
};

// The one services object of the process.
Services &services();

}  // namespace vandrel
