#pragma once
// The program-wide hooks, all in one place: through them the shell reaches
// the subsystems linked into the program and the subsystems reach the shell,
// so that no library links one above it. Each subsystem library fills its
// hooks, and registers its window classes with platform::gui::WindowClasses,
// in its register...Windows() function; the program's composition root
// (installProgramServices, vandrel/shell/programservices.h) calls them all.
// Tests put fakes in place. An empty hook means that no linked subsystem
// provides it; its caller then only logs, or tells the user that the
// function is not contained in this version.
//
// The other seams of the base: the main window as the subsystems' windows
// see it (mainwindow.h) and the application object's automation server
// (automationserver.h).

#include "platform/core/value.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform::gui {
class Window;
}

namespace vandrel {

class MainWindow;

// ---- The program directory ----

// The "ZOD" folder of this run, ending with "/". The start routine sets it
// before anything else runs (also before INITGLOBALS: the start-up checks
// and the table engine need it).
void setProgramDirectory(const QString &directory);
QString programDirectory();

// ---- The start sequence (VDR2000::StartUp) ----

// What the start sequence calls of the subsystems; the composition root
// hands it to the application object. Each may be missing: the step then
// only writes a log line.
struct StartServices {
    std::function<void()> catalogueUpdate;           // CHKUPDATEOBJEKTDBS (catalogue)
    std::function<void(MainWindow *)> ddeServer;     // ZEMT_DDESERVER + INITTOPICS (shell)
    std::function<QString()> mapVersion;             // GETMAPVERSION (cadlink)
    std::function<bool()> projectRegisterCheck;      // CHKPROJEKTDB (projects)
};

// ---- The start-up checks (CHKREORG, CHKFLBILINDEX) ----

// What the checks open through the table servers of the catalogue and the
// balance schemas.
struct StartCheckServers {
    std::function<void()> openAndCloseCatalogue;
    std::function<void()> openAndCloseBalanceSchemas;
};
void setStartCheckServers(StartCheckServers servers);
StartCheckServers &startCheckServers();

// The two lines of REORG.TXT that the reorganisation and the catalogue update
// leave for the next start's check, each with its CR LF.
inline constexpr char kReorgIndexLines[] = "ZOD\\*.NTX\r\nZOD\\*.CDX\r\n";

// ---- The CAD host ----

// Starts or attaches the CAD host from INITGLOBALS. Without it INITGLOBALS
// logs that no host is started.
void setHostStarter(std::function<void()> starter);
std::function<void()> &hostStarter();

// What the main window's exit sequence and "&AutoCAD anzeigen" do with a
// running CAD host.
struct HostControl {
    std::function<bool()> running;  // CHKOLEOPEN
    // Makes it visible, unloads the add-on modules, brings it to the front
    // and quits it; an error text when the host did not answer.
    std::function<QString()> quit;
    // Makes it visible; an error text when the host did not answer.
    std::function<QString()> show;
};
void setHostControl(HostControl control);
HostControl &hostControl();

// ---- Windows of the main window ----
//
// Windows opened from a menu item or by a window class name come from
// platform::gui::WindowClasses. The project manager window takes arguments
// besides its owner, so it has a factory of its own.

// The window class of the project explorer: the main window opens it at start
// and from "&Projektexplorer" and keeps its handle in NPROJEKTLADEN.
inline constexpr char kProjectExplorerClass[] = "PROJEKTEXPLORER";

// The project manager window of one project.
struct ProjectWindowFactory {
    // Creates the window with the main window as owner (not shown yet).
    std::function<platform::gui::Window *(MainWindow *owner, const QString &name, const QString &tab,
                                          const platform::Value &argument)>
        create;
    // Seeks the upper-cased name in the window's project server (first order,
    // the previous order restored) and answers the project's NAME without
    // trailing blanks; nullopt when no record has exactly that name (trimmed,
    // upper-cased).
    std::function<std::optional<QString>(platform::gui::Window *window, const QString &upperName)> seek;
    // The window as automation clients see it; nil for another window.
    std::function<platform::Value(platform::gui::Window *window)> automation;
};
void setProjectWindowFactory(ProjectWindowFactory factory);
ProjectWindowFactory &projectWindowFactory();

// ---- Windows of a drawing that a project window opens for automation clients ----
//
// Both are top-level windows owned by the application, created not shown.
// Empty hooks: the project window only logs that the window is missing.
struct DrawingWindowFactory {
    // WEXPLOBJTOP: the object list window of the drawing's balance tables.
    std::function<platform::gui::Window *(const QString &folder, const QString &drawing)> objectList;
    // WDTAFLBIL: the balance window on an area table file, kept on top when asked.
    std::function<platform::gui::Window *(const QString &file, bool onTop)> balance;
};
void setDrawingWindowFactory(DrawingWindowFactory factory);
DrawingWindowFactory &drawingWindowFactory();

// ---- The desktop ----

// How the program hands files and programs to the desktop.
struct DesktopServices {
    // Opens a file or folder with the desktop's program for it.
    std::function<bool(const QUrl &)> open;
    // Starts a program with an argument list, never through a shell.
    std::function<bool(const QString &program, const QString &folder, const QStringList &arguments)> start;
};
void setDesktopServices(DesktopServices services);  // empty members: the desktop's own
DesktopServices &desktopServices();

}  // namespace vandrel
