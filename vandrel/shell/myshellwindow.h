#pragma once
// The program's main window: the standard MDI shell with the main menu, and
// MYSHELLWINDOW with the program-wide state of the open projects, the recent
// projects and the exit sequence.

#include "platform/gui/menu.h"
#include "platform/gui/shellwindow.h"
#include "platform/gui/statusbar.h"

#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <functional>
#include <memory>
#include <vector>



namespace vandrel {

class ZEMT_DDESERVER;

// Command ids of the main menu that code refers to.
enum MainMenuId : int {
    kIdDatei = 26477,
    kIdProjektexplorer = 32001,
    kIdProjektNeu = 26479,
    kIdProjektLoeschen = 26480,
    kIdProjektSchliessen = 26481,
    kIdBeenden = 32007,
    kIdObjektverwaltung = 26484,
    kIdAktuellesProfil = 26485,
    kIdObjektprofile = 26487,
    kIdExtras = 26492,
    kIdVoreinstellungen = 26493,
    kIdFlaechenbilanzen = 26495,
    kIdDatenreorganisation = 26497,
    kIdAnwendungen = 26504,
    kIdAutoCADAnzeigen = 26512,
    kIdInfo = 32031,
    kIdFestsetzungenUeberarbeiten = 22848,
};

// The main menu with its accelerators (the first Ctrl+O wins).
platform::gui::Menu *EMPTYSHELLMENU(platform::gui::Window *owner);

class STANDARDSHELLWINDOW : public platform::gui::ShellWindow {
    Q_OBJECT
public:
    explicit STANDARDSHELLWINDOW(platform::gui::Window *owner = nullptr);
    const platform::gui::Handlers &handlers() const override;

    platform::gui::Menu *menu() const { return menu_; }
    // What closing the shell asks of the application object (its QUIT).
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    void Close() override;
    void ENDWINDOW() { EndWindow(); }
    void FILEEXIT() { ENDWINDOW(); }
    void WINDOWCASCADE() { WindowCascade(); }
    void WINDOWTILE() { WindowTile(); }
    void WINDOWICON() { WindowIcon(); }

private:
    platform::gui::Menu *menu_ = nullptr;
    std::function<void()> quit_;
};

// What the exit sequence does with a running CAD host; the CAD link fills it.
struct HostControl {
    std::function<bool()> running;  // CHKOLEOPEN
    // Makes it visible, unloads the add-on modules, brings it to the front
    // and quits it; an error text when the host did not answer.
    std::function<QString()> quit;
    // Makes it visible; an error text when the host did not answer.
    std::function<QString()> show;
};
void setHostControl(HostControl control);

class MYSHELLWINDOW : public STANDARDSHELLWINDOW {
    Q_OBJECT
public:
    explicit MYSHELLWINDOW(platform::gui::Window *owner = nullptr);
    const platform::gui::Handlers &handlers() const override;

    // Properties.
    long NPROJEKTLADEN() const { return projectListWindow_; }
    void setNPROJEKTLADEN(long handle) { projectListWindow_ = handle; }
    QString AKTIVESPROJEKT() const { return activeProject_; }
    void setAKTIVESPROJEKT(const QString &name);
    bool PROJEKTCHANGED() const { return projectsChanged_; }
    void setPROJEKTCHANGED(bool changed) { projectsChanged_ = changed; }
    QString ACTIVEDOCUMENTNAME() const { return activeDocumentName_; }
    void setACTIVEDOCUMENTNAME(const QString &name);
    QProgressBar *SHELLPROGBAR() const { return progressBar_; }
    // The application DDE server; the window keeps it for the program's run.
    ZEMT_DDESERVER *ODDESERVER() const { return ddeServer_.get(); }
    void setODDESERVER(std::shared_ptr<ZEMT_DDESERVER> server) { ddeServer_ = std::move(server); }
    void setSkipConfirmation(bool skip) { skipConfirmation_ = skip; }

    // Recent projects: inserts the items for the filled slots before the exit
    // item, with a separator when at least one was inserted.
    void insertRecentProjects();

    // Menu commands.
    void AUSIS();
    void EXTRASREORGANISATION();
    void Vexa_INFO();
    void SHOWINFO() { Vexa_INFO(); }
    void AUTOCADANZEIGEN();
    void DATEIPROJEKTEXPLORER();

    // The exit sequence: confirmation, geometry, then endProgram.
    bool QueryClose() override;
    // Ends or shows the CAD host as the settings say and releases the globals.
    void endProgram();

private:
    long projectListWindow_ = 0;
    QString activeProject_;
    QString activeDocumentName_;
    bool projectsChanged_ = false;
    bool skipConfirmation_ = false;
    QPointer<QProgressBar> progressBar_;
    QStringList recentNames_;  // the names the recent items showed at start
    std::shared_ptr<ZEMT_DDESERVER> ddeServer_;
};

// What the project explorer command does until the project windows exist.
void setProjectExplorerOpener(std::function<void(MYSHELLWINDOW *)> opener);

}  // namespace vandrel
