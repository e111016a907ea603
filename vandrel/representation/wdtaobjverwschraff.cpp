/*
 * Runs the hatch pattern page, whose two halves (black-and-white and colour) each hold a pattern
 * name, a style radio group, an angle list and a scale. fillFileList lists the *.PAT files of the
 * support path folders, sorted, in LSTFILES and remembers those folders in folders_. Selecting a
 * file loads its pattern headers into LSTMUSTER. Clicking a pattern writes its name plus the
 * half's style suffix to HPNAME or HPNAME_F, whichever RBGMUSTER selects. FILLCONTROLS reads the
 * names back and sets the style radios from the suffix found in each name. The preview panes paint
 * a bitmap named after CODE_NR that CREATEPREVIEW writes using folders_, and PBPDGEN starts the
 * pattern generator on the CAD host.
 */
#include "vandrel/representation/wdtaobjverwschraff.h"

#include "vandrel/cadlink/acadhost.h"
#include "vandrel/catalogue/linetypes.h"
#include "vandrel/projects/pathnames.h"
#include "vandrel/representation/hatchpattern.h"
#include "vandrel/representation/representationlog.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/data/dataserver.h"
#include "platform/xbase/table.h"

#include <QPainter>
#include <algorithm>
#include <QSaveFile>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

// Placeholders of the panes, in pixels of the layout.
const QRect kPaneSw(557, 23, 123, 52);
// It matches kPaneSw in x and size and sits 112 pixels lower (135 minus 23).
const QRect kPaneF(557, 135, 123, 52);

// The hatch style suffixes in radio order, and the forms each style radio
// recognises when a record is shown (older forms for black-and-white only).
const char *const kSuffixes[] = {",_I", ",_O", ",_N"};

// The boxes of the preview and of the generator start, the cause on line 2.
void hostBox(const QString &caption, const QString &first, const QString &cause, const QString &last, QObject *owner)
{
    // The box text comes from hostFailedText, built from the three parts, and is shown over owner.
    platform::warningBox(caption, hostFailedText(first, cause, last), owner);
}

// Fills a list in the order of a sorted list box: by shown text without
// case, entries of equal text in the order given.
void fillSorted(platform::gui::ListBox *box, std::vector<std::pair<QString, Value>> entries)
{
    // stable_sort keeps the given order among equal keys, and the keys are uppercased in CP1252,
    // so "a.PAT" and "A.PAT" tie. For example "b.PAT", "A.PAT" sorts to "A.PAT", "b.PAT".
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return platform::upperCp1252(a.first) < platform::upperCp1252(b.first);
    });
    // The entries are passed on already sorted, each with its shown text and value.
    box->FillUsing(entries);
}

}  // namespace

// ---- SUBPREVIEW ----

SUBPREVIEW::SUBPREVIEW(WDTAOBJVERWSCHRAFF *owner, QString variant)
    : MyDataWindow(owner, platform::gui::Placement::Embedded), page_(owner), variant_(std::move(variant))
{
}

void SUBPREVIEW::Expose(const platform::gui::ExposeEvent &e)
{
    // The base paints first; the bitmap is then drawn over it.
    MyDataWindow::Expose(e);
    // previewFile gives an empty path when there is no server or key; an empty path or no painter
    // means no bitmap is drawn.
    const QString file = platform::findExisting(page_->previewFile(variant_));
    if (file.isEmpty() || !e.painter)
        return;
    // An image that cannot be loaded is skipped, and a loaded one is scaled to fill the whole
    // surface.
    const QImage bitmap(file);
    if (!bitmap.isNull())
        e.painter->drawImage(Surface()->rect(), bitmap);
}

// ---- The page ----

WDTAOBJVERWSCHRAFF_VO::WDTAOBJVERWSCHRAFF_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    // This runs in the base constructor, so the widgets exist before the derived constructor binds
    // values to them.
    UseLayout(ui);
}

WDTAOBJVERWSCHRAFF::WDTAOBJVERWSCHRAFF(Window *owner, int controlId) : WDTAOBJVERWSCHRAFF_VO(owner, controlId)
{
    // ListBoxClick checks these values: "1" sends patterns to HPNAME and "2" sends them to
    // HPNAME_F.
    ui.RBGMUSTER->SetButtonValue(ui.RDBSW, Value(QStringLiteral("1")));
    ui.RBGMUSTER->SetButtonValue(ui.RDBFARBE, Value(QStringLiteral("2")));
    QAbstractButton *const styles[2][3] = {{ui.RDBIGNORE, ui.RDBAUSSEN, ui.RDBNORMAL},
                                           {ui.RDBIGNORE_F, ui.RDBAUSSEN_F, ui.RDBNORMAL_F}};
    platform::gui::RadioButtonGroup *groups[2] = {ui.GRBOPTIONENSW, ui.GRBOPTIONEN_F};
    // Row g is the half and column i the style, so RDBAUSSEN_F, for example, gets ",_O".
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 3; ++i)
            groups[g]->SetButtonValue(styles[g][i], Value(QString::fromLatin1(kSuffixes[i])));

    // The panes replace their placeholders; nothing shows them nor the
    // buttons that would fill them.
    panes_[0] = new SUBPREVIEW(this);
    panes_[1] = new SUBPREVIEW_F(this);
    panes_[0]->widget()->setGeometry(kPaneSw);
    panes_[1]->widget()->setGeometry(kPaneF);
    // Both panes start hidden.
    for (SUBPREVIEW *pane : panes_)
        pane->Hide();
    ui.PBPREVIEW->hide();
    ui.PBPREVIEW_F->hide();

    // Opening uses the path the window read; only "Liste aktualisieren" asks
    // the host again. A page on its own has none: the root, as without a host.
    fillFileList(SUPPORTPATH().isEmpty() ? QStringList{QString()} : SUPPORTPATH());
    // Pattern clicks go to the black-and-white half until the colour radio is chosen.
    ui.RBGMUSTER->SetValue(Value(QStringLiteral("1")));
    // Filling the angle lists is no edit of the record; nor is opening the
    // page: the current record's HPNAME stays as stored.
    {
        // The guard lasts only to the closing brace, so it covers just the two angle fills.
        FillGuard quiet(*this);
        ui.HPANG->FILLWINKEL(15);
        ui.HPANG_F->FILLWINKEL(15);
    }
    // Both panes are repainted once, from the current record.
    repaintPanes();
    qCDebug(representationLog) << "wdtaObjVerwSchraff";
}

const platform::gui::Handlers &WDTAOBJVERWSCHRAFF::handlers() const
{
    static const platform::gui::Handlers table(WDTAOBJVERWSCHRAFF_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAOBJVERWSCHRAFF, PBLISTE),
                                                   VANDREL_HANDLER(WDTAOBJVERWSCHRAFF, PBPREVIEW),
                                                   VANDREL_HANDLER(WDTAOBJVERWSCHRAFF, PBPREVIEW_F),
                                                   VANDREL_HANDLER(WDTAOBJVERWSCHRAFF, PBPDGEN),
                                               });
    return table;
}

void WDTAOBJVERWSCHRAFF::Show(platform::gui::ShowState state)
{
    WDTAOBJVERWSCHRAFF_VO::Show(state);
    // Show runs CHKCONTROLS again after the base Show, so the enabled state matches the current
    // state whenever the page is shown.
    CHKCONTROLS();
}

void WDTAOBJVERWSCHRAFF::FILLFILELIST()
{
    // Unlike the constructor, this asks the host for the support path again.
    fillFileList(hostSupportPath());
}

void WDTAOBJVERWSCHRAFF::fillFileList(const QStringList &supportPath)
{
    std::vector<std::pair<QString, Value>> entries;
    // Cleared first, so folders_ only ever holds the folders of the latest list.
    folders_.clear();
    // Without a host the path is one empty folder, which stands for the root.
    for (const QString &folder : supportPath) {
        const QString full = MAKEFULLPATHNAME(folder);
        folders_ << full;
        // Each entry's value is its full folder; ListBoxSelect joins that value and the shown file
        // name directly into one path.
        for (const QString &file : platform::listFiles(full, QStringLiteral("*.PAT")))
            entries.emplace_back(file, Value(full));
    }
    fillSorted(ui.LSTFILES, std::move(entries));
}

void WDTAOBJVERWSCHRAFF::READSCHRAFFMUSTER(const QString &file)
{
    std::vector<std::pair<QString, Value>> entries;
    // A file that cannot be read gives an empty entry list.
    if (const std::optional<QString> text = hatch::readPatternFile(file))
        for (const hatch::PatternHeader &h : hatch::patternHeaders(*text))
            entries.emplace_back(h.shown(), Value(h.name));
    fillSorted(ui.LSTMUSTER, std::move(entries));
}

void WDTAOBJVERWSCHRAFF::ListBoxSelect(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWSCHRAFF_VO::ListBoxSelect(e);
    // Only selections in the file list are handled, and item number 0 is ignored.
    if (e.control != ui.LSTFILES || ui.LSTFILES->CurrentItemNo() == 0)
        return;
    READSCHRAFFMUSTER(ui.LSTFILES->CurrentValue().toString() + ui.LSTFILES->CurrentItem());
}

QString WDTAOBJVERWSCHRAFF::styleSuffix(const platform::gui::RadioButtonGroup *group)
{
    const Value v = group->GetValue();
    // When no style button is selected the value is not a string, so the suffix is empty.
    return v.isString() ? v.toString() : QString();
}

void WDTAOBJVERWSCHRAFF::ListBoxClick(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWSCHRAFF_VO::ListBoxClick(e);
    if (e.control != ui.LSTMUSTER || ui.LSTMUSTER->CurrentItemNo() == 0)
        return;
    // Any group value other than "1" or "2" means the click is ignored.
    const QString group = ui.RBGMUSTER->GetValue().isString() ? ui.RBGMUSTER->GetValue().toString() : QString();
    const bool colour = group == u"2";
    if (!colour && group != u"1")
        return;
    // For example, pattern BRICK with the outside style of the black-and-white half gives
    // "BRICK,_O".
    const QString text = ui.LSTMUSTER->CurrentValue().toString() +
                         styleSuffix(colour ? ui.GRBOPTIONEN_F : ui.GRBOPTIONENSW);
    {
        // The edit is set under the guard, so it does not count as a record edit; the field is
        // then written once, explicitly.
        FillGuard quiet(*this);
        (colour ? ui.HPNAME_F : ui.HPNAME)->setText(text);
    }
    FieldPut(Symbol(colour ? "HPNAME_F" : "HPNAME"), text);
}

void WDTAOBJVERWSCHRAFF::takeStyle(bool colour)
{
    QLineEdit *edit = colour ? ui.HPNAME_F : ui.HPNAME;
    QString text = edit->text();
    // Everything from the first comma is cut, the rest right-trimmed, and the new suffix added.
    // For example, "BRICK ,_I" with the normal style becomes "BRICK,_N"; with no style selected it
    // becomes "BRICK".
    if (const qsizetype comma = text.indexOf(u','); comma >= 0)
        text.truncate(comma);
    text = platform::RTrim(text) + styleSuffix(colour ? ui.GRBOPTIONEN_F : ui.GRBOPTIONENSW);
    {
        FillGuard quiet(*this);
        edit->setText(text);
    }
    FieldPut(Symbol(colour ? "HPNAME_F" : "HPNAME"), text);
}

void WDTAOBJVERWSCHRAFF::ButtonClick(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWSCHRAFF_VO::ButtonClick(e);
    auto *button = qobject_cast<QAbstractButton *>(e.control);
    if (!button)
        return;
    // The group that holds the clicked button decides which half takes the new style.
    if (ui.GRBOPTIONENSW->Buttons().contains(button))
        takeStyle(false);
    else if (ui.GRBOPTIONEN_F->Buttons().contains(button))
        takeStyle(true);
}

void WDTAOBJVERWSCHRAFF::FILLCONTROLS()
{
    platform::data::DataServer *server = Server();
    // Without a server the controls keep what they showed.
    if (!server)
        return;
    // The uppercased copies are only used for matching the suffix; the edits show the stored case,
    // trimmed.
    const QString sw = platform::upperCp1252(platform::RTrim(server->FieldGet(Symbol("HPNAME")).toString()));
    const QString f = platform::upperCp1252(platform::RTrim(server->FieldGet(Symbol("HPNAME_F")).toString()));
    ui.HPNAME->setText(platform::RTrim(server->FieldGet(Symbol("HPNAME")).toString()));
    ui.HPNAME_F->setText(platform::RTrim(server->FieldGet(Symbol("HPNAME_F")).toString()));
    // The first form found decides; the older forms only in black-and-white.
    const std::pair<const char *, const char *> swForms[] = {{",I", ",_I"}, {",A", ",_O"}, {",N", ",_N"},
                                                             {",_I", ",_I"}, {",_O", ",_O"}, {",_N", ",_N"}};
    // If no form matches, the value stays default-constructed and is handed to SetValue as it is.
    Value swStyle;
    for (const auto &[form, suffix] : swForms) {
        if (sw.contains(QLatin1String(form))) {
            swStyle = Value(QString::fromLatin1(suffix));
            break;
        }
    }
    Value fStyle;
    // The colour name is only checked for the three current suffixes.
    for (const char *suffix : kSuffixes) {
        if (f.contains(QLatin1String(suffix))) {
            fStyle = Value(QString::fromLatin1(suffix));
            break;
        }
    }
    ui.GRBOPTIONENSW->SetValue(swStyle);
    ui.GRBOPTIONEN_F->SetValue(fStyle);
    repaintPanes();
}

void WDTAOBJVERWSCHRAFF::CHKCONTROLS()
{
    const ObjVerwState &state = STATE();
    // For example, NTOPO 1 with only LSWSCHRAFF set enables the black-and-white half and the
    // controls shared by both halves, and disables the colour half.
    const bool open = state.NTOPO == 1 && (state.LSWSCHRAFF || state.LFARBSCHRAFF);
    const QWidget *swHalf[] = {ui.RDBSW,    ui.GRBOPTIONENSW, ui.TXTMUSTER, ui.RDBIGNORE,
                               ui.RDBAUSSEN, ui.RDBNORMAL,    ui.TXTWINKEL, ui.TXTFAKTOR,
                               ui.HPANG,    ui.PBPREVIEW,     ui.HPNAME,    ui.HPSCALE};
    const QWidget *fHalf[] = {ui.RDBFARBE,     ui.GRBOPTIONEN_F, ui.FTMUSTER_F, ui.RDBIGNORE_F,
                              ui.RDBAUSSEN_F,  ui.RDBNORMAL_F,   ui.TXTWINKEL_F, ui.TXTFAKTOR_F,
                              ui.HPANG_F,      ui.PBPREVIEW_F,   ui.HPNAME_F,   ui.HPSCALE_F};
    const auto in = [](const auto &half, const QWidget *w) { return std::find(std::begin(half), std::end(half), w) != std::end(half); };
    // Every control goes through here, hidden ones included; controls outside both lists follow
    // open alone.
    for (QWidget *w : Controls()) {
        bool on = open;
        if (in(swHalf, w))
            on = open && state.LSWSCHRAFF;
        else if (in(fHalf, w))
            on = open && state.LFARBSCHRAFF;
        switchEnabled(w, on);
    }
}

QString WDTAOBJVERWSCHRAFF::previewFile(const QString &variant) const
{
    platform::data::DataServer *server = Server();
    if (!server)
        return {};
    // A blank or slash-containing key gives an empty path. Otherwise, for example, CODE_NR "123"
    // with variant "SW" gives HA_123_SW.BMP in the program directory.
    const QString key = platform::AllTrim(server->FieldGet(Symbol("CODE_NR")).toString());
    // A key is a file name part here, never a way into another folder.
    if (key.isEmpty() || key.contains(u'/'))
        return {};
    return platform::resolveIn(platform::folderValue(platform::xbase::programDirectory()),
                               QStringLiteral("HA_") + key + u'_' + variant + QStringLiteral(".BMP"));
}

void WDTAOBJVERWSCHRAFF::repaintPanes()
{
    // A pane slot may be null, so it is checked before repainting.
    for (SUBPREVIEW *pane : panes_)
        if (pane)
            pane->widget()->update();
}

void WDTAOBJVERWSCHRAFF::previewFailed(const QString &cause)
{
    // The caption names the hatch preview; the cause is passed through unchanged.
    hostBox(QStringLiteral("Schraffurvorschau"),
            QStringLiteral("Bei der Erzeugung der Schraffurvorschau ist ein Fehler aufgetreten."), cause,
            QStringLiteral("starten Sie die Funktion erneut!"), widget());
}

void WDTAOBJVERWSCHRAFF::PBPREVIEW()
{
    // The values are trimmed and read from the edits and the angle list as shown, not from the
    // record.
    CREATEPREVIEW(platform::AllTrim(ui.HPNAME->text()), platform::AllTrim(ui.HPSCALE->text()),
                  platform::AllTrim(ui.HPANG->currentText()), QStringLiteral("SW"));
}

void WDTAOBJVERWSCHRAFF::PBPREVIEW_F()
{
    CREATEPREVIEW(platform::AllTrim(ui.HPNAME_F->text()), platform::AllTrim(ui.HPSCALE_F->text()),
                  platform::AllTrim(ui.HPANG_F->currentText()), QStringLiteral("F"));
}

void WDTAOBJVERWSCHRAFF::CREATEPREVIEW(const QString &pattern, const QString &scale, const QString &angle,
                                       const QString &variant)
{
    // With no usable file name the preview is not generated at all, and the message says there is
    // no valid key number.
    const QString file = previewFile(variant);
    if (file.isEmpty()) {
        previewFailed(QStringLiteral("keine gültige Schlüsselnummer"));
        return;
    }
    // The generator uses folders_, the folders of the most recent file list.
    const hatch::Preview preview = hatch::createPreview(pattern, scale, angle, folders_);
    if (!preview.error.isEmpty()) {
        previewFailed(preview.error);
        return;
    }
    // Written aside and put in place whole, so a failure keeps the old bitmap.
    QSaveFile out(file);
    // If opening, saving or committing fails, a message names the file.
    if (!out.open(QIODevice::WriteOnly) || !preview.image.save(&out, "BMP") || !out.commit()) {
        previewFailed(QStringLiteral("%1 kann nicht geschrieben werden").arg(file));
        return;
    }
    // Variant "SW" repaints pane 0; any other variant repaints pane 1.
    if (SUBPREVIEW *pane = panes_[variant == u"SW" ? 0 : 1])
        pane->widget()->update();
}

void WDTAOBJVERWSCHRAFF::PBPDGEN()
{
    const auto failed = [this](const QString &cause) {
        hostBox(QStringLiteral("Schraffurgeneratorvorschau"),
                QStringLiteral("Beim Start des Schraffurgenerators ist ein Fehler aufgetreten."), cause,
                QStringLiteral("starten Sie dann den Schraffurgenerator erneut!"), widget());
    };
    // Without a host every call would only wait to give up.
    if (!CHKOLEOPEN()) {
        // No host calls are made when there is no connection.
        failed(QStringLiteral("keine Verbindung zu AutoCAD Map"));
        return;
    }
    try {
        // The steps run in order, and the first one to throw skips the rest.
        ACADSETPROPERTY(Symbol("VISIBLE"), Value(true));
        ACADSHOW();
        ACADCMD(QStringLiteral("pdgen "));
    } catch (const HostError &e) {
        // A HostError reports its own description.
        failed(e.description());
    } catch (const std::exception &e) {
        // Any other std::exception reports its what() text, decoded as local 8-bit.
        failed(QString::fromLocal8Bit(e.what()));
    }
}

void registerHatchPatternPage()
{
    // Registers a factory under the class name that builds the page with controlId 0.
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWSCHRAFF"), [](platform::gui::Window *owner) {
        return new WDTAOBJVERWSCHRAFF(owner);
    });
}

}  // namespace vandrel
