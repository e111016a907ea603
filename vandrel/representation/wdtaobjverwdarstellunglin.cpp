/*
 * Builds the line representation page. The layout class gives the radio buttons their mode values
 * and the offset edit its validator. The page class hides the colour half, keeps the mode in code_
 * and draws its picture into BMPSW. FILLCONTROLS reads mode, start block and side from the record.
 * CHKCONTROLS opens the black-and-white half only for line entries, then narrows it to the mode's
 * control set through TOGGLECONTROL. Each click writes MODE, LINIENTYP and RSFP1VSZ back, and a
 * mode click also sets LSWRS and notifies the sixth page. shown_ caches the drawn picture so
 * Expose redraws it only after a resize.
 */
#include "vandrel/representation/wdtaobjverwdarstellunglin.h"

#include "vandrel/catalogue/objverwpictures.h"
#include "vandrel/representation/representationlog.h"
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"

#include "platform/core/xbstring.h"
#include "platform/data/dataserver.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

const QString kSw = QStringLiteral("SW");

// The control's own switch, not the one it inherits from the page.
bool switchedOn(const QWidget *control)
{
    return !control->testAttribute(Qt::WA_Disabled);
}

// The side counts as right only for the number 1 or a string that trims to "1": " 1 " is right,
// while -1, 0, "0" and nil are not.
bool isRightSide(const Value &side)
{
    if (side.isNumeric())
        return side.toNumber() == 1;
    return side.isString() && platform::AllTrim(side.toString()) == u"1";
}

QList<QWidget *> widgets(std::initializer_list<QWidget *> list)
{
    return QList<QWidget *>(list);
}

}  // namespace

WDTAOBJVERWDARSTELLUNGLIN_VO::WDTAOBJVERWDARSTELLUNGLIN_VO(Window *owner, int controlId)
    : ObjVerwPage(owner, controlId)
{
    UseLayout(ui);
    struct Choice {
        platform::gui::RadioButtonGroup *group;
        QRadioButton *button;
        const char *code;
    };
    const Choice choices[] = {
        {ui.RBGSW, ui.RDBSWLINIE, "MARKI"},         {ui.RBGSW, ui.RDBSWDOPPELPOLY, "MARKI2"},
        {ui.RBGSW, ui.RDBSWPOLYBLOCK, "MARKI3"},    {ui.RBGSW, ui.RDBSWPOLYRS, "MARKI6"},
        {ui.RBGFARBE, ui.RDBFKEINE, "KO"},          {ui.RBGFARBE, ui.RDBFLINIE, "MARKI"},
        {ui.RBGFARBE, ui.RDBFDOPPELPOLY, "MARKI2"}, {ui.RBGFARBE, ui.RDBFPOLYBLOCK, "MARKI3"},
    };
    for (const Choice &c : choices)
        c.group->SetButtonValue(c.button, Value(QString::fromLatin1(c.code)));
    ui.RBGVERSATZ->SetButtonValue(ui.RDBVERSRECHTS, Value(QStringLiteral("1")));
    ui.RBGVERSATZ->SetButtonValue(ui.RDBVERSLINKS, Value(QStringLiteral("0")));
    // The offset's picture "999.99".
    static const QRegularExpression offset(QStringLiteral("-?\\d{0,3}(\\.\\d{0,2})?"));
    ui.RSFP1ABR->setValidator(new QRegularExpressionValidator(offset, ui.RSFP1ABR));
    const QPixmap arrow = BMPARROWDOWN();
    ui.PBNEHMEABLOCK->setIcon(arrow);
    ui.PBNEHMEABLOCK->setIconSize(arrow.size());
}

const std::array<const char *, 4> WDTAOBJVERWDARSTELLUNGLIN::kCodes = {"MARKI", "MARKI2", "MARKI3", "MARKI6"};

// Positions are 1-based in list order and the comparison is case-sensitive: "MARKI3" gives 3,
// while "marki3" and "KO" give 0.
int WDTAOBJVERWDARSTELLUNGLIN::codePosition(const QString &code)
{
    for (int i = 0; i < int(kCodes.size()); ++i)
        if (code == QLatin1String(kCodes[i]))
            return i + 1;
    return 0;
}

WDTAOBJVERWDARSTELLUNGLIN::WDTAOBJVERWDARSTELLUNGLIN(Window *owner, int controlId)
    : WDTAOBJVERWDARSTELLUNGLIN_VO(owner, controlId)
{
    // The colour half: one setting serves both versions.
    const QList<QWidget *> hidden = widgets({
        ui.FTRB, ui.FTDB, ui.RBGFARBE, ui.RDBFKEINE, ui.RDBFLINIE, ui.RDBFDOPPELPOLY, ui.RDBFPOLYBLOCK,
        ui.FTLINIEF, ui.BMPF, ui.FTFVERSATZ, ui.SLEFVERSATZ, ui.FTFBREITE, ui.SLEFBREITE, ui.FTFABLOCK,
        ui.SLEFABLOCK, ui.PBFABLOCK, ui.FTFEBLOCK, ui.SLEFEBLOCK, ui.PBFEBLOCK,
    });
    // CHKCONTROLS only ever switches the black-and-white half, so these colour controls stay
    // hidden and off.
    for (QWidget *w : hidden)
        w->hide();
    for (QWidget *w : hidden)
        w->setEnabled(false);
    qCDebug(representationLog) << "wdtaObjVerwDarstellungLin";

    code_ = Server() ? platform::RTrim(Server()->FieldGet(Symbol("MODE")).toString()) : QString();
    // The layout's "1" and "0" become the numbers 1 and -1. These are the values ButtonClick and
    // SHOWBMP compare against and that go to RSFP1VSZ.
    ui.RBGVERSATZ->SetButtonValue(ui.RDBVERSRECHTS, Value(1));
    ui.RBGVERSATZ->SetButtonValue(ui.RDBVERSLINKS, Value(-1));

    // Slot n - 1 holds picture n in kCodes order. Index 4 holds the left-hand double polyline,
    // which SHOWBMP uses as picture 5.
    pictures_ = std::make_unique<Pictures>();
    (*pictures_)[0] = BMPOVDARSTLINIE();
    (*pictures_)[1] = BMPOVDARSTDOPPPOLY();
    (*pictures_)[2] = BMPOVDARSTPOLYBLOCK();
    (*pictures_)[3] = BMPOVDARSTLINIEBLOCK();
    (*pictures_)[4] = BMPOVDARSTDOPPPOLYLI();
    SHOWBMP(kSw, code_, recordSide());
}

const platform::gui::Handlers &WDTAOBJVERWDARSTELLUNGLIN::handlers() const
{
    static const platform::gui::Handlers table(WDTAOBJVERWDARSTELLUNGLIN_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTELLUNGLIN, PBSWABLOCK),
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTELLUNGLIN, PBSWEBLOCK),
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTELLUNGLIN, PBNEHMEABLOCK),
                                               });
    return table;
}

Value WDTAOBJVERWDARSTELLUNGLIN::recordSide() const
{
    return Server() ? Server()->FieldGet(Symbol("RSFP1VSZ")) : Value();
}

QList<QWidget *> WDTAOBJVERWDARSTELLUNGLIN::sideControls() const
{
    return widgets({ui.RBGVERSATZ, ui.RDBVERSRECHTS, ui.RDBVERSLINKS, ui.FTSWVERSATZ, ui.RSFP1ABR, ui.FTSWBREITE,
                    ui.RSFP1BREIT});
}

QList<QWidget *> WDTAOBJVERWDARSTELLUNGLIN::blockControls() const
{
    return widgets({ui.GRBAEBLOCK, ui.FTSWABLOCK, ui.SLESWABLOCK, ui.PBSWABLOCK, ui.FTSWEBLOCK, ui.SYMB2,
                    ui.PBSWEBLOCK, ui.PBNEHMEABLOCK});
}

QList<QWidget *> WDTAOBJVERWDARSTELLUNGLIN::blackAndWhiteHalf() const
{
    return widgets({ui.RBGSW, ui.RDBSWLINIE, ui.RDBSWDOPPELPOLY, ui.RDBSWPOLYBLOCK, ui.RDBSWPOLYRS, ui.BMPSW}) +
           sideControls() + blockControls();
}

void WDTAOBJVERWDARSTELLUNGLIN::FILLCONTROLS()
{
    platform::data::DataServer *server = Server();
    if (!server)
        return;
    code_ = platform::RTrim(server->FieldGet(Symbol("MODE")).toString());
    // Area and point codes show as the plain polyline; the record keeps its
    // code until a mode is clicked.
    if (!code_.contains(QLatin1String("MARK")))
        code_ = QStringLiteral("MARKI");
    if (server->FieldGet(Symbol("FLAECHE")).toNumber() == 2)
        ui.SLESWABLOCK->setText(platform::RTrim(server->FieldGet(Symbol("SYMB")).toString()));
    else
        ui.SLESWABLOCK->clear();
    ui.RBGSW->SetValue(Value(code_));
    // Only the double polyline needs the record's side; for other modes a nil side is passed.
    SHOWBMP(kSw, code_, code_ == u"MARKI2" ? recordSide() : Value());
    const int position = codePosition(code_);
    // For a line entry, position 0 gives index -1, which TOGGLECONTROL ignores, so the controls
    // stay as they were.
    if (STATE().NTOPO == 2) {
        TOGGLECONTROL(kSw, position - 1);
        STATE().LINIENTYP = position;
    }
    ui.RBGVERSATZ->SetValue(recordSide());
}

void WDTAOBJVERWDARSTELLUNGLIN::CHKCONTROLS()
{
    const int ntopo = STATE().NTOPO;
    if (ntopo == ObjVerwState::kNoEntry) {
        DISABLECONTROLS();
        return;
    }
    // Non-line entries close the whole black-and-white half. The RBGSW test keeps each check from
    // switching it again.
    if (ntopo != 2) {
        if (switchedOn(ui.RBGSW))
            for (QWidget *w : blackAndWhiteHalf())
                switchEnabled(w, false);
        return;
    }
    if (!switchedOn(ui.RBGSW))
        for (QWidget *w : blackAndWhiteHalf())
            switchEnabled(w, true);
    // Re-applied on every check, so the control set follows the mode even
    // when something else opened a control.
    if (!code_.isEmpty()) {
        const int position = codePosition(code_);
        // Position 0 falls back to index 0, which closes both sets. For example, "MARKI3" gives
        // position 3 and index 2, which opens the block controls.
        TOGGLECONTROL(kSw, position > 0 ? position - 1 : 0);
    }
}

void WDTAOBJVERWDARSTELLUNGLIN::TOGGLECONTROL(const QString &version, int index)
{
    if (version != kSw)
        return;
    bool side = false, blocks = false;
    // Index 0 and 3 close both sets, 1 opens only the side set and 2 only the block set. Both sets
    // are switched each time, so only the mode's set stays open.
    switch (index) {
    case 0:
    case 3: break;
    case 1: side = true; break;
    case 2: blocks = true; break;
    default: return;
    }
    for (QWidget *w : sideControls())
        switchEnabled(w, side);
    for (QWidget *w : blockControls())
        switchEnabled(w, blocks);
}

void WDTAOBJVERWDARSTELLUNGLIN::SHOWBMP(const QString &version, const QString &code, const Value &side)
{
    if (version != kSw || !pictures_)
        return;
    int picture = codePosition(code);
    // Picture 5, the left-hand double polyline, replaces picture 2 whenever the side is not right,
    // including when there is no side.
    if (picture == 2 && !isRightSide(side))
        picture = 5;
    // A frame showing this picture already is left alone: setting a picture
    // repaints the page behind the frame, whose Expose draws again.
    QLabel *frame = ui.BMPSW;
    if (picture == shown_ && (picture == 0 || frame->pixmap().size() == frame->size()))
        return;
    shown_ = picture;
    if (picture == 0) {
        frame->clear();
        return;
    }
    // The picture is stretched over the whole frame without keeping its aspect ratio. The black
    // fill shows only through its transparent parts.
    QPixmap canvas(frame->size());
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(canvas.rect(), (*pictures_)[size_t(picture - 1)]);
    p.end();
    frame->setPixmap(canvas);
}

void WDTAOBJVERWDARSTELLUNGLIN::ButtonClick(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWDARSTELLUNGLIN_VO::ButtonClick(e);
    struct Mode {
        QRadioButton *button;
        int controlSet;
        bool edgeSignature;
    };
    const Mode modes[] = {
        {ui.RDBSWLINIE, 0, false},
        {ui.RDBSWDOPPELPOLY, 1, false},
        {ui.RDBSWPOLYBLOCK, 2, false},
        {ui.RDBSWPOLYRS, 0, true},
    };
    for (const Mode &m : modes) {
        if (e.control != m.button)
            continue;
        const QString code = ui.RBGSW->ButtonValue(m.button).toString();
        TOGGLECONTROL(kSw, m.controlSet);
        if (code == u"MARKI2") {
            // Right-hand unless the side group holds left, also with no side.
            const Value side = ui.RBGVERSATZ->GetValue();
            // For example, side -1 gives the left picture 5, while 1 or nil give picture 2.
            SHOWBMP(kSw, code, Value(side.isNumeric() && side.toNumber() == -1 ? -1 : 1));
        } else {
            SHOWBMP(kSw, code);
        }
        // The flag first, so that the edge signature page rechecks with it.
        STATE().LSWRS = m.edgeSignature;
        const QList<ObjVerwPage *> pages = ATABS();
        // The guard skips the notice when fewer than six tabs exist or the sixth slot is empty.
        if (pages.size() >= 6 && pages[5])
            pages[5]->Notify(kNotifyStateChanged);
    }
    // The side buttons belong to the double polyline's control set, which TOGGLECONTROL opens only
    // for index 1. So their click redraws the MARKI2 picture for that side.
    if (e.control == ui.RDBVERSRECHTS)
        SHOWBMP(kSw, QStringLiteral("MARKI2"), Value(1));
    else if (e.control == ui.RDBVERSLINKS)
        SHOWBMP(kSw, QStringLiteral("MARKI2"), Value(-1));

    // Any click, not only on a mode, writes MODE, LINIENTYP and RSFP1VSZ from the groups. With no
    // mode chosen, MODE becomes empty and LINIENTYP 0.
    const Value mode = ui.RBGSW->GetValue();
    code_ = mode.isNil() ? QString() : mode.toString();
    FieldPut(Symbol("MODE"), code_);
    STATE().LINIENTYP = codePosition(code_);
    FieldPut(Symbol("RSFP1VSZ"), ui.RBGVERSATZ->GetValue());
}

void WDTAOBJVERWDARSTELLUNGLIN::EditChange(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWDARSTELLUNGLIN_VO::EditChange(e);
    // Typed freely: written as it stands, blanks included.
    if (e.control == ui.SLESWABLOCK)
        FieldPut(Symbol("SYMB"), ui.SLESWABLOCK->text());
}

void WDTAOBJVERWDARSTELLUNGLIN::PBNEHMEABLOCK()
{
    const QString block = ui.SLESWABLOCK->text();
    {
        FillGuard quiet(*this);
        ui.SYMB2->setText(block);
    }
    FieldPut(Symbol("SYMB2"), block);
}

void WDTAOBJVERWDARSTELLUNGLIN::PBSWABLOCK()
{
    chooseBlock(ui.SLESWABLOCK, "SYMB");
}

void WDTAOBJVERWDARSTELLUNGLIN::PBSWEBLOCK()
{
    chooseBlock(ui.SYMB2, "SYMB2");
}

void WDTAOBJVERWDARSTELLUNGLIN::chooseBlock(QLineEdit *edit, const char *field)
{
    const QString name = DWGSEARCH(this, SUPPORTPATH());
    // Cancelled, or a name of blanks: nothing changes.
    if (platform::AllTrim(name).isEmpty())
        return;
    {
        // The name is stored untrimmed. The edit is set under FillGuard and the field is written
        // by the FieldPut below.
        FillGuard quiet(*this);
        edit->setText(name);
    }
    FieldPut(Symbol(field), name);
}

void WDTAOBJVERWDARSTELLUNGLIN::Expose(const platform::gui::ExposeEvent &e)
{
    WDTAOBJVERWDARSTELLUNGLIN_VO::Expose(e);
    // The frame keeps its picture; only one lost with a resize is drawn again.
    if (pictures_ && shown_ > 0 && ui.BMPSW->pixmap().size() != ui.BMPSW->size()) {
        // shown_ is reset so that SHOWBMP's same-picture test cannot skip. The picture is turned
        // back into a code and side: picture 5 becomes "MARKI2" with -1, which SHOWBMP maps to 5
        // again, and picture 3 becomes "MARKI3".
        const int picture = shown_;
        shown_ = -1;
        SHOWBMP(kSw, QString::fromLatin1(kCodes[size_t(picture == 5 ? 1 : picture - 1)]),
                Value(picture == 5 ? -1 : 1));
    }
}

void WDTAOBJVERWDARSTELLUNGLIN::Destroy()
{
    // Once the pictures are gone, SHOWBMP and Expose draw nothing more, and shown_ -1 marks no
    // cached picture.
    pictures_.reset();
    shown_ = -1;
    WDTAOBJVERWDARSTELLUNGLIN_VO::Destroy();
}

void registerLineRepresentationPage()
{
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWDARSTELLUNGLIN"), [](platform::gui::Window *owner) {
        return new WDTAOBJVERWDARSTELLUNGLIN(owner);
    });
}

}  // namespace vandrel
