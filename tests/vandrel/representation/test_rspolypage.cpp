// The page "Randsign. mit Polylinie": which half is open for which record and
// window flags, the hidden side and line-type controls switched with their
// half and set from the record, and the user's edits and choices writing it.

#include "tests/vandrel/catalogue_window/pagefixture.h"

#include "vandrel/representation/wdtaobjverwdarstrspoly.h"
#include "vandrel/representation/wdtaobjverwvp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace pagetest;
using vandrel::WDTAOBJVERWDARSTRSPOLY;

namespace {

// Every test gets a fresh catalogue with the polyline fields, and the page at index 9.
class PolylineEdgeSignaturePageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        platform::xbase::FieldList fields = catalogueFields();
        for (const char *f : {"RS_VSZ", "RS_VSZ_F", "RS_EINH", "RS_EINH_F"})
            fields.push_back({f, 'C', 10, 0});
        // These widths and offsets are numeric with two decimals. So a value shown from the record
        // can carry padding or trailing zeros.
        for (const char *f : {"RS_PW_2", "RS_PW_1", "RS_VSZP2", "RS_VSZP1"})
            fields.push_back({f, 'N', 6, 2});
        // The side flags hold "I" or "A". Any other character presses neither button.
        for (const char *f : {"RSPOLYRI", "RSPOLYRI_F"})
            fields.push_back({f, 'C', 1, 0});
        for (const char *f : {"RSPOLYLT", "RSPOLYLT_F"})
            fields.push_back({f, 'C', 50, 0});
        openCatalogue(fields);
        page = addPage<WDTAOBJVERWDARSTRSPOLY>(9);
    }
    // The twelve controls that never reach the user.
    QList<QWidget *> hidden() const
    {
        // These are both halves' side and line-type controls.
        const auto &u = page->ui;
        return {u.FTRSSW,   u.FTRS_F,     u.RDBINNENSW, u.RDBINNEN_F, u.RDBAUSSENSW, u.RDBAUSSEN_F,
                u.FTLTYPSW, u.FTLTYP_F,   u.RSPOLYLT,   u.RSPOLYLT_F, u.PBLTYPSW,    u.PBLTYP_F};
    }
    // "SW", "F", "SWF" or "": the open halves, each checked whole, hidden
    // controls included.
    QString open() const
    {
        const auto &u = page->ui;
        // Index 0 is black-and-white and index 1 is colour. RS_PW_2 belongs to black-and-white and
        // RS_PW_1 to colour.
        const QList<QWidget *> halves[] = {
            {u.RBGSW, u.FTRSSW, u.RDBINNENSW, u.RDBAUSSENSW, u.FTABSTANDSW, u.RS_VSZ, u.FTLINIESW, u.FTIDEALSW,
             u.RS_EINH, u.FTLTYPSW, u.RSPOLYLT, u.PBLTYPSW, u.FTLBREITESW, u.RS_PW_2},
            {u.RBG_F, u.FTRS_F, u.RDBINNEN_F, u.RDBAUSSEN_F, u.FTABSTAND_F, u.RS_VSZ_F, u.FTLINIE_F, u.FTIDEAL_F,
             u.RS_EINH_F, u.FTLTYP_F, u.RSPOLYLT_F, u.PBLTYP_F, u.FTLBREITE_F, u.RS_PW_1},
        };
        return openHalves(halves[0], halves[1]);
    }
    // These are the pressed sides as "b/w,colour". A half with no side pressed gives an empty
    // part, e.g. "A,".
    QString sides() const { return page->RBGSW()->GetValue().toString() + u',' + page->RBG_F()->GetValue().toString(); }

    WDTAOBJVERWDARSTRSPOLY *page = nullptr;
};

}  // namespace

TEST_F(PolylineEdgeSignaturePageTest, HalvesFollowTheCodePSAndTheRecordSetsTheHiddenSides)
{
    struct Case {
        const char *key;
        int flaeche;
        const char *mode, *side, *sideF;
        const char *open, *sides;
    };
    // By these rows, "PS" before the underscore opens black-and-white and "PS" after it opens
    // colour. Only FLAECHE 1 opens anything. Unlike the corner values on the edge signature page,
    // an "X" does not keep the previous side: it leaves none pressed.
    const Case cases[] = {
        {"01110", 1, "PS_FL", "I", "A", "SW", "I,A"},
        {"01120", 1, "FL_PS", "A", " ", "F", "A,"},  // a blank side presses none
        {"01130", 1, "PS_PS", "X", "I", "SWF", ",I"},
        {"01140", 1, "RS_US", "I", "I", "", "I,I"},
        {"01210", 2, "PS_PS", "A", "A", "", "A,A"},
        {"01310", 3, "PS_PS", "I", "A", "", "I,A"},
        {"01100", 0, "PS_PS", "A", "I", "", "A,I"},
        {"01000", 0, "PS_PS", "I", "I", "", "I,I"},  // a group: nothing to edit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // The offset, unit, width and line type are the same in every row. This checks they are
        // shown even where every half is closed.
        const long record = add({{"CODE_NR", c.key},
                                 {"FLAECHE", c.flaeche},
                                 {"MODE", c.mode},
                                 {"RSPOLYRI", c.side},
                                 {"RSPOLYRI_F", c.sideF},
                                 {"RS_VSZ", "1"},
                                 {"RS_EINH_F", "2"},
                                 {"RS_PW_2", 0.35},
                                 {"RSPOLYLT", "DASHED"}});
        showEntry(record, *page);
        afterEachNotice(*page, {vandrel::kNotifyRecheck, vandrel::kNotifyStateChanged}, [&] {
            EXPECT_EQ(open(), QString::fromLatin1(c.open));
            EXPECT_EQ(sides(), QString::fromLatin1(c.sides));
            EXPECT_EQ(page->ALLCONTROLSDISABLED(), !*c.open);
        });
        // The hidden controls stay hidden for every record, whether or not their half is open.
        for (QWidget *w : hidden())
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        EXPECT_TRUE(page->ui.CHKDUMMY->isHidden());
        EXPECT_FALSE(page->ui.CHKDUMMY->isEnabled());
        EXPECT_EQ(page->ui.RS_VSZ->text(), QStringLiteral("1"));
        EXPECT_EQ(page->ui.RS_EINH_F->text(), QStringLiteral("2"));
        // RS_PW_2 is a numeric field, so its shown text is trimmed before comparing.
        EXPECT_EQ(page->ui.RS_PW_2->text().trimmed(), QStringLiteral("0.35"));
        EXPECT_EQ(page->ui.RSPOLYLT->text(), QStringLiteral("DASHED"));
        expectNothingWritten();
    }
}

TEST_F(PolylineEdgeSignaturePageTest, FlagsReachThePageWithTheRecheckNotWithARequest)
{
    // PS_FL opens only the black-and-white half.
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "PS_FL"}});
    showEntry(record, *page);
    ASSERT_EQ(open(), QStringLiteral("SW"));
    // The state-changed notice does not re-read the colour flag. Only the recheck that follows
    // opens the colour half.
    host->state.LFARBPS = true;
    page->Notify(vandrel::kNotifyStateChanged);
    EXPECT_EQ(open(), QStringLiteral("SW"));
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_EQ(open(), QStringLiteral("SWF"));
    // With NTOPO at 99, the recheck closes both halves and disables every control.
    host->state.NTOPO = 99;
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_EQ(open(), QString());
    EXPECT_TRUE(page->ALLCONTROLSDISABLED());
    // With NTOPO back at 1 and the black-and-white flag off, only the colour half opens.
    host->state.NTOPO = 1;
    host->state.LSWPS = false;
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_EQ(open(), QStringLiteral("F"));
    // Reopening a half switches its hidden controls with it but never shows them.
    for (QWidget *w : hidden())
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
}

TEST_F(PolylineEdgeSignaturePageTest, TheUsersEditsAndChoicesWriteTheRecord)
{
    // The offset polyline page is added at index 7 and reads the same record.
    auto *offset = addPage<vandrel::WDTAOBJVERWVP>(7);
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "PS_PS"}, {"RSPOLYLT_F", "continuous"}});
    showEntry(record, *page);

    // The width typed here is the offset polyline page's width as well.
    page->ui.RS_PW_2->setText(QStringLiteral("0.5"));
    // Setting the text alone writes the field, with no other step needed. The writes come in the
    // order of the edits.
    page->ui.RS_VSZ_F->setText(QStringLiteral("-1"));
    EXPECT_EQ(server.writes, (QStringList{"RS_PW_2", "RS_VSZ_F"}));
    EXPECT_DOUBLE_EQ(server.FieldGet(Symbol("RS_PW_2")).toNumber(), 0.5);
    EXPECT_EQ(field("RS_VSZ_F"), QStringLiteral("-1"));
    // After a refill, the other page shows the width with two decimals, as the numeric field holds
    // it.
    offset->Notify(platform::data::kNotifyRecordChange);
    EXPECT_EQ(offset->ui.RS_PW_2->text().trimmed(), QStringLiteral("0.50"));

    // The hidden side buttons still write their side.
    server.writes.clear();
    struct Side {
        QRadioButton *button;
        const char *field, *value;
    };
    const auto &u = page->ui;
    // Each click writes only its own side field. The inner side is clicked last in each half, so
    // both halves end on "I".
    for (const Side &s : {Side{u.RDBAUSSENSW, "RSPOLYRI", "A"}, Side{u.RDBINNENSW, "RSPOLYRI", "I"},
                          Side{u.RDBAUSSEN_F, "RSPOLYRI_F", "A"}, Side{u.RDBINNEN_F, "RSPOLYRI_F", "I"}}) {
        server.writes.clear();
        s.button->click();
        EXPECT_EQ(server.writes, QStringList{QString::fromLatin1(s.field)});
        EXPECT_EQ(field(s.field), QString::fromLatin1(s.value));
    }
    EXPECT_EQ(sides(), QStringLiteral("I,I"));

    // The hidden line-type buttons: a choice longer than one character is taken.
    host->lineTypes = {"continuous", "DASHED", "X"};
    struct Choice {
        QPushButton *button;
        const char *choose;  // nullptr: cancel
        const char *field, *stored;
    };
    // In order: "DASHED" is taken. "X" has only one character, so it is refused and "DASHED"
    // stays. Cancelling keeps it as well. The black-and-white button sets its own field.
    const Choice choices[] = {{u.PBLTYP_F, "DASHED", "RSPOLYLT_F", "DASHED"},
                              {u.PBLTYP_F, "X", "RSPOLYLT_F", "DASHED"},
                              {u.PBLTYP_F, nullptr, "RSPOLYLT_F", "DASHED"},
                              {u.PBLTYPSW, "continuous", "RSPOLYLT", "continuous"}};
    for (const Choice &c : choices) {
        SCOPED_TRACE(c.choose ? c.choose : "cancel");
        QString title;
        // This answers the next line-type choice with the given name, or with a cancel, and
        // captures the dialog's title.
        answerChoice(c.choose, title);
        c.button->click();
        EXPECT_EQ(title, QStringLiteral("Linientyp wählen..."));
        EXPECT_EQ(field(c.field), QString::fromLatin1(c.stored));
        EXPECT_EQ(page->GetControl(Symbol(c.field))->property("text").toString(), QString::fromLatin1(c.stored));
    }
}

TEST_F(PolylineEdgeSignaturePageTest, TextsAndTheDistancesOppositeSignRule)
{
    const auto &u = page->ui;
    // The sign rule here is the reverse of the one in the offset tooltip on the edge signature
    // page.
    for (QLineEdit *e : {static_cast<QLineEdit *>(u.RS_VSZ), static_cast<QLineEdit *>(u.RS_VSZ_F)})
        EXPECT_EQ(e->toolTip(), QStringLiteral("positive Werte = Versatz nach außen, negative Werte = Versatz nach innen"));
    EXPECT_EQ(page->RBGSW()->title(), QStringLiteral("Schwarz-/Weiß-Fassung"));
    EXPECT_EQ(page->RBG_F()->title(), QStringLiteral("Farb-Fassung"));
    EXPECT_EQ(u.FTABSTANDSW->text(), QStringLiteral("Abstand vom Rand::"));
    EXPECT_EQ(u.FTABSTAND_F->text(), QStringLiteral("Abstand vom Rand:"));
    EXPECT_EQ(u.FTIDEALSW->text(), QStringLiteral("Ideallänge:"));
    EXPECT_EQ(u.FTLBREITE_F->text(), QStringLiteral("Linienbreite:"));
    EXPECT_EQ(u.RDBAUSSENSW->text(), QStringLiteral("außen"));
}
