// The page "Layer": which sets the window's state enables, colours, line
// weights and plot flags as stored and as the user picks them, the layer
// name check, the line type choice, and the host's release 14.

#include "pagefixture.h"

#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/autocadcolorole.h"
#include "vandrel/catalogue/wdtaobjverwlayer.h"
#include "vexaclas/wdlgauswahl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>

using namespace pagetest;
using vandrel::AUTOCADCOLOROLE;
using vandrel::kLayerSets;
using vandrel::LayerSet;
using vandrel::WDTAOBJVERWLAYER;

namespace {

// Each test opens the catalogue in SetUp and builds the layer page with makePage.
class LayerPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        openCatalogue();
    }
    void TearDown() override
    {
        // acadState is global and the release-14 test sets its version, so it is cleared after
        // each test.
        vandrel::acadState().version.clear();
        PageTest::TearDown();
    }
    WDTAOBJVERWLAYER *makePage()
    {
        // Adds the page at tab 10 and keeps it for control(); a later call replaces the pointer.
        page = addPage<WDTAOBJVERWLAYER>(10);
        return page;
    }
    const LayerSet &set(char letter) const
    {
        // Finds a set by its letter; an unknown letter falls back to the first set instead of
        // failing.
        for (const LayerSet &s : kLayerSets)
            if (s.letter == letter)
                return s;
        return kLayerSets[0];
    }
    template <class T>
    T *control(const char *name) const
    {
        return page->Control<T>(name);
    }
    // The letters of the enabled sets, in the order G S F N.
    QString enabledSets() const
    {
        // A set counts as enabled when its frame is; the letters come in the order of kLayerSets.
        QString out;
        for (const LayerSet &s : kLayerSets)
            if (control<QWidget>(s.frame)->isEnabled())
                out += QChar::fromLatin1(s.letter);
        return out;
    }
    // The inner list of a colour control; the user picks an entry in it.
    QComboBox *colourList(const LayerSet &s) const { return control<AUTOCADCOLOROLE>(s.colour)->findChild<QComboBox *>(); }
    void pickColour(const LayerSet &s, int n)
    {
        // Turns the colour number into its position in the inner list, and a number that is not
        // listed fails the ASSERT.
        auto *colour = control<AUTOCADCOLOROLE>(s.colour);
        QComboBox *list = colourList(s);
        const int position = colour->GetComboIndex(n);
        ASSERT_GE(position, 0) << n;
        list->setCurrentIndex(position);
        // setCurrentIndex does not emit activated, which Qt sends only for user picks, so the
        // signal is emitted by hand to run the page's handler.
        emit list->activated(position);
    }
    void pickWeight(const LayerSet &s, const QString &text)
    {
        auto *list = control<QComboBox>(s.weight);
        // Same as pickColour, but looks the entry up by its text.
        const int position = list->findText(text);
        ASSERT_GE(position, 0) << text.toStdString();
        list->setCurrentIndex(position);
        emit list->activated(position);
    }
    long leaf(std::initializer_list<std::pair<const char *, Value>> values)
    {
        // Adds an area record (code 01110, FLAECHE 1, MODE FL_FL), overwrites it with the given
        // values, commits, and clears writes. Later checks then see only what the page writes.
        const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "FL_FL"}});
        for (const auto &[name, value] : values)
            server.FieldPut(Symbol(name), value);
        server.Commit();
        server.writes.clear();
        return record;
    }

    WDTAOBJVERWLAYER *page = nullptr;
};

}  // namespace

TEST_F(LayerPageTest, StateDecidesWhichSetsAreEnabled)
{
    makePage();
    struct Case {
        const char *what;
        int ntopo;
        int linientyp;
        bool swKO, swUM, swNeutral, fKO, fUM, fNeutral, noSymbol;
        const char *sets;
    };
    // Run in this order on one page, so that a line follows an area whose
    // sets S and F were enabled.
    const Case cases[] = {
        {"no entry", 99, 1, false, false, false, false, false, false, false, ""},
        {"area, every code", 1, 1, false, false, false, false, false, false, false, "GSFN"},
        {"outline only S, symbol", 1, 1, false, true, false, false, false, false, false, "GFN"},
        {"outline only S, no symbol, no neutral", 1, 1, false, true, false, false, false, false, true, "GF"},
        {"outline only S, no symbol, neutral F", 1, 1, false, true, false, false, false, true, true, "GN"},
        {"outline only both, no symbol", 1, 1, false, true, false, false, true, false, true, "G"},
        {"outline only both, symbol", 1, 1, false, true, false, false, true, false, false, "GN"},
        {"outline both, no symbol, neutral S", 1, 1, false, true, true, false, true, false, true, "G"},
        {"KO both, symbol", 1, 1, true, false, false, true, false, false, false, "GN"},
        {"neutral S, no symbol", 1, 1, false, false, true, false, false, false, true, "GFN"},
        {"double polyline", 2, 2, false, false, false, false, false, false, false, "FN"},
        {"area again", 1, 1, false, false, false, false, false, false, false, "GSFN"},
        {"line, edge signature", 2, 4, false, false, false, false, false, false, false, "N"},
        {"area again", 1, 1, false, false, false, false, false, false, false, "GSFN"},
        {"line, unknown code", 2, 0, false, false, false, false, false, false, false, "N"},
        {"double polyline", 2, 2, false, false, false, false, false, false, false, "FN"},
        {"plain line", 2, 1, false, false, false, false, false, false, false, "N"},
        {"line with blocks", 2, 3, false, false, false, false, false, false, false, "N"},
        {"point", 3, 1, false, false, false, false, false, false, true, "N"},
        {"no kind yet", 0, 1, false, false, false, false, false, false, false, ""},
    };
    // The cases share one page, so each starts from the previous case's enables.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The window state is set directly, and kNotifyRecheck makes the page recompute from it.
        vandrel::ObjVerwState &s = host->state;
        s.NTOPO = c.ntopo;
        s.LINIENTYP = c.linientyp;
        s.LSWKO = c.swKO;
        s.LSWUM = c.swUM;
        s.LSWNEUTRAL = c.swNeutral;
        s.LFARBKO = c.fKO;
        s.LFARBUM = c.fUM;
        s.LFARBNEUTRAL = c.fNeutral;
        s.LNOSYMBOL = c.noSymbol;
        page->Notify(vandrel::kNotifyRecheck);
        EXPECT_EQ(enabledSets(), QString::fromLatin1(c.sets));
        // True exactly when no set is enabled, as in "no entry" (NTOPO 99) and "no kind yet"
        // (NTOPO 0).
        EXPECT_EQ(page->ALLCONTROLSDISABLED(), QString::fromLatin1(c.sets).isEmpty());
        // The frame stands for all fourteen controls of its set.
        for (const LayerSet &ls : kLayerSets) {
            const bool on = control<QWidget>(ls.frame)->isEnabled();
            // Thirteen controls per set; together with the frame that makes fourteen.
            for (const char *name : {ls.nameLabel, ls.name, ls.colourLabel, ls.colourNumber, ls.colour,
                                     ls.lineTypeLabel, ls.lineType, ls.choice, ls.factorLabel, ls.factor,
                                     ls.weightLabel, ls.weight, ls.plot})
                EXPECT_EQ(control<QWidget>(name)->isEnabled(), on) << name;
        }
        EXPECT_FALSE(page->ui.CHKDUMMY->isEnabled());
    }
}

TEST_F(LayerPageTest, TheRecordsCodesReachTheSetsThroughTheWindowState)
{
    makePage();
    // Outline only in black-and-white, fill in colour, no symbol.
    const long record = leaf({{"MODE", "UM_FL"}, {"MITSYMB", "0"}});
    showEntry(record, *page);
    EXPECT_EQ(enabledSets(), QStringLiteral("GF"));
    // The neutral set of the colour version brings N back.
    server.FieldPut(Symbol("DARST_N_F"), "1");
    showEntry(record, *page);
    EXPECT_EQ(enabledSets(), QStringLiteral("GN"));
    // The only write is the test's own FieldPut, so showing the entry writes nothing.
    EXPECT_TRUE(server.writes == QStringList{"DARST_N_F"});
}

TEST_F(LayerPageTest, ColoursShowAsStoredOrSevenAndAreStoredInThreeCharacters)
{
    makePage();
    // Every colour control is embedded and refuses meta colours, and its number edit stays hidden.
    for (const LayerSet &s : kLayerSets) {
        auto *colour = control<AUTOCADCOLOROLE>(s.colour);
        EXPECT_TRUE(colour->IsEmbedded());
        EXPECT_EQ(colour->ProgId(), QString::fromLatin1(AUTOCADCOLOROLE::kProgId));
        EXPECT_FALSE(colour->AllowMetaColor());
        EXPECT_TRUE(control<QWidget>(s.colourNumber)->isHidden());
    }
    struct Case {
        const char *stored;
        int shown;
    };
    // Values from 1 to 255, with or without leading blanks, show as stored. Empty, non-numeric, 0,
    // above 255, negative or fractional values all show 7.
    const Case cases[] = {{"  7", 7}, {" 12", 12}, {"255", 255}, {"1", 1},   {"", 7},     {"abc", 7},
                          {"  0", 7}, {"256", 7},  {"999", 7},   {"-3", 7}, {"1.5", 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const long record =
            leaf({{"L_G_FAR", c.stored}, {"L_S_FAR", c.stored}, {"L_F_FAR", c.stored}, {"L_N_FAR", c.stored}});
        showEntry(record, *page);
        for (const LayerSet &s : kLayerSets)
            EXPECT_EQ(control<AUTOCADCOLOROLE>(s.colour)->GetSelColorIndex(), c.shown) << s.letter;
        // Until the user picks a colour the record keeps what it holds.
        EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
        // Showing never rewrites the field: "abc" stays "abc" even though 7 is shown.
        EXPECT_EQ(field("L_S_FAR").trimmed(), QString::fromLatin1(c.stored).trimmed());
    }
    // The user picks colours: the number right-aligned in three characters.
    const struct {
        char set;
        int colour;
        const char *stored;
    } picks[] = {{'S', 12, " 12"}, {'G', 1, "  1"}, {'F', 7, "  7"}, {'N', 200, "200"}};
    for (const auto &p : picks) {
        SCOPED_TRACE(p.set);
        server.writes.clear();
        // The colour is added first, so GetComboIndex finds it. The pick stores it right-aligned
        // in three characters, e.g. 1 as "  1" and 200 as "200", with exactly one write to the
        // set's colour field.
        control<AUTOCADCOLOROLE>(set(p.set).colour)->AddColorIndex(p.colour);
        pickColour(set(p.set), p.colour);
        EXPECT_EQ(field(set(p.set).colourNumber), QString::fromLatin1(p.stored));
        EXPECT_EQ(server.writes, QStringList{QString::fromLatin1(set(p.set).colourNumber)});
    }
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(LayerPageTest, ByLayerAndByBlockAreRefusedAndBecomeSeven)
{
    makePage();
    showEntry(leaf({{"L_F_FAR", " 12"}}), *page);
    const LayerSet &f = set('F');
    auto *colour = control<AUTOCADCOLOROLE>(f.colour);
    // The page's controls never offer them; a control that does is refused.
    colour->SetAllowMetaColor(true);
    for (const auto &[meta, name] : {std::pair{vandrel::kColorByLayer, "VonLayer"}, {vandrel::kColorByBlock, "VonBlock"}}) {
        SCOPED_TRACE(name);
        messages.clear();
        // The field is reset to " 12" each round, so the fallback to "  7" is a visible change.
        server.FieldPut(Symbol(f.colourNumber), " 12");
        pickColour(f, meta);
        ASSERT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::Warning);
        EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Farbauswahl"));
        EXPECT_EQ(messages.entries()[0].text,
                  QString::fromLatin1(name) +
                      QStringLiteral(" ist keine gültige Auswahl!\r\nIch setze den Farbwert statt dessen auf 7"));
        EXPECT_EQ(colour->GetSelColorIndex(), 7);
        EXPECT_EQ(field(f.colourNumber), QStringLiteral("  7"));
    }
    // CHKCOLORINDEX returns an ordinary colour number such as 42 unchanged.
    EXPECT_EQ(page->CHKCOLORINDEX(42), 42);
}

TEST_F(LayerPageTest, LineWeightsAndPlotFlags)
{
    makePage();
    // 25 entries, with "Vorgabe" first and then the weights in millimetres.
    const QStringList texts = {"Vorgabe", "0.00 mm", "0.05 mm", "0.09 mm", "0.13 mm", "0.15 mm", "0.18 mm",
                               "0.20 mm", "0.25 mm", "0.30 mm", "0.35 mm", "0.40 mm", "0.50 mm", "0.53 mm",
                               "0.60 mm", "0.70 mm", "0.80 mm", "0.90 mm", "1.00 mm", "1.06 mm", "1.20 mm",
                               "1.40 mm", "1.58 mm", "2.00 mm", "2.11 mm"};
    for (const LayerSet &s : kLayerSets) {
        auto *list = control<platform::gui::ComboBox>(s.weight);
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->isEditable());
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        EXPECT_EQ(shown, texts);
    }
    EXPECT_EQ(control<QWidget>(set('N').weight)->toolTip(), QStringLiteral("Linienstärke auf neutralem Layer"));

    // As stored: a value not in the list selects nothing; a plot box is
    // checked only for 1.
    const long record = leaf({{"L_G_LSTARK", 50},
                              {"L_S_LSTARK", -1},
                              {"L_F_LSTARK", 33},
                              {"L_N_LSTARK", 211},
                              {"L_G_PLOT", 1},
                              {"L_S_PLOT", 0},
                              {"L_F_PLOT", 2}});
    // Stored hundredths of a millimetre: 50 shows "0.50 mm", -1 "Vorgabe", 211 "2.11 mm", and 33
    // matches nothing (index -1). A plot box is checked only for 1, so 2 and an unset value stay
    // unchecked.
    showEntry(record, *page);
    EXPECT_EQ(control<QComboBox>(set('G').weight)->currentText(), QStringLiteral("0.50 mm"));
    EXPECT_EQ(control<QComboBox>(set('S').weight)->currentText(), QStringLiteral("Vorgabe"));
    EXPECT_EQ(control<QComboBox>(set('F').weight)->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(set('N').weight)->currentText(), QStringLiteral("2.11 mm"));
    EXPECT_TRUE(control<QCheckBox>(set('G').plot)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(set('S').plot)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(set('F').plot)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(set('N').plot)->isChecked());
    EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();

    // The user's choices.
    pickWeight(set('F'), QStringLiteral("Vorgabe"));
    // Picks store hundredths: "Vorgabe" becomes -1, "2.11 mm" 211 and "0.09 mm" 9. Plot clicks
    // toggle between 0 and 1, and the writes follow the order of the actions.
    EXPECT_EQ(server.FieldGet(Symbol("L_F_LSTARK")).toNumber(), -1);
    pickWeight(set('S'), QStringLiteral("2.11 mm"));
    EXPECT_EQ(server.FieldGet(Symbol("L_S_LSTARK")).toNumber(), 211);
    pickWeight(set('G'), QStringLiteral("0.09 mm"));
    EXPECT_EQ(server.FieldGet(Symbol("L_G_LSTARK")).toNumber(), 9);
    control<QCheckBox>(set('S').plot)->click();
    EXPECT_EQ(server.FieldGet(Symbol("L_S_PLOT")).toNumber(), 1);
    control<QCheckBox>(set('G').plot)->click();
    EXPECT_EQ(server.FieldGet(Symbol("L_G_PLOT")).toNumber(), 0);
    EXPECT_EQ(server.writes, (QStringList{"L_F_LSTARK", "L_S_LSTARK", "L_G_LSTARK", "L_S_PLOT", "L_G_PLOT"}));
}

TEST_F(LayerPageTest, ForbiddenCharactersLeaveTheLayerNameOneByOne)
{
    makePage();
    showEntry(leaf({{"L_S_NAM", "bs-"}}), *page);
    struct Case {
        QString typed;
        QStringList warned;
        QString name;
    };
    // One warning per forbidden character, in the order of the forbidden list, not of the name.
    // Names without warnings keep trailing blanks ("bs-wa "), but a cleaned name is trimmed ("a,b
    // " becomes "ab").
    const Case cases[] = {
        {"bs-wa", {}, "bs-wa"},
        {"bs wa", {" "}, "bswa"},
        {"bs-wa ", {}, "bs-wa "},  // the name is trimmed for the check only
        {"a.b c", {" ", "."}, "abc"},  // in the order of the list, not of the name
        {"a,b ", {","}, "ab"},          // the cleaned name is the trimmed one
        {"Grün€", {"ü", "€"}, "Grn"},
        {"a\"b\\c", {"\\", "\""}, "abc"},  // the double quote comes last
        {"Łódź", {"Ł", "ź"}, "ód"},        // not in the catalogue's code page
        {"x\U0001F600y", {"\U0001F600"}, "xy"},
    };
    auto *edit = control<QLineEdit>(set('S').name);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.clear();
        edit->setText(c.typed);
        QStringList warned;
        for (const auto &e : messages.entries()) {
            EXPECT_EQ(e.caption, QStringLiteral("Layername"));
            // Takes the text between the first and last apostrophe, so a warned double quote or
            // backslash comes through intact.
            warned << e.text.section(u'\'', 1, -2);
            EXPECT_EQ(e.text, QStringLiteral("Das Zeichen '") + warned.last() + QStringLiteral("' ist nicht zulässig!"));
        }
        EXPECT_EQ(warned, c.warned);
        EXPECT_EQ(edit->text(), c.name);
        // After cleaning, the caret sits at the end of the name.
        EXPECT_EQ(edit->cursorPosition(), c.name.size());
        EXPECT_EQ(field("L_S_NAM").trimmed(), c.name.trimmed());
    }
    // Other edits are not checked.
    messages.clear();
    // Blanks in the line type raise no warning and are stored as typed.
    control<QLineEdit>(set('S').lineType)->setText(QStringLiteral("a b"));
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(field("L_S_LTP"), QStringLiteral("a b"));
}

TEST_F(LayerPageTest, LineTypeChoiceTakesChoicesLongerThanOneCharacter)
{
    makePage();
    // "X" and " " are one character long, so picking "X" must leave the stored type unchanged.
    host->lineTypes = {"continuous", "DASHED", "X", " "};
    showEntry(leaf({{"L_F_LTP", "continuous"}}), *page);
    const LayerSet &f = set('F');
    struct Case {
        const char *choose;  // nullptr: cancel
        const char *stored;
    };
    const Case cases[] = {{"DASHED", "DASHED"}, {"X", "DASHED"}, {nullptr, "DASHED"}, {"continuous", "continuous"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choose ? c.choose : "cancel");
        QString title;
        // The answer is queued before the click that opens the choice, and title receives its
        // caption.
        answerChoice(c.choose, title);
        control<QPushButton>(f.choice)->click();
        EXPECT_EQ(title, QStringLiteral("Linientyp wählen..."));
        EXPECT_EQ(field(f.lineType), QString::fromLatin1(c.stored));
        EXPECT_EQ(control<QLineEdit>(f.lineType)->text(), QString::fromLatin1(c.stored));
    }
}

TEST_F(LayerPageTest, Release14HidesLineWeightsAndPlotBoxes)
{
    // A version containing "14" hides weights and plot boxes; "15.0s (LMS Tech)" and the empty
    // version leave them shown. A new page is built each round after the version is set.
    for (const char *version : {"14.0", "15.0s (LMS Tech)", ""}) {
        SCOPED_TRACE(version);
        vandrel::acadState().version = QString::fromLatin1(version);
        makePage();
        const bool hidden = QString::fromLatin1(version).contains(QLatin1String("14"));
        const long record = leaf({{"L_G_LSTARK", 50}, {"L_G_PLOT", 1}});
        showEntry(record, *page);
        // NTOPO 1 enables the sets before the hiding is checked.
        host->state.NTOPO = 1;
        page->Notify(vandrel::kNotifyRecheck);
        for (const LayerSet &s : kLayerSets) {
            EXPECT_EQ(control<QWidget>(s.weight)->isHidden(), hidden) << s.letter;
            EXPECT_EQ(control<QWidget>(s.plot)->isHidden(), hidden) << s.letter;
            EXPECT_FALSE(control<QWidget>(s.weightLabel)->isHidden());
            EXPECT_TRUE(control<QWidget>(s.colourNumber)->isHidden());
        }
        EXPECT_TRUE(page->ui.CHKDUMMY->isHidden());
        EXPECT_FALSE(page->ui.CHKDUMMY->isEnabled());
        // Hiding writes nothing: the stored weight stays 50.
        EXPECT_TRUE(server.writes.isEmpty());
        EXPECT_EQ(server.FieldGet(Symbol("L_G_LSTARK")).toNumber(), 50);
    }
}
