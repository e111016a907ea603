#pragma once
// The program's main window: the standard MDI shell with the main menu, and
// MYSHELLWINDOW with the program-wide state of the open projects, the recent
// projects and the exit sequence.

#include "platform/core/value.h"
#include "platform/gui/menu.h"
#include "platform/gui/shellwindow.h"
#include "platform/gui/statusbar.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/openprojects.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/base/stddatawindow.h"
#include "vandrel/cadlink/zemtddeserver.h"

#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vandrel {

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

// The main menu with its accelerators (the first Ctrl+O wins) and tool bar.
platform::gui::Menu *EMPTYSHELLMENU(platform::gui::Window *owner);

// The answer to a command whose window no subsystem linked into the program
// registers yet: the information box "Diese Funktion ist in dieser Version
// noch nicht enthalten." owned by owner.
void showNotContained(platform::gui::Window *owner);

class STANDARDSHELLWINDOW : public platform::gui::ShellWindow, public RecordWindowOwner {
    Q_OBJECT
public:
    explicit STANDARDSHELLWINDOW(platform::gui::Window *owner = nullptr);
    const platform::gui::Handlers &handlers() const override;

    platform::gui::Menu *menu() const { return menu_; }
    // What closing the shell asks of the application object (its QUIT).
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    void Close() override;
    // A command of the main menu: the method of its name, else the window
    // class of its name; neither: showNotContained.
    void MenuCommand(const platform::gui::MenuCommandEvent &e) override;
    void ENDWINDOW() { EndWindow(); }
    void FILEEXIT() { ENDWINDOW(); }
    void WINDOWCASCADE() { WindowCascade(); }
    void WINDOWTILE() { WindowTile(); }
    void WINDOWICON() { WindowIcon(); }

    // Record windows over DBF files.
    void Drop(const QStringList &files) override;
    void DOOPENFILE(const QString &file, bool readOnly = false);
    void FILEOPEN();
    void FILEPRINTERSETUP();
    STDDATAWINDOW *NEWDATAWINDOW(const QString &file, bool readOnly);
    void REMOVECHILD(STDDATAWINDOW *window) override;
    void CLOSEALL();
    QList<STDDATAWINDOW *> recordWindows() const;

    // The desktop's file manager on the work folder.
    void DATEIMANAGER();
    void EXPLORER();

private:
    platform::gui::Menu *menu_ = nullptr;
    std::function<void()> quit_;
    QList<QPointer<STDDATAWINDOW>> records_;
};


// A question box with Yes and No and the exclamation icon; Show answers 6
// for Yes and 7 for No.
class MYWARNING {
public:
    MYWARNING(platform::gui::Window *owner, QString title, QString text);
    int Show();

private:
    platform::gui::Window *owner_;
    QString title_, text_;
};

class MYSHELLWINDOW : public STANDARDSHELLWINDOW, public MainWindow {
    Q_OBJECT
public:
    explicit MYSHELLWINDOW(platform::gui::Window *owner = nullptr);
    const platform::gui::Handlers &handlers() const override;
    platform::gui::Window *asWindow() override { return this; }

    // Properties.
    long NPROJEKTLADEN() const override { return projectListWindow_; }
    void setNPROJEKTLADEN(long handle) override { projectListWindow_ = handle; }
    QString AKTIVESPROJEKT() const override { return activeProject_; }
    void setAKTIVESPROJEKT(const QString &name) override;
    bool PROJEKTCHANGED() const override { return projectsChanged_; }
    void setPROJEKTCHANGED(bool changed) override { projectsChanged_ = changed; }
    QString ACTIVEDOCUMENTNAME() const override { return activeDocumentName_; }
    void setACTIVEDOCUMENTNAME(const QString &name) override;
    QProgressBar *SHELLPROGBAR() const override { return progressBar_; }
    // The application DDE server; the window keeps it for the program's run.
    ZEMT_DDESERVER *ODDESERVER() const override { return ddeServer_.get(); }
    void setODDESERVER(std::shared_ptr<ZEMT_DDESERVER> server) { ddeServer_ = std::move(server); }
    void setSkipConfirmation(bool skip) { skipConfirmation_ = skip; }
    platform::Value ODDECLIENT() const { return ddeClient_; }
    void setODDECLIENT(const platform::Value &client) { ddeClient_ = client; }

    // ---- Open projects. ----
    const std::vector<OpenProject> &openProjectList() const { return openProjects_.entries(); }
    // Without a project window factory (projects not linked in) it only
    // updates the recent list and says that the function is not contained.
    MYSHELLWINDOW &DATEIPROJEKTBEARBEITEN(const QString &name, const QString &tab = {},
                                          const platform::Value &argument = {}) override;
    MYSHELLWINDOW &ADDPROJEKT(const QString &name, platform::gui::Window *window);
    int REMOVEPROJEKT(const QString &name) override;
    bool ISOPENPROJEKT(const QString &name) const override;
    MYSHELLWINDOW &REGISTERPROJECT(platform::gui::Window *window) override;
    MYSHELLWINDOW &UNREGISTERPROJECT(platform::gui::Window *window) override;
    const QMap<QString, QPointer<QWidget>> &OPENPROJECTS() const { return projectWindows_; }
    platform::gui::Window *ACTIVEDOCUMENT() const;
    // The names the recent-project items showed at start (slots 1 to 5).
    const QStringList &recentNames() const { return recentNames_; }

    // Recent projects: inserts the items for the filled slots before the exit
    // item, with a separator when at least one was inserted.
    void insertRecentProjects();

    // Menu commands.
    void AUSIS();
    void EXTRASREORGANISATION();
    void Vexa_INFO();
    void SHOWINFO() { Vexa_INFO(); }
    void AUTOCADANZEIGEN();
    // Focuses the project-list window, else opens the window class
    // kProjectExplorerClass and keeps its handle in NPROJEKTLADEN.
    void DATEIPROJEKTEXPLORER();
    void DATEIPROJEKTOEFFNEN();
    void DATEIPROJEKTNEU();
    void OBJEKTPROFILE();
    void CLOSEPROJEKT();
    void OPENPROJECT1() { openRecent(1); }
    void OPENPROJECT2() { openRecent(2); }
    void OPENPROJECT3() { openRecent(3); }
    void OPENPROJECT4() { openRecent(4); }
    void OPENPROJECT5() { openRecent(5); }
    // The settings dialog; while it is open, a second call activates it.
    void EXTRASVOREINSTELLUNGEN();
    void EXTRASVERZEICHNISSE();
    void ANWENDUNGEN_SICAD();
    void ANWENDUNGEN_EDBS();
    void CHKSYSTEMPATHS();
    void CREATEMENUBITMAPS() {}
    void EXTRASFLBIL();
    void EXTRASFESTSETZUNGEN();
    void EXTRASOBJEKTVERWALTUNG();

    // Law texts and help.
    void GESETZEBAUGB();
    void GESETZEBAUGBMASSNAHMENG();
    void GESETZEBAUNVO();
    void GESETZEBNATSCHG();
    void ZEMTDDEHLP();
    void SHOWMEMORY();
    void SHOWLIZENZ();

    // Every menu command and tool-bar button: a trace line, then the dispatch.
    void MenuCommand(const platform::gui::MenuCommandEvent &e) override;

    // The exit sequence: confirmation, the windows closed (each asks its own
    // save question; a refusal ends the sequence), geometry, then endProgram.
    bool QueryClose() override;
    // Ends or shows the CAD host as the settings say and releases the globals.
    void endProgram();

private:
    void openRecent(int slot);
    // Creates the window class of that name (owner: the main window); while
    // no linked subsystem registers it: nullptr and showNotContained. A
    // registered class that makes no window has told why: nullptr alone.
    platform::gui::Window *createWindowClass(const char *name);
    // createWindowClass, then the caption and Show.
    platform::gui::Window *showWindowClass(const char *name, const QString &caption = {});
    void updateRecentList(const QString &name);
    void showOpenCount();
    void lawText(const char *file, const char *name, const char *title, bool owned);

    long projectListWindow_ = 0;
    platform::Value ddeClient_;
    OpenProjectList openProjects_;
    QMap<QString, QPointer<QWidget>> projectWindows_;
    QString activeProject_;
    QString activeDocumentName_;
    bool projectsChanged_ = false;
    bool skipConfirmation_ = false;
    QPointer<QProgressBar> progressBar_;
    QPointer<QWidget> settingsDialog_;  // the open settings dialog, one at a time
    QStringList recentNames_;  // the names the recent items showed at start
    std::shared_ptr<ZEMT_DDESERVER> ddeServer_;
};

// Help functions, also used by the DDE server and the automation members.
// Opens a law text of the SYS folder with the desktop's viewer. Only a bare
// file name ending in ".HLP" (".HLP" is appended when the name lacks it) is
// opened; false for any other name or a missing file. A file that no viewer
// opens gives a warning box naming it (and false).
bool SHOWGESETZE(const QString &name);
// Opens the help file folder + name + ".HLP" with the desktop's viewer; a
// failing viewer is reported as by SHOWGESETZE.
bool SHOWHELP(const QString &folder, const QString &name);
// The about window with that owner (none: a window of its own).
void SHOWINFO(platform::gui::Window *owner);
// The internal build number of the memory report: "15." + the date of
// ZEMT14.ARX in the PRG folder (or "000"), "." + the date of ZEMT14.EXE in
// the program directory (or "000"); dates as ddmmyyyy.
QString internalBuildNumber();

}  // namespace vandrel
