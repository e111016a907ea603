/*
 * Runs the new-drawing dialog. The constructor fills the template field from the settings and sets
 * which controls start enabled. Edit and button events keep the OK button, the ignore box and the
 * template controls in step with the fields. PB_OK checks the name and the template, writes
 * CZEICHNUNG and LPROTOTYP to an owning project window and ends with 1, while PB_ABBRUCH clears
 * CZEICHNUNG and ends with 0. The caller reads ZEICHNUNGSNAME, PROTOTYP and Result after Show
 * returns.
 */
#include "vandrel/projects/wdlgacadstart.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/gui/filedialogs.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/utilities.h"
#include "vandrel/projects/wdtapm.h"
#include "vexaclas/core/registry.h"

#include <QDir>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ControlEvent;

WDLGACADSTART_VO::WDLGACADSTART_VO(Window *owner) : MyDialogWindow(owner)
{
    UseLayout(ui);
    // Fixes the size the layout gave the window.
    setFixedSize(size());
    SetCaption(QStringLiteral("Plandora Vandrel - Neue Zeichnung"));
}

// The registry wins. After it, an INI already loaded into the program globals is asked;
// Plandora.INI in the program directory is read only when none is loaded. A loaded INI without the
// key therefore yields empty, and the file is never tried.
QString configuredAcadTemplate()
{
    const QString stored = vexaclas::RegistryReadString(
        Value(Symbol("CU")), QString::fromLatin1(kRegistryRoot) + QStringLiteral("\\Extras"),
        QStringLiteral("ACAD-Prototyp"));
    if (!stored.isEmpty())
        return stored;
    if (const auto &ini = programGlobals().ini)
        return ini->GetString(QStringLiteral("ACAD"), QStringLiteral("Prototyp"));
    return outside::vexastd::IniFileSpec(programDirectory() + QStringLiteral("Plandora.INI"))
        .GetString(QStringLiteral("ACAD"), QStringLiteral("Prototyp"));
}

QString GETACADPROTOTYP(platform::gui::Window *owner)
{
    platform::gui::FileOpenRequest request;
    request.owner = owner ? owner->widget() : nullptr;
    request.caption = QStringLiteral("Zeichnungsvorlagendatei suchen...");
    // Uses the configured SYS folder, else the "SYS" folder derived from the program directory. A
    // null owner gives the dialog no parent widget.
    request.folder = programGlobals().sysFolder.isEmpty() ? derivedFolder(programDirectory(), QStringLiteral("SYS"))
                                                          : programGlobals().sysFolder;
    request.description = QStringLiteral("Zeichnungsvorlagendatei");
    request.pattern = QStringLiteral("*.DWT");
    return platform::gui::fileDialogs().openFile(request);
}

WDLGACADSTART::WDLGACADSTART(Window *owner) : WDLGACADSTART_VO(owner)
{
    setPROTOTYP(configuredAcadTemplate());
    // The ignore box only makes sense when a template is named. OK stays disabled while the name
    // is blank.
    ui.CHKB_PROTOTYP->setEnabled(!PROTOTYP().isEmpty());
    ui.PB_OK->setEnabled(!ZEICHNUNGSNAME().trimmed().isEmpty());
    Center();
}

const platform::gui::Handlers &WDLGACADSTART::handlers() const
{
    // Built once and shared by every instance. The base handlers are chained and the three buttons
    // are added.
    static const platform::gui::Handlers table(WDLGACADSTART_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDLGACADSTART, PB_OK),
                                                   VANDREL_HANDLER(WDLGACADSTART, PB_ABBRUCH),
                                                   VANDREL_HANDLER(WDLGACADSTART, PB_PROTOTYP),
                                               });
    return table;
}

QString WDLGACADSTART::setPROTOTYP(const QString &file)
{
    ui.SLE_PROTOTYP->setText(file);
    // Returns the text now in the field.
    return PROTOTYP();
}

void WDLGACADSTART::PB_OK()
{
    const QString name = ZEICHNUNGSNAME();
    // A blank name is ignored without a message; this matches the disabled OK button.
    if (name.trimmed().isEmpty())
        return;
    if (name.contains(u'/')) {
        platform::warningBox(QStringLiteral("Plandora Vandrel - Neue Zeichnung"),
                             QStringLiteral("Der Name einer Zeichnung darf kein \"/\" enthalten:\r\n") + name +
                                 QStringLiteral("\r\nBitte geben Sie nur den Dateinamen ein."),
                             this);
        ui.SLE_ZEICHNUNGSNAME->setFocus();
        return;
    }
    // A checked box means the template is ignored, so LPROTOTYP receives the opposite.
    const bool ignore = ui.CHKB_PROTOTYP->isChecked();
    if (auto *project = dynamic_cast<WDTAPM *>(Owner())) {
        // The owner receives the name as typed, untrimmed, before the template check runs.
        project->setCZEICHNUNG(name);
        project->setLPROTOTYP(!ignore);
    }
    const QString templ = PROTOTYP().trimmed();
    // A relative template names a file of the work folder, as the host would take it.
    if (!ignore && !templ.isEmpty() && !platform::fileExists(QDir(workFolder()).absoluteFilePath(templ))) {
        platform::warningBox(QStringLiteral("Zeichnungsvorlagendatei"),
                             QStringLiteral("Die eingestellte Zeichnungsvorlagendatei\r\n") + PROTOTYP() +
                                 QStringLiteral("\r\nexistiert nicht!\r\nIch starte die neue Zeichnung ohne "
                                                "Zeichnungsvorlagendatei!"),
                             this);
        // Emptied, so the caller starts without a template. LPROTOTYP keeps the value written
        // above.
        setPROTOTYP(QString());
    }
    EndDialog(1);
}

void WDLGACADSTART::PB_ABBRUCH()
{
    if (auto *project = dynamic_cast<WDTAPM *>(Owner()))
        project->setCZEICHNUNG(QString());
    EndDialog(0);
}

void WDLGACADSTART::PB_PROTOTYP()
{
    setPROTOTYP(GETACADPROTOTYP(this));
}

void WDLGACADSTART::ButtonClick(const ControlEvent &e)
{
    // Disables the template field and its browse button while the ignore box is checked. The base
    // handler runs afterwards.
    if (e.name == Symbol("CHKB_PROTOTYP")) {
        const bool ignore = ui.CHKB_PROTOTYP->isChecked();
        ui.SLE_PROTOTYP->setEnabled(!ignore);
        ui.PB_PROTOTYP->setEnabled(!ignore);
    }
    WDLGACADSTART_VO::ButtonClick(e);
}

void WDLGACADSTART::EditChange(const ControlEvent &e)
{
    WDLGACADSTART_VO::EditChange(e);
    // The base handler runs first. The ignore box tests the untrimmed path, so a field holding
    // only blanks still enables it.
    if (e.name == Symbol("SLE_ZEICHNUNGSNAME"))
        ui.PB_OK->setEnabled(!ZEICHNUNGSNAME().trimmed().isEmpty());
    else if (e.name == Symbol("SLE_PROTOTYP"))
        ui.CHKB_PROTOTYP->setEnabled(!PROTOTYP().isEmpty());
}

}  // namespace vandrel
