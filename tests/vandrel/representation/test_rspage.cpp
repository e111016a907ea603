// The page "Randsignaturen": which half and which corner row is open for
// which record and window flags, the corner choice as the record gives it,
// and the user's corner choices, rotation boxes and block take-over writing
// the record.

#include "tests/vandrel/catalogue_window/pagefixture.h"
#include "tests/vandrel/support/dwgfixture.h"

#include "vandrel/catalogue/objverwpictures.h"
#include "vandrel/representation/wdlgdwgchoice.h"
#include "vandrel/representation/wdtaobjverwrs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pagetest;
using vandrel::ObjVerwState;
using vandrel::WDTAOBJVERWRS;

namespace {

// The page's fields as the catalogue's dictionary has them.
platform::xbase::FieldList edgeSignatureFields()
{
    // Starts from the catalogue's own fields and appends this page's fields. The block names are
    // 50-character text. The numbers are 10-character text. The flags are single characters, and
    // the corner counts are one-digit numbers.
    platform::xbase::FieldList fields = catalogueFields();
    for (const char *f : {"RS_BLK", "RS_BLK_F", "RS_EBLK_SW", "RS_EBLK_F"})
        fields.push_back({f, 'C', 50, 0});
    for (const char *f : {"RS_EINH", "RS_EINH_F", "RS_MIN", "RS_MIN_F", "RS_VSZ", "RS_VSZ_F"})
        fields.push_back({f, 'C', 10, 0});
    // These one-character fields take whatever the cases put in: "T", "F", a blank or "X". The
    // page has to cope with all of them.
    for (const char *f : {"RS_ABST0", "RS_ABST0_F", "RSECKDREH", "RSECKDREHF"})
        fields.push_back({f, 'C', 1, 0});
    // These are the only numeric fields here. The cases feed them 0, 1 and also 7.
    for (const char *f : {"RSNB1ECKE", "RSNB1ECKEF"})
        fields.push_back({f, 'N', 1, 0});
    return fields;
}

// Every test gets a fresh catalogue that has these fields, with the page added at index 6.
class EdgeSignaturePageTest : public PageTest {
protected:
    void SetUp() override
    {
        // Order matters here: first the base set-up, then the catalogue with the extra fields, and
        // only then the page. The page is created only after its fields exist.
        PageTest::SetUp();
        openCatalogue(edgeSignatureFields());
        page = addPage<WDTAOBJVERWRS>(6);
    }
    // The controls a half opens as a whole, black-and-white (0) or colour (1).
    QList<QWidget *> half(int i) const
    {
        const auto &u = page->ui;
        // Index 0 gives the black-and-white controls, and any other index gives the colour ones.
        // Both lists hold 16 controls in matching positions. The corner rows and the minimum
        // distance rows are left out because they open by their own rules.
        if (i == 0)
            return {u.RDBSW,           u.FTNAMESW,          u.RS_BLK,
                    u.PBSUCHEDWGSW,    u.FTIDEALSW,         u.RS_EINH,
                    u.FTABSTRANDSW,    u.RS_VSZ,            u.FTDARSTELLUNGSW,
                    u.FTLINIEDARSTELLUNGSW, u.FTGESCHLOSSENSW, u.FTMITECKSW,
                    u.FTOHNEECKSW,     u.RDBKONTURGESCHLOSSENSW, u.RDBKONTUROFFENSW,
                    u.RDBOHNEECKELEMENTSW};
        return {u.RDBF,          u.TXTBLOCK,      u.RS_BLK_F,     u.PBSUCHEDWGF,   u.TXTABSTAND,         u.RS_EINH_F,
                u.TXTABSTRAND,   u.RS_VSZ_F,      u.FTDARSTELLUNG, u.FTLINIEDARSTELLUNG, u.FTGESCHLOSSEN, u.FTMITECK,
                u.FTOHNEECK,     u.RDBKONTURGESCHLOSSENF, u.RDBKONTUROFFENF, u.RDBOHNEECKELEMENTF};
    }
    // A corner row has six controls. Index 0 is black-and-white and any other index is colour, as
    // in half().
    QList<QWidget *> cornerRow(int i) const
    {
        const auto &u = page->ui;
        if (i == 0)
            return {u.FTDARSTELLUNGECKELEMENTSW, u.FTECKBLOCKSW, u.RS_EBLK_SW, u.PBNEHMEEBLKSW, u.PBSUCHEEBLKSW,
                    u.CHKDREHSW};
        return {u.FTDARSTELLUNGECKELEMENTF, u.FTECKBLOCKF, u.RS_EBLK_F, u.PBNEHMEEBLKF, u.PBSUCHEEBLKF, u.CHKDREHF};
    }
    // "SW", "F", "SWF" or "": the open halves, corner rows and minimum
    // distance rows, each checked whole.
    QString halves() const { return openHalves(half(0), half(1)); }
    // This uses the same whole-list check as halves(). A row counts as open only if all six of its
    // controls are enabled.
    QString cornerRows() const { return openHalves(cornerRow(0), cornerRow(1)); }
    QString minimum() const
    {
        // Each half has two controls here. The first pair is black-and-white and the second is
        // colour.
        return openHalves({page->ui.FTABSTZWISW, page->ui.RS_MIN}, {page->ui.TXTABSTZWI, page->ui.RS_MIN_F});
    }
    // The corner values of both halves as "b/w,colour": "1".."3", "" none.
    QString corners() const
    {
        // A closed contour shows as 1, open with a corner element as 2, and open without one as 3.
        // For example, RS_ABST0 "F" with RSNB1ECKE 1 and RS_ABST0_F "T" gives "2,1".
        return page->RDBSW()->GetValue().toString() + u',' + page->RDBF()->GetValue().toString();
    }
    // What was written since the last look, as NAME=value.
    QStringList written()
    {
        // Each entry in writes is paired with the value at the same index. This assumes both lists
        // grow in step. Strings are quoted and numbers are not, e.g. RS_ABST0_F="F" and
        // RSNB1ECKEF=1.
        QStringList out;
        for (int i = 0; i < server.writes.size(); ++i) {
            const Value &v = server.values[i];
            out << server.writes[i] + u'=' + (v.isString() ? u'"' + v.toString() + u'"' : QString::number(v.toNumber()));
        }
        // Both lists are emptied, so the next call sees only the writes made after this one.
        server.writes.clear();
        server.values.clear();
        return out;
    }

    WDTAOBJVERWRS *page = nullptr;
};

}  // namespace

TEST_F(EdgeSignaturePageTest, ShowsTheRecordAndOpensTheHalvesOfItsCodesWithoutWriting)
{
    // Each row pairs one record's topology, mode, contour flags, corner counts and rotation flags
    // with what the page should show for them.
    struct Case {
        const char *key;
        int flaeche;
        const char *mode;
        const char *closed, *closedF;  // RS_ABST0, RS_ABST0_F
        int element, elementF;         // RSNB1ECKE, RSNB1ECKEF
        const char *turn, *turnF;      // RSECKDREH, RSECKDREHF
        // The expected values are: the open halves, the corner values "b/w,colour", the open
        // corner rows, the open minimum distance rows, and whether each rotation box is ticked.
        const char *halves, *corners, *cornerRows, *minimum;
        bool ticked, tickedF;
    };
    // In this order: a value that is neither "T" nor "F" keeps what the case
    // before left in that half.
    const Case cases[] = {
        {"01110", 1, "RS_FL", "F", "T", 1, 0, "T", " ", "SW", "2,1", "SW", "", true, false},
        {"01120", 1, "US_US", "T", "F", 0, 0, " ", "T", "SWF", "1,3", "", "SW", false, true},
        // Keeping a closed contour keeps its minimum distance open.
        {"01125", 1, "RS_RS", "X", "T", 1, 1, " ", " ", "SWF", "1,1", "", "SWF", false, false},
        {"01130", 1, "BS_RS", "F", "F", 0, 1, "T", "T", "SWF", "3,2", "F", "", true, true},
        // A new entry: no corner values; the choices and the minimum distance stay.
        {"01140", 1, "RS_RS", " ", " ", 0, 0, " ", " ", "SWF", "3,2", "F", "", false, false},
        {"01150", 1, "FL_BS", "T", "X", 1, 1, " ", " ", "F", "1,2", "F", "", false, false},
        // "F" with a corner count that is neither 0 nor 1 keeps the choice.
        {"01160", 1, "US_FL", "F", "T", 7, 0, " ", " ", "SW", "1,1", "", "", false, false},
        {"01170", 1, "HA_PO", "T", "T", 0, 0, " ", " ", "", "1,1", "", "", false, false},
        // A line: only MARKI6 opens, and only the black-and-white half.
        {"01210", 2, "MARKI6", "F", "F", 1, 1, " ", " ", "SW", "2,2", "SW", "", false, false},
        {"01220", 2, "MARKI", "T", "T", 0, 0, " ", " ", "", "1,1", "", "", false, false},
        {"01310", 3, "RS_RS", "F", "F", 1, 1, " ", " ", "", "2,2", "", "", false, false},
        {"01100", 0, "RS_RS", "T", "T", 0, 0, " ", " ", "", "1,1", "", "", false, false},
        {"01000", 0, "RS_US", "F", "F", 1, 1, " ", " ", "", "2,2", "", "", false, false},
    };
    // The same page shows every record in turn. So whatever state one case leaves on the page
    // reaches the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // RS_BLK and RS_EBLK_F are the same in every row. This checks that they are shown even
        // where every half is closed.
        const long record = add({{"CODE_NR", c.key},
                                 {"FLAECHE", c.flaeche},
                                 {"MODE", c.mode},
                                 {"RS_ABST0", c.closed},
                                 {"RS_ABST0_F", c.closedF},
                                 {"RSNB1ECKE", c.element},
                                 {"RSNB1ECKEF", c.elementF},
                                 {"RSECKDREH", c.turn},
                                 {"RSECKDREHF", c.turnF},
                                 {"RS_BLK", "PUNKT"},
                                 {"RS_EBLK_F", "ECKE"}});
        showEntry(record, *page);
        // The checks run for both notices. The open state must hold whichever of the two the page
        // gets.
        afterEachNotice(*page, {vandrel::kNotifyRecheck, vandrel::kNotifyStateChanged}, [&] {
            EXPECT_EQ(halves(), QString::fromLatin1(c.halves));
            EXPECT_EQ(corners(), QString::fromLatin1(c.corners));
            EXPECT_EQ(cornerRows(), QString::fromLatin1(c.cornerRows));
            EXPECT_EQ(minimum(), QString::fromLatin1(c.minimum));
            // LSWAKTIV is true exactly when the expected halves include "SW". That covers both
            // "SW" and "SWF".
            EXPECT_EQ(page->LSWAKTIV(), QString::fromLatin1(c.halves).contains(QLatin1String("SW")));
            EXPECT_EQ(page->LFARBAKTIV(), QString::fromLatin1(c.halves).contains(u'F'));
            // The expected string is empty only when its first character is the terminator. That
            // is the one case where every control should be disabled.
            EXPECT_EQ(page->ALLCONTROLSDISABLED(), !*c.halves);
        });
        // A rotation box is ticked only when its flag is "T". In these rows a blank leaves it
        // unticked.
        EXPECT_EQ(page->ui.CHKDREHSW->isChecked(), c.ticked);
        EXPECT_EQ(page->ui.CHKDREHF->isChecked(), c.tickedF);
        // The field is 50 characters wide, so the shown text is trimmed before comparing.
        EXPECT_EQ(page->ui.RS_BLK->text().trimmed(), QStringLiteral("PUNKT"));
        EXPECT_EQ(page->ui.RS_EBLK_F->text().trimmed(), QStringLiteral("ECKE"));
        // The CHKDUMMY control stays hidden and disabled for every record.
        EXPECT_FALSE(page->ui.CHKDUMMY->isEnabled());
        EXPECT_TRUE(page->ui.CHKDUMMY->isHidden());
        expectNothingWritten();
    }

    // A line in mode MARKI6 keeps its colour half closed whatever the colour flags say.
    host->state.LFARBRS = host->state.LFARBUS = host->state.LFARBBS = true;
    // Only the host state changes here. The record shown last, with FLAECHE 0, stays. By this
    // expectation the recheck takes its topology from the host state, not from the record.
    host->state.NTOPO = 2;
    host->state.LSWRS = true;
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_EQ(halves(), QStringLiteral("SW"));
}

TEST_F(EdgeSignaturePageTest, PicturesTextsAndTips)
{
    // Both sides are rendered as 48×48 images. Two icons therefore match when their pixels are
    // equal, even if they are different icon objects.
    const auto picture = [](const QPushButton *b) { return b->icon().pixmap(QSize(48, 48)).toImage(); };
    const auto expected = [](const char *name) {
        return QIcon(vandrel::objVerwPicture(QString::fromLatin1(name))).pixmap(QSize(48, 48)).toImage();
    };
    // Pass 0 checks the black-and-white controls and pass 1 the colour ones. Each pair must have
    // the same picture and text.
    for (int i = 0; i < 2; ++i) {
        const auto &u = page->ui;
        EXPECT_EQ(picture(i ? u.RDBKONTURGESCHLOSSENF : u.RDBKONTURGESCHLOSSENSW), expected("BMPOVSYMGESCHL"));
        EXPECT_EQ(picture(i ? u.RDBKONTUROFFENF : u.RDBKONTUROFFENSW), expected("BMPOVSYMOFFECK"));
        EXPECT_EQ(picture(i ? u.RDBOHNEECKELEMENTF : u.RDBOHNEECKELEMENTSW), expected("BMPOVSYMOFFOHNEECK"));
        EXPECT_EQ(picture(i ? u.PBNEHMEEBLKF : u.PBNEHMEEBLKSW), expected("BMPARROWDOWN"));
        EXPECT_EQ((i ? u.PBNEHMEEBLKF : u.PBNEHMEEBLKSW)->toolTip(), QStringLiteral("Block von Randsignatur übernehmen"));
        EXPECT_EQ((i ? u.RS_VSZ_F : u.RS_VSZ)->toolTip(),
                  QStringLiteral("positive Werte = Versatz nach innen, negative Werte = Versatz nach außen"));
        EXPECT_TRUE((i ? u.CHKDREHF : u.CHKDREHSW)->text() == QStringLiteral("in Winkelmitte drehen:"));
        // With RightToLeft, the check box indicator sits after its text instead of before it.
        EXPECT_EQ((i ? u.CHKDREHF : u.CHKDREHSW)->layoutDirection(), Qt::RightToLeft);
    }
    EXPECT_EQ(page->RDBSW()->title(), QStringLiteral("Scharz-/Weiß-Fassung"));
    EXPECT_EQ(page->RDBF()->title(), QStringLiteral("Farbfassung"));
    // The group boxes frame their halves as siblings, so a half's box does
    // not switch the controls it frames.
    EXPECT_EQ(page->ui.RDBKONTUROFFENSW->parentWidget(), page->RDBSW()->parentWidget());
    // A field that is not a button shares the same parent too. So each group box is a sibling of
    // every control it frames.
    EXPECT_EQ(page->ui.RS_BLK->parentWidget(), page->RDBSW()->parentWidget());
}

TEST_F(EdgeSignaturePageTest, CornerChoicesAndRotationWriteTheRecord)
{
    // Both halves start with a closed contour, so the corners read "1,1". RS_EBLK_F is set so the
    // end can show that no click touches it. RSECKDREHF starts blank, so its box starts unticked.
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "RS_RS"}, {"RS_ABST0", "T"},
                             {"RS_ABST0_F", "T"}, {"RS_EBLK_F", "ECKE"}, {"RSECKDREHF", " "}});
    showEntry(record, *page);
    // Each step depends on the state the previous step left. A wrong start stops the test here.
    ASSERT_EQ(corners(), QStringLiteral("1,1"));
    struct Step {
        QAbstractButton *button;
        QStringList written;
        const char *corners, *cornerRows, *minimum;
    };
    const auto &u = page->ui;
    // Worked first step: opening the colour contour writes RS_ABST0_F "F" and RSNB1ECKEF 1. That
    // turns the corners into "1,2" and opens the colour corner row. Only the black-and-white half
    // is still closed, so only its minimum distance stays open.
    const Step steps[] = {
        {u.RDBKONTUROFFENF, {"RS_ABST0_F=\"F\"", "RSNB1ECKEF=1"}, "1,2", "F", "SW"},
        {u.CHKDREHF, {"RSECKDREHF=\"T\""}, "1,2", "F", "SW"},
        // Leaving "mit Eckelement" closes the row and keeps its values.
        {u.RDBOHNEECKELEMENTF, {"RS_ABST0_F=\"F\"", "RSNB1ECKEF=0"}, "1,3", "", "SW"},
        {u.RDBKONTURGESCHLOSSENF, {"RS_ABST0_F=\"T\"", "RSNB1ECKEF=0"}, "1,1", "", "SWF"},
        {u.RDBKONTUROFFENSW, {"RS_ABST0=\"F\"", "RSNB1ECKE=1"}, "2,1", "SW", "F"},
        {u.CHKDREHSW, {"RSECKDREH=\"T\""}, "2,1", "SW", "F"},
        // An unticked box stores one blank.
        {u.CHKDREHSW, {"RSECKDREH=\" \""}, "2,1", "SW", "F"},
        // A corner picked again is written again.
        {u.RDBKONTUROFFENSW, {"RS_ABST0=\"F\"", "RSNB1ECKE=1"}, "2,1", "SW", "F"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.button->objectName().toStdString());
        // A disabled button does nothing when clicked. Without this check a step would fail only
        // as a missing write.
        ASSERT_TRUE(s.button->isEnabled());
        s.button->click();
        // written() clears what it reports, so each step is compared only with its own writes, in
        // order.
        EXPECT_EQ(written(), s.written);
        EXPECT_EQ(corners(), QString::fromLatin1(s.corners));
        EXPECT_EQ(cornerRows(), QString::fromLatin1(s.cornerRows));
        EXPECT_EQ(minimum(), QString::fromLatin1(s.minimum));
        // A recheck after each click must leave the corner rows and minimum distance rows as the
        // click set them.
        page->Notify(vandrel::kNotifyRecheck);
        EXPECT_EQ(cornerRows(), QString::fromLatin1(s.cornerRows));
        EXPECT_EQ(minimum(), QString::fromLatin1(s.minimum));
    }
    // No step touches RS_EBLK_F, so it still holds its starting value.
    EXPECT_EQ(field("RS_EBLK_F"), QStringLiteral("ECKE"));
    // The only colour rotation write was "T", in the second step.
    EXPECT_EQ(field("RSECKDREHF"), QStringLiteral("T"));
    EXPECT_EQ(field("RS_ABST0"), QStringLiteral("F"));
    // RSNB1ECKE is numeric. The last value written to it was 1, by the final step.
    EXPECT_EQ(server.FieldGet(Symbol("RSNB1ECKE")).toNumber(), 1);

    // The record shown again: what was written is what it shows.
    page->Notify(platform::data::kNotifyRecordChange);
    EXPECT_EQ(corners(), QStringLiteral("2,1"));
    // The black-and-white box was ticked and then unticked, which stored a blank, so it comes back
    // unticked.
    EXPECT_FALSE(u.CHKDREHSW->isChecked());
    EXPECT_TRUE(u.CHKDREHF->isChecked());
    // Showing the record again writes nothing. The writes list is empty because written() cleared
    // it last.
    EXPECT_TRUE(server.writes.isEmpty());
}

TEST_F(EdgeSignaturePageTest, TheArrowTakesOverTheEdgeBlockEvenAnEmptyOne)
{
    // Both halves have an open contour with a corner element, so both corner rows open. RS_BLK
    // holds "PUNKT" and RS_BLK_F is not set. Both edge blocks start as "ALT", so any take-over is
    // visible.
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "RS_US"}, {"RS_ABST0", "F"},
                             {"RSNB1ECKE", 1}, {"RS_ABST0_F", "F"}, {"RSNB1ECKEF", 1}, {"RS_BLK", "PUNKT"},
                             {"RS_EBLK_SW", "ALT"}, {"RS_EBLK_F", "ALT"}});
    showEntry(record, *page);
    // The arrows sit in the corner rows, so both rows must be open for the clicks to act.
    ASSERT_EQ(cornerRows(), QStringLiteral("SWF"));
    // The black-and-white arrow copies RS_BLK into RS_EBLK_SW, both into the field and into the
    // record.
    page->ui.PBNEHMEEBLKSW->click();
    EXPECT_EQ(page->ui.RS_EBLK_SW->text(), QStringLiteral("PUNKT"));
    EXPECT_EQ(field("RS_EBLK_SW"), QStringLiteral("PUNKT"));
    // The colour arrow copies RS_BLK_F, which this record leaves unset. So "ALT" is replaced by an
    // empty text.
    page->ui.PBNEHMEEBLKF->click();
    EXPECT_EQ(page->ui.RS_EBLK_F->text(), QString());
    EXPECT_EQ(field("RS_EBLK_F"), QString());
    // The empty value is still written to the record.
    EXPECT_TRUE(server.writes.contains(QStringLiteral("RS_EBLK_F")));
    // Taking the block over leaves its source field as it was.
    EXPECT_EQ(field("RS_BLK"), QStringLiteral("PUNKT"));
}

TEST_F(EdgeSignaturePageTest, AReopenedHalfKeepsItsMinimumDistanceClosedUntilTheNextFill)
{
    // RS_FL opens only the black-and-white half. RS_ABST0 "T" is a closed contour, so that half's
    // minimum distance opens.
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "RS_FL"}, {"RS_ABST0", "T"}});
    showEntry(record, *page);
    ASSERT_EQ(minimum(), QStringLiteral("SW"));
    host->state.LSWRS = false;  // the area page picks another code
    // Closing the half closes its minimum distance row along with it.
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_EQ(halves(), QString());
    EXPECT_EQ(minimum(), QString());
    host->state.LSWRS = true;
    // The half comes back on this recheck, but its minimum distance does not.
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_EQ(halves(), QStringLiteral("SW"));
    EXPECT_EQ(minimum(), QString());
    // The line page's request to recheck does not reopen it either.
    page->Notify(vandrel::kNotifyStateChanged);
    EXPECT_EQ(minimum(), QString());
    // Only a refill from the record opens the minimum distance again.
    page->Notify(platform::data::kNotifyRecordChange);
    EXPECT_EQ(minimum(), QStringLiteral("SW"));
    // Closing and reopening rows writes nothing to the record.
    EXPECT_TRUE(server.writes.isEmpty());
}

TEST_F(EdgeSignaturePageTest, BlockChoiceTakesTheChosenDrawingsNameInUpperCase)
{
    // The folder holds two drawings whose names use mixed case and mixed extension case. By the
    // steps, cell 1 is kreis.dwg and cell 2 is Punkt.Dwg.
    QTemporaryDir blocks;
    ASSERT_TRUE(blocks.isValid());
    for (const char *name : {"kreis.dwg", "Punkt.Dwg"})
        ASSERT_TRUE(dwgfixture::writeFile(blocks.filePath(QString::fromLatin1(name)), dwgfixture::dwgWithPreview()));
    // The second folder on the support path does not exist. The chooser must still list only the
    // two drawings, as the folder check below expects.
    host->supportPath = {blocks.path(), blocks.filePath(QStringLiteral("fehlt"))};
    // All four block fields start as "ALT", so a cancelled or empty choice leaves a visible "ALT".
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "RS_US"}, {"RS_ABST0", "F"},
                             {"RSNB1ECKE", 1}, {"RS_ABST0_F", "F"}, {"RSNB1ECKEF", 1}, {"RS_BLK", "ALT"},
                             {"RS_BLK_F", "ALT"}, {"RS_EBLK_SW", "ALT"}, {"RS_EBLK_F", "ALT"}});
    showEntry(record, *page);
    ASSERT_EQ(cornerRows(), QStringLiteral("SWF"));
    struct Step {
        QPushButton *button;
        int cell;  // 0: "Abbrechen"
        const char *field, *stored;
    };
    const auto &u = page->ui;
    // The steps run in order on one record. The last step reuses the field the step before set, so
    // "KREIS" stays.
    const Step steps[] = {
        {u.PBSUCHEDWGSW, 0, "RS_BLK", "ALT"},
        {u.PBSUCHEDWGSW, 1, "RS_BLK", "KREIS"},
        {u.PBSUCHEDWGF, 2, "RS_BLK_F", "PUNKT"},
        {u.PBSUCHEEBLKSW, 2, "RS_EBLK_SW", "PUNKT"},
        {u.PBSUCHEEBLKF, 1, "RS_EBLK_F", "KREIS"},
        // An empty cell chooses nothing.
        {u.PBSUCHEEBLKF, 9, "RS_EBLK_F", "KREIS"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.button->objectName().toStdString() + " " + std::to_string(s.cell));
        // The writes are cleared before each step, so the check at the end sees only that step's
        // writes.
        server.writes.clear();
        QStringList folders;
        // The script runs when the chooser opens. It first records the folder of every listed
        // file.
        whenModal<vandrel::WDLGDWGCHOICE>([&](vandrel::WDLGDWGCHOICE &d) {
            for (const auto &f : d.files())
                folders << f.folder;
            if (!s.cell) {
                d.PBABBRUCH();
                return;
            }
            // The cell is clicked through a method name built from its number. Cell 9 has no
            // drawing.
            d.callMethod(Symbol(QStringLiteral("OCXDWG%1CLICK").arg(s.cell)));
            d.PBOK();
        });
        s.button->click();
        // Two drawings are found, and each is listed with the temporary folder as its folder.
        EXPECT_EQ(folders, QStringList(2, blocks.path()));
        // The stored value is the file name without its extension, in upper case. For example,
        // "Punkt.Dwg" is stored as "PUNKT".
        EXPECT_EQ(field(s.field), QString::fromLatin1(s.stored));
        // The control named like the field shows the same text as the record.
        EXPECT_EQ(page->GetControl(Symbol(s.field))->property("text").toString(), QString::fromLatin1(s.stored));
        // Cancelling or picking an empty cell must not write at all, not even the old value.
        if (!s.cell || s.cell == 9) {
            EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
        }
    }
}
