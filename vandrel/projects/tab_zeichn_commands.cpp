// The drawings page's commands on drawings: open, create, erase, the balance
// window, the assignment to the host's current project and the raster module.

#include "vandrel/projects/tab_zeichn.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "tolvadb/dbzeichn.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/services.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/utilities.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/acadstart.h"
#include "vandrel/cadlink/addoncommands.h"
#include "vandrel/projects/filelistpages.h"
#include "vandrel/projects/wdlgacadstart.h"
#include "vexaclas/core/registry.h"
#include "vexaclas/mylistview.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

const QString kDrawingCaption = QStringLiteral("Zeichnung bearbeiten!");

// Starts the host unless it runs.
void ensureHost()
{
    if (!CHKOLEOPEN())
        ACADSTART();
}

// The warning after a failure while a drawing was started in the host.
void reportStartFailure(QObject *owner)
{
    const HostError error = currentHostError();
    platform::warningBox(kDrawingCaption,
                         hostFailedText(QStringLiteral("Beim Start der Zeichnung ist ein Fehler aufgetreten."),
                                        error.description(),
                                        QStringLiteral("versuchen Sie den Start der Zeichnung erneut!")),
                         owner);
}

bool hasExtension(const QString &name, const char *extension)
{
    return name.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

}  // namespace

QString TAB_ZEICHN::commandFolder() const
{
    return platform::folderValue(drawingsFolder());
}

// Prefers a pending start file to the list selection. The start file is consumed only when it
// names an existing file, so an unusable one stays in place while the selection is opened.
void TAB_ZEICHN::PB_BEARBEITEN()
{
    const QString folder = commandFolder();
    if (folder.isEmpty())
        return;
    // Every return after this point passes through RESTOREWORKPATH. The early return above comes
    // before the path change, so it has nothing to restore.
    CHANGEPATH(folder);
    QString file;
    // A start file is a name in the folder, never a path elsewhere.
    const QString start = startFile_.trimmed();
    // For example, "PLAN.DWG" is looked up in the folder, while "sub/PLAN.DWG" or a blank entry
    // gives an empty path and falls through to the selection.
    const QString startPath = start.isEmpty() || start.contains(u'/') ? QString()
                                                                       : platform::findExisting(folder + start);
    // isFile rules out a subfolder that carries the start file's name.
    if (!startPath.isEmpty() && QFileInfo(startPath).isFile()) {
        file = startPath;
        startFile_.clear();
    } else if (const QString selected = selectedFile(); !selected.isEmpty()) {
        file = folder + selected;
    }
    // The host is started before the empty check, so the warning below can appear with the host
    // already running.
    ensureHost();
    if (file.isEmpty()) {
        platform::warningBox(kDrawingCaption, QStringLiteral("Bitte wählen Sie erste eine Zeichnung aus."), this);
        RESTOREWORKPATH();
        return;
    }
    LOGGING(QStringLiteral("Öffnen von ") + file);
    // Any exception thrown by a host call ends in the start-failure warning, and the work path is
    // still restored after the block.
    try {
        // Loads the raster module before any drawing opens. It does nothing unless the settings
        // ask for it.
        LOADRASTER();
        ACADSETPROPERTY(Symbol("VISIBLE"), true);
        // By the file's own extension: a folder named "x.dxf" changes nothing.
        const QString name = platform::fileNamePart(file);
        // ".TCD" goes through the add-on's "ropenex&" command. ".DXF" is imported into a new
        // drawing, zoomed to its extents and flagged as created. Any other file is opened
        // directly.
        if (hasExtension(name, ".TCD")) {
            ACADCMD(QStringLiteral("(command ") + addon::lispString(QStringLiteral("ropenex&") + file) +
                    QStringLiteral(") "));
        } else if (hasExtension(name, ".DXF")) {
            ACADNEW();
            ACADCMD(QStringLiteral("(command \"_dxfin\" ") + addon::lispString(file) + QStringLiteral(") "));
            ACADCMD(QStringLiteral("(command \"_zoom\" \"_e\") "));
            ACADCMD(addon::kDrawingCreated);
        } else {
            ACADOPEN(file);
        }
        ACADSHOW();
        // Sent after every branch, once the host window is shown.
        ACADCMD(addon::kDrawingOpened);
    } catch (...) {
        reportStartFailure(this);
    }
    RESTOREWORKPATH();
}

// Holds the project window's LDWGSTART true while the dialog runs and resets it afterwards,
// whichever result the dialog gives.
void TAB_ZEICHN::PB_NEU()
{
    const QString folder = commandFolder();
    if (folder.isEmpty())
        return;
    auto *project = dynamic_cast<WDTAPM *>(Owner());
    if (project)
        project->setLDWGSTART(true);
    WDLGACADSTART dialog(Owner());
    dialog.setZEICHNUNGSNAME(QStringLiteral("ZEICHNG"));
    dialog.Show();
    // Read whatever the result is, but used only after OK (result 1). For example, "plan" becomes
    // "plan.DWG", while "plan.dwg" is left as it is.
    QString name = dialog.ZEICHNUNGSNAME().trimmed();
    if (!hasExtension(name, ".DWG"))
        name += QStringLiteral(".DWG");
    // An existing drawing keeps its spelling; a new one is made as typed.
    name = platform::resolveIn(folder, name);
    if (dialog.Result() == 1) {
        ensureHost();
        CHANGEPATH(folder);
        // Without a project window the template is always used. With one, LPROTOTYP decides; the
        // dialog's OK sets it to the opposite of its ignore box.
        const bool useTemplate = project ? project->LPROTOTYP() : true;
        // PROTOTYP may be empty here, because the dialog empties it when the template file does
        // not exist.
        const bool created = ACADOPEN(name, useTemplate ? dialog.PROTOTYP() : QString());
        try {
            LOADRASTER();
            // NACADHWND: the host window that shows the new drawing.
            const quintptr window = findHostWindow(QStringLiteral("AutoCAD Map - [") + name + u']');
            programGlobals().hostDrawingWindow = long(window);
            showHostWindow(window);
            ACADCMD(addon::kDrawingOpened);
            // Sent only when ACADOPEN reports that it created the drawing.
            if (created)
                ACADCMD(addon::kDrawingCreated);
        } catch (...) {
            reportStartFailure(this);
        }
        RESTOREWORKPATH();
        // Rescans so the new file shows in the list.
        rescan();
    }
    if (project)
        project->setLDWGSTART(false);
}

// Needs both a folder and a selection. If the question is declined, the list is left untouched.
void TAB_ZEICHN::PB_LOESCHEN()
{
    const QString folder = commandFolder();
    const QString selected = selectedFile();
    if (folder.isEmpty() || selected.isEmpty())
        return;
    if (!filelist::eraseAfterQuestion(QStringLiteral("Zeichnung löschen"), QStringLiteral("Zeichnung"),
                                      folder + selected, this))
        return;
    // Runs in this order: selection cleared, list rebuilt from the folder, drawing info refreshed.
    clearSelection();
    CREATELISTVIEWITEMS();
    REFRESHDWGINFO();
}

// The balance window is optional. Without a factory function only a log line is written, and a
// null window from the factory shows nothing.
void TAB_ZEICHN::PBFLAECHE()
{
    const QString file = balanceTableFile();
    if (file.isEmpty())
        return;
    const DrawingWindowFactory &factory = services().drawingWindows;
    if (!factory.balance) {
        LOGGING(QStringLiteral("Die Flächenbilanz ist in dieser Version nicht enthalten."));
        return;
    }
    // An MDI child of the main window, placed as its other children are.
    MainWindow *main = mainWindowOf(this);
    if (platform::gui::Window *w = factory.balance(main ? main->asWindow() : nullptr, file, false))
        w->Show();
}

// Unlike opening, this does not start the host. Without a selection only the path is changed and
// restored.
void TAB_ZEICHN::PBZUORDNEN()
{
    const QString folder = commandFolder();
    if (folder.isEmpty())
        return;
    CHANGEPATH(folder);
    if (const QString selected = selectedFile(); !selected.isEmpty()) {
        ACADSETPROPERTY(Symbol("VISIBLE"), true);
        ACADCMD(addon::mapAttach(folder + selected));
    }
    RESTOREWORKPATH();
}

// Reads everything from the current user's "Extras" key, and acts only when "Zusatz-Rasterladen"
// is exactly 1.
void TAB_ZEICHN::LOADRASTER()
{
    const Value user(Symbol("CU"));
    const QString key = QString::fromLatin1(kRegistryRoot) + QStringLiteral("\\Extras");
    if (vexaclas::RegistryReadInt(user, key, QStringLiteral("Zusatz-Rasterladen")) != 1)
        return;
    const QString program = vexaclas::RegistryReadString(user, key, QStringLiteral("Zusatz-Rasterprogramm"));
    QString module;
    // "Autodesk" is tested first, so a program name containing both words takes the overlay
    // module. A name with neither word leaves the module empty.
    if (program.contains(QLatin1String("Autodesk")))
        module = vexaclas::RegistryReadString(user, key, QStringLiteral("Zusatz-CADOverlay"));
    else if (program.contains(QLatin1String("Tessel")))
        module = vexaclas::RegistryReadString(user, key, QStringLiteral("Zusatz-CADRaster"));
    // The host refuses an empty name, and the guarded call would keep asking.
    if (module.isEmpty())
        return;
    // The module name goes to LOADARX as a one-element array.
    ACADMETHOD(Symbol("LOADARX"), Value::array({module}));
}

}  // namespace vandrel
