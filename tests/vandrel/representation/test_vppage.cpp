// The page "versetzte Polylinien": which half is open for which record and
// window flags, the bound edits, and a record shown without being written.

#include "tests/vandrel/catalogue_window/pagefixture.h"

#include "vandrel/representation/wdtaobjverwvp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

using namespace pagetest;
using vandrel::ObjVerwState;
using vandrel::WDTAOBJVERWVP;

namespace {

// Tests one record page on the PageTest fixture: SetUp widens the catalogue by four numeric
// fields, opens it and adds the page, and each test then adds a record, shows it with showEntry
// and checks what the page enables, displays and writes. open() reduces the enabled state of two
// widget groups to one short string through openHalves, so that each case compares a single value.
// The page's answer depends on the record's CODE_NR, FLAECHE and MODE and on the flags in
// host->state. The second test changes those flags directly and sends kNotifyRecheck to see the
// page follow them.
class OffsetPolylinePageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Each added field is numeric with width 6 and 2 decimals, so a stored 1.5 displays as
        // "1.50".
        platform::xbase::FieldList fields = catalogueFields();
        for (const char *f : {"RS_VSZP2", "RS_PW_2", "RS_VSZP1", "RS_PW_1"})
            fields.push_back({f, 'N', 6, 2});
        // The field list must be complete before the catalogue opens, and the page is added only
        // after that.
        openCatalogue(fields);
        page = addPage<WDTAOBJVERWVP>(7);
    }
    // The open halves as "", "SW", "F" or "SWF", each half checked whole.
    QString open() const
    {
        const QList<QWidget *> sw = {page->ui.GRB5, page->ui.TXTVERSATZ1, page->ui.RS_VSZP2, page->ui.TXTBREITE1,
                                     page->ui.RS_PW_2};
        const QList<QWidget *> f = {page->ui.GRB4, page->ui.TXTVERSATZF, page->ui.RS_VSZP1, page->ui.TXTBREITEF,
                                    page->ui.RS_PW_1};
        return openHalves(sw, f);
    }

    WDTAOBJVERWVP *page = nullptr;
};

}  // namespace

TEST_F(OffsetPolylinePageTest, HalvesFollowTheCodesOfAreas)
{
    // Each row gives the key, FLAECHE, MODE and the expected open halves; for example, "01110"
    // with FLAECHE 1 and PO_FL opens only SW, and "01130" with HA_RS opens neither.
    const HalvesCase cases[] = {
        {"01110", 1, "PO_FL", "SW"},  {"01120", 1, "US_US", "SWF"}, {"01130", 1, "HA_RS", ""},
        {"01140", 1, "FL_PO", "F"},   {"01150", 2, "PO_US", ""},    {"01160", 3, "PO_PO", ""},
        {"01100", 0, "PO_PO", ""},    {"01000", 0, "US_PO", ""},  // a group: nothing to edit
    };
    for (const HalvesCase &c : cases) {
        SCOPED_TRACE(c.key);
        // All four bound fields get nonzero values, so the display checks below compare real
        // numbers in every case.
        const long record = add({{"CODE_NR", c.key}, {"FLAECHE", c.flaeche}, {"MODE", c.mode}, {"RS_VSZP2", 1.5},
                                 {"RS_PW_2", 0.25}, {"RS_VSZP1", 2}, {"RS_PW_1", 0.5}});
        showEntry(record, *page);
        // The check runs after each of the two notices, so the same halves must hold whether a
        // recheck or a state change arrived last.
        afterEachNotice(*page, {vandrel::kNotifyRecheck, vandrel::kNotifyStateChanged}, [&] {
            EXPECT_EQ(open(), QString::fromLatin1(c.open));
            // All controls count as disabled exactly when the expected string is empty.
            EXPECT_EQ(page->ALLCONTROLSDISABLED(), !*c.open);
        });
        // CHKDUMMY stays disabled and hidden for every key.
        EXPECT_FALSE(page->ui.CHKDUMMY->isEnabled());
        EXPECT_TRUE(page->ui.CHKDUMMY->isHidden());
        // The bound edits show the record; showing it writes nothing.
        EXPECT_EQ(page->ui.RS_VSZP2->text().trimmed(), QStringLiteral("1.50"));
        EXPECT_EQ(page->ui.RS_PW_1->text().trimmed(), QStringLiteral("0.50"));
        expectNothingWritten();
    }
}

TEST_F(OffsetPolylinePageTest, FlagsChangedElsewhereReachThePageWithinTheCheck)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "PO_FL"}});
    showEntry(record, *page);
    // Without flag changes this record opens SW, as in the first test's first row.
    ASSERT_EQ(open(), QStringLiteral("SW"));
    struct Step {
        // A pointer to member, so each step names the one flag it sets.
        bool ObjVerwState::*flag;
        bool value;
        int ntopo;
        const char *open;
    };
    // Steps are cumulative because host->state keeps every earlier change: clearing LSWPO closes
    // SW, setting LFARBUS opens F, setting LSWUS gives "SWF", NTOPO 99 closes both halves, NTOPO 1
    // restores "SWF", and clearing LFARBUS leaves "SW".
    const Step steps[] = {
        {&ObjVerwState::LSWPO, false, 1, ""},     {&ObjVerwState::LFARBUS, true, 1, "F"},
        {&ObjVerwState::LSWUS, true, 1, "SWF"},   {&ObjVerwState::LSWUS, true, 99, ""},
        {&ObjVerwState::LSWUS, true, 1, "SWF"},   {&ObjVerwState::LFARBUS, false, 1, "SW"},
    };
    for (const Step &s : steps) {
        host->state.*s.flag = s.value;
        host->state.NTOPO = s.ntopo;
        // Changing the state alone is not what is tested; the page must pick the change up on this
        // notice.
        page->Notify(vandrel::kNotifyRecheck);
        EXPECT_EQ(open(), QString::fromLatin1(s.open));
    }
}

TEST_F(OffsetPolylinePageTest, AnEditWritesItsBoundField)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "US_PO"}, {"RS_VSZP1", 2}});
    showEntry(record, *page);
    // Setting the text is enough to cause the write.
    page->ui.RS_VSZP1->setText(QStringLiteral("3.75"));
    // Exactly one field is written, and it is the edit's own field.
    EXPECT_EQ(server.writes, QStringList{QStringLiteral("RS_VSZP1")});
    EXPECT_DOUBLE_EQ(server.FieldGet(Symbol("RS_VSZP1")).toNumber(), 3.75);
}
