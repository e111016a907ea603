/*
 * Holds the wide/narrow representation page and the block helpers the representation pages share.
 * findBlockPreview turns a block name into a drawing path through GETFILEPATH, and
 * showBlockPreview loads that path into a preview control with a matching tooltip. The page
 * refreshes both previews in FILLCONTROLS and after each block choice. CHKCONTROLS opens or closes
 * each version's half from the window state. Destroy deletes the two preview controls, after which
 * half() leaves them out.
 */
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"

#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/projects/pathnames.h"

#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"

#include <QCheckBox>

namespace vandrel {

using platform::Symbol;
using platform::Value;

// Folders are tried in list order, each folder's full path name joined straight to the name, and
// the first hit wins. The ending test is exact: with "DWG", "A.DWG" stays as it is but "a.dwg"
// becomes "a.dwg.DWG". Since right(4) is compared, only a three-letter extension can match.
QString GETFILEPATH(const QStringList &folders, const QString &fileName, const QString &extension)
{
    const QString suffix = u'.' + extension;
    const QString name = fileName.right(4) == suffix ? fileName : fileName + suffix;
    for (const QString &folder : folders)
        if (platform::fileExists(MAKEFULLPATHNAME(folder) + name))
            return folder;
    return {};
}

QString BlockPreview::toolTip() const
{
    return found ? QStringLiteral("Voransicht von ") + path : path + QStringLiteral(" hat kein Voransichtsbild");
}

// The name is right-trimmed, so "HAUS  " looks for "HAUS.DWG". found is tested again on the joined
// path rather than taken from GETFILEPATH, so with no folder it is the existence of "/HAUS.DWG".
BlockPreview findBlockPreview(const QStringList &folders, const QString &blockName)
{
    const QString name = platform::RTrim(blockName);
    const QString file = name + QStringLiteral(".DWG");
    BlockPreview preview;
    // The folder as listed: one written with a trailing "/" gives "//" here.
    preview.path = GETFILEPATH(folders, file, QStringLiteral("DWG")) + u'/' + file;
    preview.found = platform::fileExists(preview.path);
    return preview;
}

void showBlockPreview(DWGCTRL *control, const BlockPreview &preview)
{
    if (!control)
        return;
    // A missing drawing empties the control's name, so an earlier block's drawing does not stay.
    // Only a found drawing activates the control.
    control->SetDwgName(preview.found ? preview.path : QString());
    control->SetToolTipText(preview.toolTip());
    if (preview.found)
        control->Activate();
}

WDTAOBJVERWDARSTELLUNGBS_VO::WDTAOBJVERWDARSTELLUNGBS_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    UseLayout(ui);
}

WDTAOBJVERWDARSTELLUNGBS::WDTAOBJVERWDARSTELLUNGBS(Window *owner, int controlId)
    : WDTAOBJVERWDARSTELLUNGBS_VO(owner, controlId)
{
    // Never shown nor enabled: the page is all-disabled exactly when both
    // halves are closed.
    ui.CHKDUMMY->setEnabled(false);
    ui.CHKDUMMY->hide();
    for (DWGCTRL *preview : {ui.OCXSW, ui.OCXF}) {
        preview->CreateEmbedding(QString::fromLatin1(DWGCTRL::kProgId));
        preview->SetAllowScale(true);
    }
}

const platform::gui::Handlers &WDTAOBJVERWDARSTELLUNGBS::handlers() const
{
    // The static table is built once, on first call. It adds the four search buttons to the
    // layout's handlers, each routed to the member of the same name.
    static const platform::gui::Handlers table(WDTAOBJVERWDARSTELLUNGBS_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTELLUNGBS, PBSUCHESW),
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTELLUNGBS, PBSUCHEF),
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTELLUNGBS, PBSUCHELTP_SW),
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTELLUNGBS, PBSUCHELTP_F),
                                               });
    return table;
}

QList<QWidget *> WDTAOBJVERWDARSTELLUNGBS::half(bool blackAndWhite) const
{
    QList<QWidget *> controls;
    if (blackAndWhite)
        controls = {ui.GRBSW, ui.FTBREITSW, ui.RS_BLK, ui.PBSUCHESW, ui.OCXSW, ui.FTSCHMAL_SW, ui.BS_LIN_SW,
                    ui.PBSUCHELTP_SW};
    else
        controls = {ui.GRBF, ui.FTBREITF, ui.RS_BLK_F, ui.PBSUCHEF, ui.OCXF, ui.FTSCHMAL_F, ui.BS_LIN_F, ui.PBSUCHELTP_F};
    controls.removeAll(nullptr);  // the previews are gone after Destroy
    return controls;
}

void WDTAOBJVERWDARSTELLUNGBS::FILLCONTROLS()
{
    // The bound edits show the record already.
    SHOWVORANSICHT(QStringLiteral("SW"));
    SHOWVORANSICHT(QStringLiteral("F"));
}

void WDTAOBJVERWDARSTELLUNGBS::CHKCONTROLS()
{
    const ObjVerwState &state = STATE();
    if (state.NTOPO == ObjVerwState::kNoEntry) {
        DISABLECONTROLS();
        return;
    }
    // A half is switched as a whole, when its frame is not as wanted.
    for (const bool sw : {true, false}) {
        const bool wanted = state.NTOPO == 1 && (sw ? state.LSWBS : state.LFARBBS);
        const QList<QWidget *> controls = half(sw);
        // WA_Disabled equal to wanted means the frame is the opposite of what is wanted. For
        // example, when wanted is true and the frame is disabled, the half is switched on; when
        // wanted is true and the frame is already enabled, the half is skipped.
        if (controls.first()->testAttribute(Qt::WA_Disabled) != wanted)
            continue;
        for (QWidget *w : controls)
            w->setEnabled(wanted);
    }
}

void WDTAOBJVERWDARSTELLUNGBS::SHOWVORANSICHT(const QString &version)
{
    const bool sw = version == u"SW";
    showBlockPreview(sw ? ui.OCXSW : ui.OCXF, findBlockPreview(SUPPORTPATH(), (sw ? ui.RS_BLK : ui.RS_BLK_F)->text()));
    ui.RS_BLK->setFocus();
}

void WDTAOBJVERWDARSTELLUNGBS::chooseBlock(const QString &version)
{
    const QString name = DWGSEARCH(this, SUPPORTPATH());
    // An empty name means the chooser was cancelled; edit, field and preview keep their state.
    if (name.isEmpty())
        return;
    const bool sw = version == u"SW";
    (sw ? ui.RS_BLK : ui.RS_BLK_F)->setText(name);
    FieldPut(Symbol(sw ? "RS_BLK" : "RS_BLK_F"), name);
    SHOWVORANSICHT(version);
}

void WDTAOBJVERWDARSTELLUNGBS::chooseLineType(const QString &version)
{
    chooseLineTypeInto(Symbol(version == u"SW" ? "BS_LIN_SW" : "BS_LIN_F"));
}

void WDTAOBJVERWDARSTELLUNGBS::Destroy()
{
    // The pointers are nulled because half() still lists ui.OCXSW and ui.OCXF and drops only null
    // entries.
    for (DWGCTRL **preview : {&ui.OCXSW, &ui.OCXF}) {
        delete *preview;
        *preview = nullptr;
    }
    WDTAOBJVERWDARSTELLUNGBS_VO::Destroy();
}

void registerWideNarrowPage()
{
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWDARSTELLUNGBS"), [](platform::gui::Window *owner) {
        return new WDTAOBJVERWDARSTELLUNGBS(owner);
    });
}

}  // namespace vandrel
