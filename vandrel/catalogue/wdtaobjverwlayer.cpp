/*
 * Implements the Layer page, and every handler reaches its layer set through the kLayerSets table,
 * looked up by control name, instead of through code written per set. The generated layer adds a
 * picture to the factor edits and handles a colour pick, writing the corrected number into the
 * set's hidden colour number field. The derived page sets up the controls once, then fills them
 * from the record without writing to it. It enables the sets from the window's state and writes or
 * checks each user change to a weight, a plot flag or a layer name.
 */
#include "vandrel/catalogue/wdtaobjverwlayer.h"

#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/autocadcolorole.h"

#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"

#include <QRegularExpressionValidator>
#include <cmath>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ControlEvent;

// The entries stand in the order G, S, F, N; kSetG to kSetN and the header's handlers index this
// table by that order. Each entry lists its strings in the order of the LayerSet members.
const std::array<LayerSet, 4> kLayerSets = {{
    {'G', "GRBGRENZEN", "TXTNAMEGRENZEN", "L_G_NAM", "TXTFARBEGRENZEN", "L_G_FAR", "OCXCOLORGRENZE",
     "TXTLINIEGRENZEN", "L_G_LTP", "PBSUCHELTPGRENZEN", "TXTLTFAKTOR", "LTSCALE", "TXTLTSTAERKE_G", "CMBL_G_LSTARK",
     "CHKPLOT_G", "L_G_LSTARK", "L_G_PLOT"},
    {'S', "GRBSW", "TXTNAMESW", "L_S_NAM", "TXTFARBESW", "L_S_FAR", "OCXCOLORSW", "TXTLINIESW", "L_S_LTP",
     "PBSUCHELTPSW", "TXTLTFAKTOR1", "LTSCALE_S", "TXTLTSTAERKE_S", "CMBL_S_LSTARK", "CHKPLOT_S", "L_S_LSTARK",
     "L_S_PLOT"},
    {'F', "GRBFARBE", "TXTNAMEFARBE", "L_F_NAM", "TXTFARBEFARBE", "L_F_FAR", "OCXCOLORFARBE", "TXTLINIEFARBE",
     "L_F_LTP", "PBSUCHELTPFARBE", "TXTLTFAKTOR2", "LTSCALE_F", "TXTLTSTAERKE_F", "CMBL_F_LSTARK", "CHKPLOT_F",
     "L_F_LSTARK", "L_F_PLOT"},
    {'N', "GRBNEUTRAL", "TXTNAMENEUTRAL", "L_N_NAM", "TXTFARBENEUTRAL", "L_N_FAR", "OCXCOLORNEUTRAL",
     "TXTLINIENEUTRAL", "L_N_LTP", "PBSUCHELTPNEUTRAL", "TXTLTFAKTOR3", "LTSCALE_N", "TXTLTSTAERKE_N",
     "CMBL_N_LSTARK", "CHKPLOT_N", "L_N_LSTARK", "L_N_PLOT"},
}};

namespace {

// Used both when a stored colour number is unusable and when the user picks by-layer or by-block.
constexpr int kDefaultColour = 7;
// Indices into kLayerSets, so they must follow the table's order.
constexpr int kSetG = 0, kSetS = 1, kSetF = 2, kSetN = 3;

// The order in which loading and checking visit the sets.
constexpr std::array<int, 4> kSwitchOrder = {kSetS, kSetF, kSetN, kSetG};

// Characters a layer name may not hold, checked in this order.
const QString &forbiddenCharacters()
{
    // forbiddenIn reports the first of these that the name holds, so the order decides the
    // warning: for "a b.c" it names the blank, not the dot.
    static const QString text = QStringLiteral(" äöüÄÖÜß<>|,;.:#'+*~`´^°!§$%&/()=²³{[]}\\@€") + u'"';
    return text;
}

// The first character of the name that must go: the listed ones in list
// order, then any that the catalogue's code page cannot hold (a surrogate
// pair counts as one character); empty when there is none.
QString forbiddenIn(const QString &name)
{
    // Listed characters win over code page failures, so a name holding both ";" and a character
    // outside the code page reports ";".
    for (QChar c : forbiddenCharacters())
        if (name.contains(c))
            return QString(c);
    const qsizetype bad = platform::firstNonCp1252(name);
    if (bad < 0)
        return {};
    // Both halves of a surrogate pair are returned so that EditChange removes the whole character
    // and leaves no lone half behind.
    if (name.at(bad).isHighSurrogate() && bad + 1 < name.size() && name.at(bad + 1).isLowSurrogate())
        return name.mid(bad, 2);
    return QString(name.at(bad));
}

// A stored colour number: a whole number 1 to 255, else the default.
int storedColour(const Value &stored)
{
    // Examples: " 12" gives 12, while blank, "0", "300" and "3.5" all give 7.
    const QString text = platform::AllTrim(stored.toString());
    if (text.isEmpty())
        return kDefaultColour;
    const double n = platform::Val(text);
    if (n < 1 || n > 255 || n != std::floor(n))
        return kDefaultColour;
    return int(n);
}

// Right-aligns the number in a field three wide: 7 gives "  7", 42 gives " 42" and 255 gives
// "255".
QString colourText(int n)
{
    return QStringLiteral("%1").arg(n, 3);
}

// The member pointer lets one lookup serve the weight lists, the plot boxes and the name edits; it
// returns nullptr when the control belongs to no set.
const LayerSet *setOf(Symbol control, const char *LayerSet::*member)
{
    for (const LayerSet &set : kLayerSets)
        if (control == Symbol(set.*member))
            return &set;
    return nullptr;
}

}  // namespace

// Built once, on the first call. The list holds 25 pairs: "Vorgabe" with -1, then each value v
// labelled v/100 and two-digit v%100, so 5 reads "0.05 mm" and 106 reads "1.06 mm".
const std::vector<std::pair<QString, Value>> &lineWeights()
{
    static const std::vector<std::pair<QString, Value>> list = [] {
        std::vector<std::pair<QString, Value>> out = {{QStringLiteral("Vorgabe"), Value(-1)}};
        for (int v : {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200,
                      211})
            out.emplace_back(QStringLiteral("%1.%2 mm").arg(v / 100).arg(v % 100, 2, 10, QChar(u'0')), Value(v));
        return out;
    }();
    return list;
}

// ---- WDTAOBJVERWLAYER_VO ---------------------------------------------------------

WDTAOBJVERWLAYER_VO::WDTAOBJVERWLAYER_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    // Builds the generated controls; the loop below finds the factor edits by name, so it must
    // come after this call.
    UseLayout(ui);
    // The factor's picture "9.99".
    static const QRegularExpression factor(QStringLiteral("\\d?(\\.\\d{0,2})?"));
    // The validator needs a full match, so "", "5", "5.", ".5" and "5.25" pass, while "12" and
    // "1.234" do not; it is parented to its edit and goes with it.
    for (const LayerSet &set : kLayerSets)
        if (auto *edit = Control<QLineEdit>(set.factor))
            edit->setValidator(new QRegularExpressionValidator(factor, edit));
}

const platform::gui::Handlers &WDTAOBJVERWLAYER_VO::handlers() const
{
    // Built once and chained to the base page's table, so the base page's handlers stay reachable
    // next to the four colour handlers.
    static const platform::gui::Handlers table(ObjVerwPage::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER_VO, OCXCOLORGRENZEONSELCHANGE),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER_VO, OCXCOLORSWONSELCHANGE),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER_VO, OCXCOLORFARBEONSELCHANGE),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER_VO, OCXCOLORNEUTRALONSELCHANGE),
                                               });
    return table;
}

// Only the by-layer and by-block numbers are refused; every other number comes back unchanged.
int WDTAOBJVERWLAYER_VO::CHKCOLORINDEX(int n)
{
    QString name;
    if (n == kColorByLayer)
        name = QStringLiteral("VonLayer");
    else if (n == kColorByBlock)
        name = QStringLiteral("VonBlock");
    else
        return n;
    platform::warningBox(QStringLiteral("Farbauswahl"),
                         name + QStringLiteral(" ist keine gültige Auswahl!\r\nIch setze den Farbwert statt dessen auf ") +
                             QString::number(kDefaultColour),
                         this);
    return kDefaultColour;
}

// A missing control ends the call quietly. The corrected number goes back into the control, so a
// refused pick shows 7, and the same number goes into the record as three-character text.
void WDTAOBJVERWLAYER_VO::colourChosen(const LayerSet &set)
{
    auto *control = Control<AUTOCADCOLOROLE>(set.colour);
    if (!control)
        return;
    const int n = CHKCOLORINDEX(control->GetSelColorIndex());
    control->SetSelColorIndex(n);
    FieldPut(Symbol(set.colourNumber), colourText(n));
}

// ---- WDTAOBJVERWLAYER ------------------------------------------------------------

WDTAOBJVERWLAYER::WDTAOBJVERWLAYER(Window *owner, int controlId) : WDTAOBJVERWLAYER_VO(owner, controlId)
{
    // Any version text containing "14" counts; for it, the weight and plot controls of all four
    // sets are hidden.
    const bool release14 = CACADVERSION().contains(QLatin1String("14"));
    for (const LayerSet &set : kLayerSets) {
        // The number fields are always hidden and disabled, because the colour control stands in
        // for them.
        if (QWidget *number = GetControl(Symbol(set.colourNumber))) {
            number->hide();
            number->setEnabled(false);
        }
        if (release14) {
            if (QWidget *weight = GetControl(Symbol(set.weight)))
                weight->hide();
            if (QWidget *plot = GetControl(Symbol(set.plot)))
                plot->hide();
        }
    }
    ui.CHKDUMMY->hide();
    ui.CHKDUMMY->setEnabled(false);
    // Meta colours are turned off in the control, and CHKCOLORINDEX still refuses by-layer and
    // by-block should the control report them.
    for (const LayerSet &set : kLayerSets) {
        if (auto *colour = Control<AUTOCADCOLOROLE>(set.colour)) {
            colour->CreateEmbedding(QString::fromLatin1(AUTOCADCOLOROLE::kProgId));
            colour->SetAllowMetaColor(false);
        }
        // Every set's weight list gets the same shared list.
        if (auto *weight = Control<platform::gui::ComboBox>(set.weight))
            weight->FillUsing(lineWeights());
    }
}

const platform::gui::Handlers &WDTAOBJVERWLAYER::handlers() const
{
    // Chained to the generated page's table, so the colour handlers keep working.
    static const platform::gui::Handlers table(WDTAOBJVERWLAYER_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, PBSUCHELTPGRENZEN),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, PBSUCHELTPSW),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, PBSUCHELTPFARBE),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, PBSUCHELTPNEUTRAL),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, ENABLEGRENZEN),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, DISABLEGRENZEN),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, ENABLESW),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, DISABLESW),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, ENABLEFARBE),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, DISABLEFARBE),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, ENABLENEUTRAL),
                                                   VANDREL_HANDLER(WDTAOBJVERWLAYER, DISABLENEUTRAL),
                                               });
    return table;
}

void WDTAOBJVERWLAYER::FILLCONTROLS()
{
    // A colour the control cannot show is shown as the default; the record
    // keeps it until the user picks one.
    for (const LayerSet &set : kLayerSets) {
        // The number is added to the control before it is selected. No FieldPut happens here, so a
        // stored "300" shows as 7 while the record keeps "300".
        if (auto *colour = Control<AUTOCADCOLOROLE>(set.colour)) {
            const int n = storedColour(FieldGet(Symbol(set.colourNumber)));
            colour->AddColorIndex(n);
            colour->SetSelColorIndex(n);
        }
    }
    // Weights and plot flags are filled in kSwitchOrder, S, F, N, G; colours are filled in table
    // order.
    for (int i : kSwitchOrder) {
        const LayerSet &set = kLayerSets[size_t(i)];
        if (auto *weight = Control<platform::gui::ComboBox>(set.weight))
            weight->SetValue(FieldGet(Symbol(set.weightField)));
    }
    for (int i : kSwitchOrder) {
        const LayerSet &set = kLayerSets[size_t(i)];
        // A box is checked only when the field equals 1; any other value, blank included, leaves
        // it unchecked.
        if (auto *plot = Control<QAbstractButton>(set.plot))
            plot->setChecked(platform::gui::sameValue(FieldGet(Symbol(set.plotField)), Value(1)));
    }
}

void WDTAOBJVERWLAYER::CHKCONTROLS()
{
    const ObjVerwState &s = STATE();
    // All false to begin with, so any set that a case does not turn on is disabled.
    std::array<bool, 4> on{};
    // NTOPO 0 or no entry disables the whole page. 1 enables G and, depending on the flags, S, F
    // and N. 2 enables N, plus F for line type 2. 3 enables only N. Any other value returns before
    // anything is switched.
    switch (s.NTOPO) {
    case 0:
    case ObjVerwState::kNoEntry:
        DISABLECONTROLS();
        return;
    case 1:
        on[kSetG] = true;
        on[kSetS] = !(s.LSWKO || s.LSWUM || s.LSWNEUTRAL);
        on[kSetF] = !(s.LFARBKO || s.LFARBUM || s.LFARBNEUTRAL);
        // N goes off only with LNOSYMBOL and either both LSWUM and LFARBUM set, or neither neutral
        // flag set. With LNOSYMBOL and only LSWNEUTRAL set, both clauses are false and N stays on.
        on[kSetN] = !(s.LNOSYMBOL && ((s.LSWUM && s.LFARBUM) || (!s.LSWNEUTRAL && !s.LFARBNEUTRAL)));
        break;
    case 2:
        // Only the double polyline has a colour set; every other line code
        // (the edge signature and unknown codes too) draws on the neutral set.
        on[kSetF] = s.LINIENTYP == 2;
        on[kSetN] = true;
        break;
    case 3:
        on[kSetN] = true;
        break;
    default:
        return;
    }
    for (int i : kSwitchOrder)
        switchSet(kLayerSets[size_t(i)], on[size_t(i)]);
}

void WDTAOBJVERWLAYER::switchSet(const LayerSet &set, bool enabled)
{
    // The frame's enabled state stands for the whole set: if it already matches, none of the
    // fourteen controls is touched, and without a frame nothing happens.
    QWidget *frame = GetControl(Symbol(set.frame));
    if (!frame || frame->isEnabled() == enabled)
        return;
    for (const char *name : {set.frame, set.nameLabel, set.name, set.colourLabel, set.colourNumber, set.colour,
                             set.lineTypeLabel, set.lineType, set.choice, set.factorLabel, set.factor, set.weightLabel,
                             set.weight, set.plot})
        switchControl(Symbol(name), enabled);
}

void WDTAOBJVERWLAYER::chooseLineType(const LayerSet &set)
{
    chooseLineTypeFor(Symbol(set.lineType));
}

// The base handler runs first. A pick in a weight list stores the value paired with its text in
// lineWeights, so "0.25 mm" stores 25 and "Vorgabe" stores -1.
void WDTAOBJVERWLAYER::ListBoxSelect(const ControlEvent &e)
{
    WDTAOBJVERWLAYER_VO::ListBoxSelect(e);
    if (const LayerSet *set = setOf(e.name, &LayerSet::weight))
        if (auto *weight = Control<platform::gui::ComboBox>(set->weight))
            FieldPut(Symbol(set->weightField), weight->CurrentValue());
}

void WDTAOBJVERWLAYER::ButtonClick(const ControlEvent &e)
{
    WDTAOBJVERWLAYER_VO::ButtonClick(e);
    // The plot field gets 1 when the box is checked and 0 otherwise.
    if (const LayerSet *set = setOf(e.name, &LayerSet::plot))
        if (auto *plot = Control<QAbstractButton>(set->plot))
            FieldPut(Symbol(set->plotField), Value(plot->isChecked() ? 1 : 0));
}

void WDTAOBJVERWLAYER::EditChange(const ControlEvent &e)
{
    auto *edit = e.ControlAs<QLineEdit>();
    // Only the four L_x_NAM edits are checked; every other edit goes straight to the base handler.
    if (!edit || !setOf(e.name, &LayerSet::name)) {
        WDTAOBJVERWLAYER_VO::EditChange(e);
        return;
    }
    // The check runs on the trimmed text, and the cleaned text replaces the edit's text, so
    // leading and trailing blanks vanish along with the forbidden character.
    const QString name = platform::AllTrim(edit->text());
    const QString c = forbiddenIn(name);
    if (c.isEmpty()) {
        WDTAOBJVERWLAYER_VO::EditChange(e);
        return;
    }
    // A rejected text never reaches the base handler. For "a.b;c" the first pass removes ";"
    // (listed before "."), giving "a.bc", and the next pass removes ".", giving "abc".
    platform::warningBox(QStringLiteral("Layername"),
                         QStringLiteral("Das Zeichen '") + c + QStringLiteral("' ist nicht zulässig!"), this);
    QString cleaned = name;
    // Removes every occurrence of the reported character, not only the first.
    cleaned.remove(c);
    edit->setFocus();
    // The new text raises the next edit change, which checks what is left.
    edit->setText(cleaned);
    edit->setCursorPosition(int(cleaned.size()));
}

void WDTAOBJVERWLAYER::Show(platform::gui::ShowState state)
{
    WDTAOBJVERWLAYER_VO::Show(state);
    // After the base Show, the caret goes into the G set's name.
    ui.L_G_NAM->setFocus();
}

void registerLayerPage()
{
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWLAYER"),
                                           [](platform::gui::Window *owner) { return new WDTAOBJVERWLAYER(owner); });
}

}  // namespace vandrel
