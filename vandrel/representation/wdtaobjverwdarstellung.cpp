/*
 * Edits the MODE field, two two-letter codes written as "SW_F", and the flags DARST_N_SW and
 * DARST_N_F, stored as "1" or "0". The radio groups RBGSW and RBGFARBE take the codes of kCodes as
 * button values. Each click rebuilds MODE from both groups and writes it, and the clicked group's
 * frame shows the picture at its code's list position. FILLCONTROLS reads the fields back into the
 * controls; CHKCONTROLS enables or disables them by the state's NTOPO.
 */
#include "vandrel/representation/wdtaobjverwdarstellung.h"

#include "vandrel/catalogue/objverwpictures.h"
#include "vandrel/representation/representationlog.h"

#include "platform/core/xbstring.h"
#include "platform/data/dataserver.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

const QColor kGrey(192, 192, 192);

// The pictures of the codes in list order (KO has none).
std::unique_ptr<std::array<QPixmap, 9>> makeDrawings()
{
    auto d = std::make_unique<std::array<QPixmap, 9>>();
    (*d)[0] = BMPOVDARSTFLFUELL();
    (*d)[1] = BMPOVDARSTFLSCHRAFF();
    (*d)[2] = BMPOVDARSTFLBLOCK();
    (*d)[3] = BMPOVDARSTFLVPOLY();
    (*d)[4] = BMPOVDARSTFLBRSCHM();
    (*d)[5] = BMPOVDARSTFLBRUMSIG();
    (*d)[6] = BMPOVDARSTFLBRUMGRENZ();
    (*d)[7] = BMPOVDARSTFLBRRSPOLY();
    return d;
}

}  // namespace

const std::array<const char *, 9> WDTAOBJVERWDARSTELLUNG::kCodes = {"FL", "HA", "RS", "PO", "BS",
                                                                     "US", "UM", "PS", "KO"};

// Returns the code's 1-based position in kCodes, e.g. "HA" gives 2 and "KO" gives 9; an unknown or
// short code gives 0.
int WDTAOBJVERWDARSTELLUNG::codePosition(const QString &code)
{
    for (int i = 0; i < int(kCodes.size()); ++i)
        if (code == QLatin1String(kCodes[i]))
            return i + 1;
    return 0;
}

WDTAOBJVERWDARSTELLUNG_VO::WDTAOBJVERWDARSTELLUNG_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    UseLayout(ui);
}

WDTAOBJVERWDARSTELLUNG::WDTAOBJVERWDARSTELLUNG(Window *owner, int controlId)
    : WDTAOBJVERWDARSTELLUNG_VO(owner, controlId)
{
    // Each button's value is its code.
    const std::pair<QRadioButton *, QRadioButton *> buttons[] = {
        {ui.RDBSWFFUELL, ui.RDBFFFUELL},         {ui.RDBSWSCHRAFF, ui.RDBFSCHRAFF},
        {ui.RDBSWRS, ui.RDBFRS},                 {ui.RDBSWVPOLY, ui.RDBFVPOLY},
        {ui.RDBSWBREITSCHMAL, ui.RDBFBREITSCHMAL}, {ui.RDBSWUMGRENZUNG, ui.RDBFUMGRENZUNG},
        {ui.RDBSWNURUMGRENZUNG, ui.RDBFNURUMGRENZUNG}, {ui.RDBSWRSPOLY, ui.RDBFRSPOLY},
        {ui.RDBSWKEINE, ui.RDBFKEINE},
    };
    // The pairs follow kCodes order, so pair i gets code i in both groups.
    for (int i = 0; i < int(kCodes.size()); ++i) {
        ui.RBGSW->SetButtonValue(buttons[i].first, Value(QString::fromLatin1(kCodes[i])));
        ui.RBGFARBE->SetButtonValue(buttons[i].second, Value(QString::fromLatin1(kCodes[i])));
    }

    // Without a server, MODE reads as empty, so both codes are empty and both frames show the grey
    // slot-9 canvas.
    readMode(Server() ? Server()->FieldGet(Symbol("MODE")).toString() : QString());
    for (QWidget *w : {static_cast<QWidget *>(ui.FTDB), static_cast<QWidget *>(ui.FTRB),
                       static_cast<QWidget *>(ui.RDBSWKEINE), static_cast<QWidget *>(ui.RDBFKEINE)}) {
        w->hide();
        w->setEnabled(false);
    }
    qCDebug(representationLog) << "wdtaObjVerwDarstellung";
    // The pictures exist only from here until Destroy; SHOWBMP does nothing while drawings_ is
    // empty.
    drawings_ = makeDrawings();
    SHOWBMP(QStringLiteral("SW"), codePosition(swCode_));
    SHOWBMP(QStringLiteral("F"), codePosition(fCode_));
}

void WDTAOBJVERWDARSTELLUNG::readMode(const QString &mode)
{
    // MODE is read at fixed offsets: "HA_FL" gives HA and FL, and a shorter text gives shorter or
    // empty codes that match no position.
    mode_ = mode;
    swCode_ = mode.mid(0, 2);
    fCode_ = mode.mid(3, 2);
}

QString WDTAOBJVERWDARSTELLUNG::groupCode(const platform::gui::RadioButtonGroup *group) const
{
    // A group with no button pressed gives blanks, so MODE keeps its layout.
    const Value v = group->GetValue();
    return v.isNil() ? QStringLiteral("  ") : v.toString();
}

void WDTAOBJVERWDARSTELLUNG::FILLCONTROLS()
{
    platform::data::DataServer *server = Server();
    if (!server)
        return;
    readMode(server->FieldGet(Symbol("MODE")).toString());
    ui.RBGSW->SetValue(Value(swCode_));
    ui.RBGFARBE->SetValue(Value(fCode_));
    // A neutral box is checked only when its trimmed field is exactly "1".
    ui.CHKNEUTRAL_SW->setChecked(platform::AllTrim(server->FieldGet(Symbol("DARST_N_SW")).toString()) == u"1");
    ui.CHKNEUTRAL_F->setChecked(platform::AllTrim(server->FieldGet(Symbol("DARST_N_F")).toString()) == u"1");
    SHOWBMP(QStringLiteral("SW"), codePosition(swCode_));
    SHOWBMP(QStringLiteral("F"), codePosition(fCode_));
}

void WDTAOBJVERWDARSTELLUNG::CHKCONTROLS()
{
    if (STATE().NTOPO != 1) {
        DISABLECONTROLS();
        return;
    }
    // Everything open, the hidden controls too, but the neutral box of a
    // version that draws only the outline.
    const bool swOutline = groupCode(ui.RBGSW) == u"UM";
    const bool fOutline = groupCode(ui.RBGFARBE) == u"UM";
    for (QWidget *w : Controls())
        switchEnabled(w, !((w == ui.CHKNEUTRAL_SW && swOutline) || (w == ui.CHKNEUTRAL_F && fOutline)));
}

void WDTAOBJVERWDARSTELLUNG::ButtonClick(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWDARSTELLUNG_VO::ButtonClick(e);
    // While the state is busy, only the base handler runs; nothing is composed or written.
    if (STATE().BUSY)
        return;
    swCode_ = groupCode(ui.RBGSW);
    fCode_ = groupCode(ui.RBGFARBE);
    // Both groups are read on every click, so a group without a pressed button adds blanks: SW
    // "HA" with no F gives "HA_  ".
    mode_ = swCode_ + u'_' + fCode_;
    auto *button = qobject_cast<QAbstractButton *>(e.control);
    // Only the group whose button was pressed gets its picture, state flags and neutral box
    // updated; the code UM disables that box.
    if (button && ui.RBGSW->Buttons().contains(button)) {
        SHOWBMP(QStringLiteral("SW"), codePosition(swCode_));
        STATE().setCodeFlags(true, swCode_);
        switchEnabled(ui.CHKNEUTRAL_SW, swCode_ != u"UM");
    } else if (button && ui.RBGFARBE->Buttons().contains(button)) {
        SHOWBMP(QStringLiteral("F"), codePosition(fCode_));
        STATE().setCodeFlags(false, fCode_);
        switchEnabled(ui.CHKNEUTRAL_F, fCode_ != u"UM");
    } else if (e.name == Symbol("CHKNEUTRAL_SW")) {
        const bool checked = ui.CHKNEUTRAL_SW->isChecked();
        FieldPut(Symbol("DARST_N_SW"), QString::fromLatin1(checked ? "1" : "0"));
        STATE().LSWNEUTRAL = checked;
    } else if (e.name == Symbol("CHKNEUTRAL_F")) {
        const bool checked = ui.CHKNEUTRAL_F->isChecked();
        FieldPut(Symbol("DARST_N_F"), QString::fromLatin1(checked ? "1" : "0"));
        STATE().LFARBNEUTRAL = checked;
    }
    // MODE is written after every click that is not skipped, including a click on a neutral box.
    FieldPut(Symbol("MODE"), mode_);
}

void WDTAOBJVERWDARSTELLUNG::SHOWBMP(const QString &version, int position)
{
    QLabel *frame = version == u"SW" ? ui.BMPSW : ui.BMPF;
    const Drawings *drawings = drawings_.get();
    if (!drawings)
        return;
    // A position outside 1..9, such as 0 for an unknown code, falls back to slot 9, the grey
    // canvas.
    if (position < 1 || position > 9)
        position = 9;
    // A frame showing this picture already is left alone: setting a picture
    // repaints the page behind the frame, whose Expose draws again.
    int &shown = version == u"SW" ? shownSw_ : shownF_;
    // A frame resized since it was drawn holds a pixmap of the old size, so it is drawn again.
    if (shown == position && frame->pixmap().size() == frame->size())
        return;
    shown = position;
    QPixmap canvas(frame->size());
    const QPixmap &picture = (*drawings)[position - 1];
    if (picture.isNull()) {
        canvas.fill(kGrey);
    } else {
        // The picture is scaled with smoothing to fill the whole frame over black.
        canvas.fill(Qt::black);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(canvas.rect(), picture);
    }
    frame->setPixmap(canvas);
}

void WDTAOBJVERWDARSTELLUNG::Expose(const platform::gui::ExposeEvent &e)
{
    WDTAOBJVERWDARSTELLUNG_VO::Expose(e);
    // The codes last read or composed; SHOWBMP skips a frame showing its
    // picture already.
    if (drawings_) {
        SHOWBMP(QStringLiteral("SW"), codePosition(swCode_));
        SHOWBMP(QStringLiteral("F"), codePosition(fCode_));
    }
}

void WDTAOBJVERWDARSTELLUNG::Destroy()
{
    drawings_.reset();
    // -1 matches no position, so neither frame counts as drawn any longer.
    shownSw_ = shownF_ = -1;
    WDTAOBJVERWDARSTELLUNG_VO::Destroy();
}

void registerAreaRepresentationPage()
{
    // Built by class name with only the owner, so controlId takes its default.
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWDARSTELLUNG"), [](platform::gui::Window *owner) {
        return new WDTAOBJVERWDARSTELLUNG(owner);
    });
}

}  // namespace vandrel
