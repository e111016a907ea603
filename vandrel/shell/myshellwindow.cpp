#include "vandrel/shell/myshellwindow.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/table.h"
#include "vandrel/shell/programglobals.h"
#include "vandrel/shell/splash.h"
#include "vandrel/shell/startchecks.h"
#include "vandrel/shell/utilities.h"
#include "vexaclas/registry.h"

#include <QFile>
#include <QProgressBar>
#include <QStatusBar>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::Handlers;
using platform::gui::Menu;
using platform::gui::Window;

namespace {

HostControl &hostControl()
{
    static HostControl control;
    return control;
}

std::function<void(MYSHELLWINDOW *)> &explorerOpener()
{
    static std::function<void(MYSHELLWINDOW *)> opener;
    return opener;
}

QString registryKey(const char *sub)
{
    return QString::fromLatin1(kRegistryRoot) + QLatin1Char('\\') + QString::fromUtf8(sub);
}

const Value kCurrentUser{Symbol("CU")};

}  // namespace

void setHostControl(HostControl control)
{
    hostControl() = std::move(control);
}

void setProjectExplorerOpener(std::function<void(MYSHELLWINDOW *)> opener)
{
    explorerOpener() = std::move(opener);
}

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
    m->DisableItem(kIdAnwendungen);
    return m;
}

// ---- STANDARDSHELLWINDOW ----

STANDARDSHELLWINDOW::STANDARDSHELLWINDOW(Window *owner) : ShellWindow(owner)
{
    platform::xbase::setDeletedHiddenDefault(true);
    SetAcceptFiles(true);
    GetStatusBar()->ShowTime();
    menu_ = EMPTYSHELLMENU(this);
    SetMenu(menu_);
    SetCaption(QStringLiteral("Standard MDI Application"));
}

const Handlers &STANDARDSHELLWINDOW::handlers() const
{
    static const Handlers table(ShellWindow::handlers(), {
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, ENDWINDOW),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, FILEEXIT),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, WINDOWCASCADE),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, WINDOWTILE),
                                                             VANDREL_HANDLER(STANDARDSHELLWINDOW, WINDOWICON),
                                                         });
    return table;
}

void STANDARDSHELLWINDOW::Close()
{
    if (quit_)
        quit_();
    ShellWindow::Close();
}

// ---- MYSHELLWINDOW ----

MYSHELLWINDOW::MYSHELLWINDOW(Window *owner) : STANDARDSHELLWINDOW(owner)
{
    QStatusBar *bar = GetStatusBar()->qbar();
    progressBar_ = new QProgressBar(bar);
    progressBar_->setObjectName(QStringLiteral("SHELLPROGBAR"));
    progressBar_->setGeometry(2, 0, 150, 18);
    progressBar_->setRange(0, 100);
    progressBar_->hide();
}

const Handlers &MYSHELLWINDOW::handlers() const
{
    static const Handlers table(STANDARDSHELLWINDOW::handlers(), {
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, AUSIS),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, EXTRASREORGANISATION),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, Vexa_INFO),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, SHOWINFO),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, AUTOCADANZEIGEN),
                                                                     VANDREL_HANDLER(MYSHELLWINDOW, DATEIPROJEKTEXPLORER),
                                                                 });
    return table;
}

void MYSHELLWINDOW::setAKTIVESPROJEKT(const QString &name)
{
    activeProject_ = STRNOUMLAUT(name).replace(u' ', u'_');
}

void MYSHELLWINDOW::setACTIVEDOCUMENTNAME(const QString &name)
{
    activeDocumentName_ = platform::upperCp1252(name);
}

void MYSHELLWINDOW::insertRecentProjects()
{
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
    if (inserted)
        menu()->InsertSeparator(exitId);
}

void MYSHELLWINDOW::AUSIS()
{
    EndWindow();
}

void MYSHELLWINDOW::AUTOCADANZEIGEN()
{
    if (hostControl().show)
        hostControl().show();
}

void MYSHELLWINDOW::DATEIPROJEKTEXPLORER()
{
    if (explorerOpener())
        explorerOpener()(this);
    else
        LOGGING(QStringLiteral("Projektexplorer: noch nicht verfügbar."));
}

void MYSHELLWINDOW::Vexa_INFO()
{
    WDTAINFO info(this);
    info.Show();
}

void MYSHELLWINDOW::EXTRASREORGANISATION()
{
    const auto answer = platform::messages().show(
        platform::MessageKind::WarningYesNo, QStringLiteral("Datenreorganisation"),
        QStringLiteral("Das Programm muß nach der Reorganisation neu gestartet werden!\r\nWollen Sie die "
                       "Reorganisation jetzt durchführen?"),
        widget(), platform::MessageAnswer::No);
    if (answer != platform::MessageAnswer::Yes)
        return;
    const QString dir = programDirectory();
    auto status = GetStatusBar();
    for (const char *mask : {"*.NTX", "*.CDX"}) {
        for (const QString &name : platform::listFiles(dir, QString::fromLatin1(mask))) {
            status->SetMessage(QStringLiteral("Lösche Indexdatei ") + name);
            platform::eraseFile(dir + name);  // files in use stay for REORG.TXT
        }
    }
    platform::beep();
    QFile reorg(dir + QLatin1String("REORG.TXT"));
    if (reorg.open(QIODevice::WriteOnly | QIODevice::Truncate))
        reorg.write(kReorgIndexLines);
    reorg.close();
    status->SetMessage({});
    platform::infoBox(QStringLiteral("Datenreorganisation"),
                      QStringLiteral("Reorganisation abgeschlossen, das Programm wird beendet!"), widget());
    setSkipConfirmation(true);
    FILEEXIT();
}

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
    // 2. Geometry.
    if (vexaclas::RegistryReadString(kCurrentUser, extras, QStringLiteral("Allgemein-Größe_Merken")) !=
        QLatin1String("0")) {
        const QRect g = frame()->geometry();
        const QString fenster = registryKey("Fenster");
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
    const HostControl &host = hostControl();
    if (host.running && host.running()) {
        bool end = true;
        if (vexaclas::RegistryReadInt(kCurrentUser, extras, QStringLiteral("Allgemein-ACADEnde_Bestätigen")) != 0)
            end = platform::messages().show(platform::MessageKind::QuestionYesNo, QStringLiteral("Programmende"),
                                            QStringLiteral("Soll ich auch AutoCAD Map beenden?"), widget(),
                                            platform::MessageAnswer::No) == platform::MessageAnswer::Yes;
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
