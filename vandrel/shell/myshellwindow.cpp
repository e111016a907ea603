/*
 * The program's main window in two layers: STANDARDSHELLWINDOW opens DBF tables in data windows,
 * remembered in records_, and MYSHELLWINDOW adds project work, the recent-project list in the
 * user's registry, and commands that open registered window classes. EMPTYSHELLMENU builds the
 * menu and toolbar; each item carries a handler name. MenuCommand looks that name up in the
 * handler tables, each built on its base class's table, and shows showNotContained when no handler
 * matches. Closing runs in a fixed order: QueryClose asks, ends the owned windows and saves the
 * geometry, then endProgram deals with the CAD host and destroys the globals.
 */
#include "vandrel/shell/myshellwindow.h"

#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/gui/filedialogs.h"
#include "outside/tolvaextr/wdlgextras.h"
#include "outside/vexastd/inifilespec.h"
#include "outside/vexastd/startextern.h"
#include "vandrel/base/automationserver.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/resources.h"
#include "vandrel/base/utilities.h"
#include "vandrel/base/services.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/shell/shellmenus.h"
#include "vandrel/shell/splash.h"
#include "vexaclas/core/registry.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::Handlers;
using platform::gui::Menu;
using platform::gui::Window;

namespace {

// Builds a registry path from the program's root key, a backslash and sub, so "Projekte" names the
// subkey that holds the five recent-project slots.
QString registryKey(const char *sub)
{
    return QString::fromLatin1(kRegistryRoot) + QLatin1Char('\\') + QString::fromUtf8(sub);
}

// The hive argument passed to every registry read and write in this file, so all settings here are
// per user.
const Value kCurrentUser{Symbol("CU")};

}  // namespace

// The fallback for commands that have no handler and for window classes that are not registered; a
// null owner gives a box without a parent.
void showNotContained(Window *owner)
{
    platform::infoBox(QStringLiteral("Plandora Vandrel"),
                      QStringLiteral("Diese Funktion ist in dieser Version noch nicht enthalten."),
                      owner ? owner->widget() : nullptr);
}

MYWARNING::MYWARNING(Window *owner, QString title, QString text)
    : owner_(owner), title_(std::move(title)), text_(std::move(text))
{
}

// Shows a yes/no warning with the stored title and text, parented to the owner's widget when there
// is one.
int MYWARNING::Show()
{
    const auto answer = platform::messages().show(platform::MessageKind::WarningYesNo, title_, text_,
                                                  owner_ ? owner_->widget() : nullptr);
    // Yes gives 6 and every other answer gives 7, including a box closed without a choice.
    return answer == platform::MessageAnswer::Yes ? 6 : 7;
}

// Each item's fourth argument is the handler name that MenuCommand dispatches, and the optional
// last argument is its status-bar hint. The IDs tie items to accelerators, toolbar buttons and the
// later EnableItem/DisableItem/InsertItem calls.
Menu *EMPTYSHELLMENU(Window *owner)
{
    auto *m = new Menu;
    m->SetOwner(owner);
    QMenu *datei = m->AddPopup(kIdDatei, QStringLiteral("&Datei"));
    m->AddItem(datei, kIdProjektexplorer, QStringLiteral("&Projektexplorer\tSTRG+O"), "DATEIPROJEKTEXPLORER",
               QStringLiteral("Projektmanager starten"));
    m->AddItem(datei, kIdProjektNeu, QStringLiteral("Projekt &neu\tSTRG+N"), "DATEIPROJEKTNEU",
               QStringLiteral("Neues Projekt anlegen"));
    m->AddItem(datei, kIdProjektLoeschen, QStringLiteral("Projekt &löschen\tSTRG+L"), "WDLGPROJEKTLOESCHEN",
               QStringLiteral("Löschen eines Projektes"));
    m->AddItem(datei, kIdProjektSchliessen, QStringLiteral("Projekt &schließen\tSTRG+F4"), "CLOSEPROJEKT");
    m->AddSeparator(datei);
    m->AddItem(datei, kIdBeenden, QStringLiteral("&Beenden\tALT+F4"), "AUSIS",
               QStringLiteral("Plandora Vandrel beenden"));

    QMenu *objekte = m->AddPopup(kIdObjektverwaltung, QStringLiteral("&Objektverwaltung"));
    m->AddItem(objekte, kIdAktuellesProfil, QStringLiteral("&Aktuelles Profil bearbeiten\tSTRG+O"),
               "EXTRASOBJEKTVERWALTUNG");
    m->AddSeparator(objekte);
    m->AddItem(objekte, kIdObjektprofile, QStringLiteral("&Objektprofile verwalten"), "OBJEKTPROFILE");

    QMenu *gesetze = m->AddPopup(26488, QStringLiteral("&Gesetzestexte"));
    m->AddItem(gesetze, 26489, QStringLiteral("&BauGB"), "GESETZEBAUGB", QStringLiteral("Baugesetzbuch anzeigen"));
    m->AddItem(gesetze, 26490, QStringLiteral("Bau&NVO"), "GESETZEBAUNVO",
               QStringLiteral("Baunutzungsverordnung anzeigen"));
    m->AddItem(gesetze, 26491, QStringLiteral("BNat&SchG"), "GESETZEBNATSCHG",
               QStringLiteral("Bundesnaturschutzgesetz anzeigen"));

    QMenu *extras = m->AddPopup(kIdExtras, QStringLiteral("&Extras"));
    m->AddItem(extras, kIdVoreinstellungen, QStringLiteral("&Voreinstellungen"), "EXTRASVOREINSTELLUNGEN",
               QStringLiteral("Systemverzeichnisse festlegen"));
    m->AddSeparator(extras);
    m->AddItem(extras, kIdFlaechenbilanzen, QStringLiteral("&Flächenbilanzen verwalten"), "EXTRASFLBIL");
    m->AddSeparator(extras);
    m->AddItem(extras, kIdDatenreorganisation, QStringLiteral("&Datenreorganisation"), "EXTRASREORGANISATION");
    m->AddSeparator(extras);
    m->AddItem(extras, 26502, QStringLiteral("&Lizenzbestimmungen"), "SHOWLIZENZ");
    m->AddSeparator(extras);
    // Anwendungen is a popup nested in Extras, not a top-level menu, so it goes through the
    // three-argument AddPopup with extras as parent.
    QMenu *anwendungen = m->AddPopup(kIdAnwendungen, QStringLiteral("&Anwendungen"), extras);
    m->AddItem(anwendungen, 26505, QStringLiteral("&SICAD-Konvertierung"), "ANWENDUNGEN_SICAD");
    m->AddItem(anwendungen, 26506, QStringLiteral("&Dateimanager"), "DATEIMANAGER");
    m->AddItem(anwendungen, 26507, QStringLiteral("&Windows NT-Explorer"), "EXPLORER");

    QMenu *fenster = m->AddPopup(26508, QStringLiteral("&Fenster"));
    m->AddItem(fenster, 26509, QStringLiteral("&Überlappend"), "WINDOWCASCADE",
               QStringLiteral("Arrange child windows in a cascade"));
    m->AddItem(fenster, 26510, QStringLiteral("&Nebeneinander"), "WINDOWTILE",
               QStringLiteral("Arrange child windows tiled"));
    m->AddSeparator(fenster);
    m->AddItem(fenster, kIdAutoCADAnzeigen, QStringLiteral("&AutoCAD anzeigen"), "AUTOCADANZEIGEN");
    // The Fenster popup is handed to the menu as its window menu after all its own items are
    // added.
    m->SetWindowMenu(fenster);

    QMenu *hilfe = m->AddPopup(26513, QStringLiteral("&Hilfe"));
    m->AddItem(hilfe, kIdInfo, QStringLiteral("Über &Plandora Vandrel"), "Vexa_INFO",
               QStringLiteral("Über Plandora Vandrel"));
    m->AddSeparator(hilfe);
    QMenu *technik = m->AddPopup(26516, QStringLiteral("&Technische Informationen"), hilfe);
    m->AddItem(technik, 26517, QStringLiteral("Speicher&informationen"), "SHOWMEMORY",
               QStringLiteral("Aktuelle Speicherinformationen"));

    // In table order: Ctrl+O is given twice, the first (the explorer) keeps it.
    m->SetAccelerator(kIdProjektexplorer, QKeySequence(QStringLiteral("Ctrl+O")));
    m->SetAccelerator(kIdProjektNeu, QKeySequence(QStringLiteral("Ctrl+N")));
    m->SetAccelerator(kIdProjektLoeschen, QKeySequence(QStringLiteral("Ctrl+L")));
    m->SetAccelerator(kIdProjektSchliessen, QKeySequence(QStringLiteral("Ctrl+F4")));
    m->SetAccelerator(kIdBeenden, QKeySequence(QStringLiteral("Alt+F4")));
    m->SetAccelerator(kIdAktuellesProfil, QKeySequence(QStringLiteral("Ctrl+O")));
    // Disabling the Anwendungen popup makes its three items unreachable from the menu, but their
    // handler names stay in the handler tables.
    m->DisableItem(kIdAnwendungen);

    // Each button takes an image number in the strip from mainToolBarImages and the menu ID whose
    // command it fires, so a button and its menu item always run the same handler.
    m->SetToolBarImages(mainToolBarImages());
    m->AddToolBarButton(5, kIdBeenden, QStringLiteral("Plandora Vandrel beenden"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(102, kIdProjektNeu, QStringLiteral("Neues Projekt"));
    m->AddToolBarButton(4, kIdProjektexplorer, QStringLiteral("Projektexplorer"));
    m->AddToolBarButton(123, kIdProjektLoeschen, QStringLiteral("Projekt löschen"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(106, kIdVoreinstellungen, QStringLiteral("Plandora Vandrel Voreinstellungen"));
    m->AddToolBarButton(15, kIdAktuellesProfil, QStringLiteral("Objekte verwalten"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(2, kIdFlaechenbilanzen, QStringLiteral("Flächenbilanzen verwalten"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(37, kIdDatenreorganisation, QStringLiteral("Datenreorganisation"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(6, kIdProjektSchliessen, QStringLiteral("Projekt schließen"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(110, kIdInfo, QStringLiteral("Info über Plandora Vandrel"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(126, kIdAutoCADAnzeigen, QStringLiteral("Zu AutoCAD Map umschalten"));
    return m;
}

// ---- STANDARDSHELLWINDOW ----

STANDARDSHELLWINDOW::STANDARDSHELLWINDOW(Window *owner) : ShellWindow(owner)
{
    // Lets files dropped on the window reach Drop.
    SetAcceptFiles(true);
    GetStatusBar()->ShowTime();
    // The menu is kept in menu_ as well as set on the window, so later code can still reach it.
    menu_ = EMPTYSHELLMENU(this);
    SetMenu(menu_);
    SetIcon(programIcon());
    SetCaption(QStringLiteral("Standard MDI Application"));
}

const Handlers &STANDARDSHELLWINDOW::handlers() const
{
    // Built once per process. The names must match the handler strings given to the menu items, or
    // the command falls through to showNotContained.
    static const Handlers table(ShellWindow::handlers(), {
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, ENDWINDOW),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, FILEEXIT),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, WINDOWCASCADE),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, WINDOWTILE),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, WINDOWICON),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, FILEOPEN),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, FILEPRINTERSETUP),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, CLOSEALL),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, DATEIMANAGER),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, EXPLORER),
                                                         });
    return table;
}

void STANDARDSHELLWINDOW::MenuCommand(const platform::gui::MenuCommandEvent &e)
{
    // DispatchCommand answers false when no table entry matches the name; the user then gets the
    // "not contained" box instead of silence.
    if (!DispatchCommand(e.name))
        showNotContained(this);
}

void STANDARDSHELLWINDOW::Close()
{
    // The quit callback, when one is set, runs before the base class closes the window.
    if (quit_)
        quit_();
    ShellWindow::Close();
}

void STANDARDSHELLWINDOW::Drop(const QStringList &files)
{
    // Paths that do not exist are skipped without a message. Each existing one opens for writing,
    // and each non-DBF file shows its own error box.
    for (const QString &file : files)
        if (platform::fileExists(file))
            DOOPENFILE(file, false);
}

void STANDARDSHELLWINDOW::DOOPENFILE(const QString &file, bool readOnly)
{
    // Only names ending in ".DBF" in any case pass. For example "lage.dbf" opens, while "lage.dbx"
    // and any name of three characters or fewer are refused.
    if (file.size() <= 3 || file.right(4).toUpper() != QLatin1String(".DBF")) {
        platform::messages().show(platform::MessageKind::Information, QStringLiteral("File Open Error"),
                                  QStringLiteral("Cannot open ") + file + QStringLiteral(" - Not a DBF file"),
                                  widget());
        return;
    }
    NEWDATAWINDOW(file, readOnly);
}

void STANDARDSHELLWINDOW::FILEOPEN()
{
    // The dialog starts in the work folder and filters on "*.dbf"; an empty answer means the user
    // cancelled.
    platform::gui::FileOpenRequest request;
    request.owner = widget();
    request.folder = workFolder();
    request.pattern = QStringLiteral("*.dbf");
    const QString file = platform::gui::fileDialogs().openFile(request);
    if (file.isEmpty())
        return;
    // The program's file dialog offers no read-only choice: a table chosen
    // there opens for writing, as a dropped one does.
    DOOPENFILE(file, false);
}

void STANDARDSHELLWINDOW::FILEPRINTERSETUP()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, widget());
    // Shows the printer dialog modally on a printer object local to this method.
    platform::gui::execModal(dialog);
}

STDDATAWINDOW *STANDARDSHELLWINDOW::NEWDATAWINDOW(const QString &file, bool readOnly)
{
    // The window is shown in its form view and listed as a QPointer, so a window destroyed
    // elsewhere turns into a null entry instead of a dangling pointer.
    auto *window = new STDDATAWINDOW(this, file, readOnly);
    window->ViewForm();
    window->Show();
    records_.append(window);
    return window;
}

void STANDARDSHELLWINDOW::REMOVECHILD(STDDATAWINDOW *window)
{
    // Removes every entry pointing at window; a window not in the list leaves it unchanged.
    records_.removeAll(QPointer<STDDATAWINDOW>(window));
}

void STANDARDSHELLWINDOW::CLOSEALL()
{
    // Each pass handles the front entry and then removes it, so the loop always ends even when
    // EndWindow already removed it itself or left it open.
    while (!records_.isEmpty()) {
        QPointer<STDDATAWINDOW> first = records_.front();
        if (first && !first->isDestroyed())
            first->EndWindow();
        // A window that refused to close or was gone already leaves the list too.
        records_.removeAll(first);
    }
}

QList<STDDATAWINDOW *> STANDARDSHELLWINDOW::recordWindows() const
{
    // Returns only windows that still exist, in the order they were opened; null entries are
    // skipped.
    QList<STDDATAWINDOW *> out;
    for (const auto &w : records_)
        if (w)
            out << w.data();
    return out;
}

void STANDARDSHELLWINDOW::DATEIMANAGER()
{
    // Opens the work folder with the desktop's file browser; EXPLORER below does the same and
    // differs only in the caption passed along.
    services().desktop.open(QUrl::fromLocalFile(workFolder()), QStringLiteral("Dateimanager"));
}

void STANDARDSHELLWINDOW::EXPLORER()
{
    services().desktop.open(QUrl::fromLocalFile(workFolder()), QStringLiteral("Explorer"));
}

// ---- MYSHELLWINDOW ----

MYSHELLWINDOW::MYSHELLWINDOW(Window *owner) : STANDARDSHELLWINDOW(owner)
{
    QStatusBar *bar = GetStatusBar()->qbar();
    // The bar is a child of the status bar at a fixed position and size with a range of 0 to 100,
    // and it starts hidden.
    progressBar_ = new QProgressBar(bar);
    progressBar_->setObjectName(QStringLiteral("SHELLPROGBAR"));
    progressBar_->setGeometry(2, 0, 150, 18);
    progressBar_->setRange(0, 100);
    progressBar_->hide();
}

const Handlers &MYSHELLWINDOW::handlers() const
{
    // Extends the STANDARDSHELLWINDOW table, so the generic commands stay reachable from this
    // window too.
    static const Handlers table(STANDARDSHELLWINDOW::handlers(), {
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, AUSIS),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, EXTRASREORGANISATION),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, Vexa_INFO),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, SHOWINFO),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, AUTOCADANZEIGEN),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, DATEIPROJEKTEXPLORER),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, DATEIPROJEKTOEFFNEN),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, DATEIPROJEKTNEU),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, OBJEKTPROFILE),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, CLOSEPROJEKT),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, OPENPROJECT1),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, OPENPROJECT2),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, OPENPROJECT3),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, OPENPROJECT4),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, OPENPROJECT5),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, EXTRASVOREINSTELLUNGEN),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, EXTRASVERZEICHNISSE),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, ANWENDUNGEN_SICAD),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, ANWENDUNGEN_EDBS),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, CHKSYSTEMPATHS),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, CREATEMENUBITMAPS),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, EXTRASFLBIL),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, EXTRASFESTSETZUNGEN),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, EXTRASOBJEKTVERWALTUNG),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, GESETZEBAUGB),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, GESETZEBAUGBMASSNAHMENG),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, GESETZEBAUNVO),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, GESETZEBNATSCHG),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, ZEMTDDEHLP),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, SHOWMEMORY),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, SHOWLIZENZ),
                                                                 });
    return table;
}

void MYSHELLWINDOW::setAKTIVESPROJEKT(const QString &name)
{
    // Umlauts are replaced through STRNOUMLAUT and spaces become underscores, so "Neues Feld" is
    // stored as "Neues_Feld". CLOSEPROJEKT compares this value, upper-cased, against projectKey of
    // each open project's name.
    activeProject_ = STRNOUMLAUT(name).replace(u' ', u'_');
}

void MYSHELLWINDOW::setACTIVEDOCUMENTNAME(const QString &name)
{
    // Stored upper-cased in CP1252; ACTIVEDOCUMENT looks it up through projectKey in
    // projectWindows_.
    activeDocumentName_ = platform::upperCp1252(name);
}

void MYSHELLWINDOW::insertRecentProjects()
{
    // Every slot is recorded, empty ones included, so recentNames_ always holds five names and
    // slot i is recentNames_[i-1] for openRecent. Filled slots are inserted before the exit item
    // with ID i+1; slot 2 holding "Hafen" becomes "&2 Hafen".
    vexaclas::Class_HKCU registry;
    const int exitId = MENUGETID(*menu(), QStringLiteral("AUSIS"));
    bool inserted = false;
    recentNames_.clear();
    for (int i = 1; i <= 5; ++i) {
        const QString name = vexaclas::RegistryReadString(kCurrentUser, registryKey("Projekte"), QString::number(i));
        recentNames_ << name;
        if (name.isEmpty())
            continue;
        const QByteArray handler = "OpenProject" + QByteArray::number(i);
        menu()->InsertItem(exitId, i + 1, QStringLiteral("&%1 %2").arg(i).arg(name), handler.constData(),
                           QStringLiteral("Projekt %1 öffnen").arg(name));
        inserted = true;
    }
    // One separator goes between the recent projects and the exit item, and only when at least one
    // project was inserted.
    if (inserted)
        menu()->InsertSeparator(exitId);
}

void MYSHELLWINDOW::MenuCommand(const platform::gui::MenuCommandEvent &e)
{
    // Every command name is written to the debug output before it is dispatched.
    outside::vexastd::debug(e.name.name());
    STANDARDSHELLWINDOW::MenuCommand(e);
}

void MYSHELLWINDOW::AUSIS()
{
    // The project list window is ended first if it still exists; windowFromHandle gives null once
    // it is gone.
    if (Window *list = windowFromHandle(projectListWindow_))
        list->EndWindow();
    EndWindow();
}

// ---- Open projects ----

void MYSHELLWINDOW::updateRecentList(const QString &name)
{
    // Keeps a most-recent-first list of five. With slots [A,B,C,D,E], opening C gives [C,A,B,D,E],
    // and the new name F gives [F,A,B,C,D] as E drops out. A name already in slot 1 writes
    // nothing.
    const QString key = registryKey("Projekte");
    QStringList recent;
    for (int i = 1; i <= 5; ++i)
        recent << vexaclas::RegistryReadString(kCurrentUser, key, QString::number(i));
    const qsizetype at = recent.indexOf(name);
    if (at == 0)
        return;
    if (at > 0)
        recent.removeAt(at);
    else
        recent.removeLast();
    recent.prepend(name);
    for (int i = 1; i <= 5; ++i)
        vexaclas::RegistryWrite(kCurrentUser, key, QString::number(i), Value(recent.value(i - 1)));
}

void MYSHELLWINDOW::showOpenCount()
{
    // 0 and 1 give "Projekt" and two or more give "Projekte", so three open projects read "3
    // Projekte geöffnet".
    const size_t n = openProjects_.entries().size();
    GetStatusBar()->SetMessage(QString::number(n) + QStringLiteral(" Projekt") +
                               (n >= 2 ? QStringLiteral("e") : QString()) + QStringLiteral(" geöffnet"));
}

MYSHELLWINDOW &MYSHELLWINDOW::DATEIPROJEKTBEARBEITEN(const QString &name, const QString &tab, const Value &argument)
{
    // 1. The recent list takes the name whether or not the project exists.
    updateRecentList(name);
    // 2. to 5. The window the projects open, or the open one focused.
    if (openProjects_.open(*this, name, tab, argument) == OpenProjectList::Outcome::NoProjectWindows)
        showNotContained(this);
    // 6., 7.
    if (!openProjects_.entries().empty())
        menu()->EnableItem(kIdAutoCADAnzeigen);
    // The count is refreshed whatever open returned, even when no project window could be made.
    showOpenCount();
    return *this;
}

MYSHELLWINDOW &MYSHELLWINDOW::ADDPROJEKT(const QString &name, Window *window)
{
    openProjects_.add(name, window);
    return *this;
}

int MYSHELLWINDOW::REMOVEPROJEKT(const QString &name)
{
    // Passes on the result of OpenProjectList::remove unchanged.
    return openProjects_.remove(name);
}

bool MYSHELLWINDOW::ISOPENPROJEKT(const QString &name) const
{
    return openProjects_.contains(name);
}

MYSHELLWINDOW &MYSHELLWINDOW::REGISTERPROJECT(Window *window)
{
    // A second window under a key present already takes the entry over.
    if (window)
        projectWindows_.insert(projectKey(window->Caption()), window->widget());
    return *this;
}

// Entries whose widget has already been destroyed are swept out in the same pass, so the map holds
// no dead entries after any unregister.
MYSHELLWINDOW &MYSHELLWINDOW::UNREGISTERPROJECT(Window *window)
{
    // Only the window's own entry goes: a second window that took the key
    // over keeps it.
    if (window)
        projectWindows_.removeIf([w = window->widget()](const auto &entry) { return entry.value() == w || entry.value().isNull(); });
    return *this;
}

Window *MYSHELLWINDOW::ACTIVEDOCUMENT() const
{
    // Null when no document name is set, when no window is registered under its key, or when that
    // window's widget is gone.
    if (activeDocumentName_.isEmpty())
        return nullptr;
    const QPointer<QWidget> w = projectWindows_.value(projectKey(activeDocumentName_));
    return w ? Window::of(w.data()) : nullptr;
}

void MYSHELLWINDOW::openRecent(int slot)
{
    // Opens the project on the TAB_INFO page with an empty argument. A slot outside 1 to 5 yields
    // an empty name through value() and still goes through DATEIPROJEKTBEARBEITEN.
    DATEIPROJEKTBEARBEITEN(recentNames_.value(slot - 1), QStringLiteral("TAB_INFO"), Value(QString()));
}

void MYSHELLWINDOW::CLOSEPROJEKT()
{
    // Only the first open project whose key matches is ended. No match, or a match whose window is
    // already destroyed, does nothing.
    const QString active = platform::upperCp1252(activeProject_);
    for (const OpenProject &p : openProjects_.entries()) {
        if (projectKey(p.name) == active) {
            if (Window *w = p.window ? Window::of(p.window.data()) : nullptr)
                w->EndWindow();
            return;
        }
    }
}

void MYSHELLWINDOW::DATEIPROJEKTOEFFNEN()
{
    // An existing project list is brought to the front instead of opening a second window; only
    // without one is the loader class shown.
    if (Window *list = windowFromHandle(projectListWindow_)) {
        list->widget()->activateWindow();
        list->widget()->setFocus();
        return;
    }
    showWindowClass("WDLGPROJEKTLADEN");
}

Window *MYSHELLWINDOW::createWindowClass(const char *name)
{
    // Has is checked first so an unregistered class gets the "not contained" box; Create may still
    // return null for a registered class, and that null is passed on.
    const Symbol windowClass(name);
    // A registered class that makes no window has told why itself.
    if (!platform::gui::WindowClasses::Has(windowClass)) {
        showNotContained(this);
        return nullptr;
    }
    return platform::gui::WindowClasses::Create(windowClass, this);
}

Window *MYSHELLWINDOW::showWindowClass(const char *name, const QString &caption)
{
    Window *w = createWindowClass(name);
    if (!w)
        return nullptr;
    // The class's own caption stays unless a non-empty caption is given.
    if (!caption.isEmpty())
        w->SetCaption(caption);
    w->Show();
    return w;
}

void MYSHELLWINDOW::DATEIPROJEKTNEU()
{
    // The icon is set after Show, and only when the wizard class exists and made a window.
    if (Window *wizard = showWindowClass("WDTAPROJEKTNEU", QStringLiteral("Plandora Vandrel Projekt-Assistent")))
        wizard->SetIcon(ICONEU_VO());
}

void MYSHELLWINDOW::OBJEKTPROFILE()
{
    showWindowClass("WDTAOBJEKTPROFIL");
}

void MYSHELLWINDOW::EXTRASVOREINSTELLUNGEN()
{
    // A closed dialog is hidden at once and deleted a little later.
    if (settingsDialog_ && settingsDialog_->isVisible()) {
        settingsDialog_->raise();
        settingsDialog_->activateWindow();
        return;
    }
    // The settings dialog takes the registry root as its base key and is remembered so a second
    // call can raise it instead of opening another.
    auto *dialog = new outside::tolvaextr::wdlgExtras(this, QString::fromLatin1(kRegistryRoot));
    settingsDialog_ = dialog;
    dialog->Show();
}

void MYSHELLWINDOW::EXTRASVERZEICHNISSE()
{
    // The work path is restored before the settings open, so they start from the saved folders.
    RESTOREWORKPATH();
    EXTRASVOREINSTELLUNGEN();
}

void MYSHELLWINDOW::ANWENDUNGEN_SICAD()
{
    // Without a loaded INI file the command does nothing.
    const auto &ini = programGlobals().ini;
    if (!ini)
        return;
    // The entry is a command line: program and arguments, split the way a
    // shell would quote them but never run through one.
    const QStringList words =
        QProcess::splitCommand(ini->GetString(QStringLiteral("Verzeichnisse"), QStringLiteral("SICAD")));
    if (words.isEmpty())
        return;
    services().desktop.start(words.front(), QString(), words.mid(1));
}

void MYSHELLWINDOW::ANWENDUNGEN_EDBS()
{
    platform::infoBox(QStringLiteral("EDBS-Daten einlesen"),
                      QStringLiteral("Dieses Programm ist nicht auf Ihrer Festplatte installiert!"), widget());
}

void MYSHELLWINDOW::CHKSYSTEMPATHS()
{
    // Reads PLANDORA.INI in the program directory directly instead of the loaded globals; an empty
    // AutoCAD entry under Verzeichnisse opens the settings so the user can set it.
    outside::vexastd::IniFileSpec ini(programDirectory() + QLatin1String("PLANDORA.INI"));
    if (ini.GetString(QStringLiteral("Verzeichnisse"), QStringLiteral("AutoCAD")).isEmpty())
        EXTRASVOREINSTELLUNGEN();
}

void MYSHELLWINDOW::EXTRASFLBIL()
{
    // Refused while the automation server reports an open area balance; without a current server
    // the manager opens normally.
    if (AutomationServer *app = AutomationServer::current(); app && app->LFLBILOPEN()) {
        platform::warningBox(QStringLiteral("Flächenbilanz"),
                             QStringLiteral("Ich kann die Flächenbilanzverwaltung nicht laden,\r\nwenn eine "
                                            "Flächenbilanz angezeigt wird!\r\nBitte schließen Sie das "
                                            "Flächenbilanzfenster!"),
                             widget());
        return;
    }
    showWindowClass("WDTAFLBILDEF");
    // The work path is restored after the window is shown, so a folder change made while it was
    // created does not stay in effect.
    RESTOREWORKPATH();
}

void MYSHELLWINDOW::EXTRASFESTSETZUNGEN()
{
    RESTOREWORKPATH();
    Window *w = createWindowClass("WDTAFESTSETZ");
    if (!w)
        return;
    // Only a data-window subclass is switched to the browse view before it is shown; other windows
    // show as built.
    if (auto *data = dynamic_cast<vexaclas::MyDataWindow *>(w))
        data->VIEWAS(platform::gui::DataWindow::BrowseView());
    w->Show();
}

void MYSHELLWINDOW::EXTRASOBJEKTVERWALTUNG()
{
    RESTOREWORKPATH();
    Window *w = nullptr;
    // Window creation and Show may throw. The error is reported with the host-failure text, and a
    // window already made has its widget deleted so no half-started window stays.
    try {
        w = createWindowClass("WDTAOBJVERW");
        if (!w)
            return;
        w->Show();
    } catch (const std::exception &error) {
        platform::warningBox(QStringLiteral("Objektverwaltung starten"),
                             hostFailedText(
                                 QStringLiteral("Beim Start der Objektverwaltung ist ein Fehler aufgetreten."),
                                 QString::fromUtf8(error.what()),
                                 QStringLiteral("versuchen Sie dann den Start der Objektverwaltung erneut!")),
                             widget());
        if (w)
            delete w->widget();
    }
}

void MYSHELLWINDOW::AUTOCADANZEIGEN()
{
    // The CAD host's show function may be unset, and then the command does nothing.
    if (services().host.show)
        services().host.show();
}

void MYSHELLWINDOW::DATEIPROJEKTEXPLORER()
{
    if (Window *list = windowFromHandle(projectListWindow_)) {
        list->widget()->activateWindow();
        list->widget()->setFocus();
        return;
    }
    Window *explorer = createWindowClass(kProjectExplorerClass);
    if (!explorer)
        return;
    // The handle is kept so this command, DATEIPROJEKTOEFFNEN and AUSIS reuse or end this one
    // window instead of making another.
    projectListWindow_ = vandrel::windowHandle(explorer);
    explorer->Show();
}

void MYSHELLWINDOW::Vexa_INFO()
{
    vandrel::SHOWINFO(this);
}

void MYSHELLWINDOW::EXTRASREORGANISATION()
{
    // No is the preselected answer, so pressing Enter keeps the data untouched.
    const auto answer = platform::messages().show(
        platform::MessageKind::WarningYesNo, QStringLiteral("Datenreorganisation"),
        QStringLiteral("Das Programm muß nach der Reorganisation neu gestartet werden!\r\nWollen Sie die "
                       "Reorganisation jetzt durchführen?"),
        widget(), platform::MessageAnswer::No);
    if (answer != platform::MessageAnswer::Yes)
        return;
    const QString dir = programDirectory();
    auto status = GetStatusBar();
    // Only .NTX and .CDX index files in the program directory are deleted.
    for (const char *mask : {"*.NTX", "*.CDX"}) {
        for (const QString &name : platform::listFiles(dir, QString::fromLatin1(mask))) {
            status->SetMessage(QStringLiteral("Lösche Indexdatei ") + name);
            platform::eraseFile(dir + name);  // files in use stay for REORG.TXT
        }
    }
    platform::beep();
    // REORG.TXT is rewritten from kReorgIndexLines each time; if it cannot be opened, the program
    // still goes on to exit.
    QFile reorg(dir + QLatin1String("REORG.TXT"));
    if (reorg.open(QIODevice::WriteOnly | QIODevice::Truncate))
        reorg.write(kReorgIndexLines);
    reorg.close();
    status->SetMessage({});
    platform::infoBox(QStringLiteral("Datenreorganisation"),
                      QStringLiteral("Reorganisation abgeschlossen, das Programm wird beendet!"), widget());
    // The user already agreed to the restart, so QueryClose must not ask a second time.
    setSkipConfirmation(true);
    FILEEXIT();
}

// Each step can stop the close by returning false, and then nothing has been saved. The owned
// windows end before the geometry is written and endProgram runs only after both succeed.
bool MYSHELLWINDOW::QueryClose()
{
    const QString extras = registryKey("Extras");
    // 1. Confirmation.
    if (!skipConfirmation_ &&
        vexaclas::RegistryReadInt(kCurrentUser, extras, QStringLiteral("Allgemein-Beenden_Bestätigen")) != 0) {
        if (platform::messages().show(platform::MessageKind::QuestionYesNo, QStringLiteral("Plandora Vandrel"),
                                      QStringLiteral("Das Programm wird beendet!"), widget(),
                                      platform::MessageAnswer::Yes) != platform::MessageAnswer::Yes)
            return false;
    }
    // The windows close as each does alone: one with unsaved changes asks
    // its save question, and its Cancel keeps the program running.
    if (!EndOwnedWindows())
        return false;
    // 2. Geometry.
    if (vexaclas::RegistryReadString(kCurrentUser, extras, QStringLiteral("Allgemein-Größe_Merken")) !=
        QLatin1String("0")) {
        // The normal rectangle: a window ended maximised comes back to it.
        const QRect g = NormalRect();
        const QString fenster = registryKey("Fenster");
        // The rectangle is clamped before it is written: a window at (-8,-8) sized 500x300 is
        // stored as 0, 0, 640 and 480.
        vexaclas::RegistryWrite(kCurrentUser, fenster, QStringLiteral("X"), Value(std::max(g.x(), 0)));
        vexaclas::RegistryWrite(kCurrentUser, fenster, QStringLiteral("Y"), Value(std::max(g.y(), 0)));
        vexaclas::RegistryWrite(kCurrentUser, fenster, QStringLiteral("Breite"), Value(std::max(g.width(), 640)));
        vexaclas::RegistryWrite(kCurrentUser, fenster, QStringLiteral("Hoehe"), Value(std::max(g.height(), 480)));
    }
    endProgram();
    return true;
}

void MYSHELLWINDOW::endProgram()
{
    const QString extras = registryKey("Extras");
    // 3. CAD host.
    const HostControl &host = services().host;
    // An unset running function counts as no host running, and the host is then left alone.
    if (host.running && host.running()) {
        bool end = true;
        // The question is asked only when the registry setting is non-zero, with No preselected;
        // without the question the host is always ended.
        if (vexaclas::RegistryReadInt(kCurrentUser, extras, QStringLiteral("Allgemein-ACADEnde_Bestätigen")) != 0)
            end = platform::messages().show(platform::MessageKind::QuestionYesNo, QStringLiteral("Programmende"),
                                            QStringLiteral("Soll ich auch AutoCAD Map beenden?"), widget(),
                                            platform::MessageAnswer::No) == platform::MessageAnswer::Yes;
        // Declining the question brings the host to the front instead of ending it. A null string
        // means success, so an unset quit or show function shows no warning, while an empty but
        // non-null string still does.
        const QString error = end ? (host.quit ? host.quit() : QString()) : (host.show ? host.show() : QString());
        if (!error.isNull())
            platform::warningBox(QStringLiteral("AutoCAD Map"),
                                 QStringLiteral("AutoCAD Map reagiert nicht auf Befehle!\r\n(") + error +
                                     QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe "
                                                    "erwartet\r\nund drücken Sie dann 'OK'"),
                                 widget());
    }
    // 4. Globals.
    DESTROYGLOBALS();
}

}  // namespace vandrel
