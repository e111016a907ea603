// The page "Symbol": which controls are open for which entry, the boxes and
// the angle as the record holds them, the user's clicks and edits writing
// the fields, and the block's preview.

#include "tests/vandrel/catalogue_window/pagefixture.h"
#include "tests/vandrel/representation/blockfixture.h"

#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/representation/wdlgdwgchoice.h"
#include "vandrel/representation/wdtaobjverwsymbole.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace pagetest;
using blocktest::expectPreview;
using blocktest::PreviewCase;
using vandrel::WDTAOBJVERWSYMBOLE;

namespace {

class SymbolPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        platform::xbase::FieldList fields = catalogueFields();
        // These three boxes are stored as one-character flags. The cases use "0", "1", a blank and
        // "1 ".
        for (const char *f : {"MITDLG", "MITTBOX", "M_SCAL"})
            fields.push_back({f, 'C', 1, 0});
        fields.push_back({"SYMB", 'C', 50, 0});
        // S_WIN holds either an angle or the word for a pause, so it is text and not a number.
        for (const char *f : {"S_WIN", "S_X_FACT", "S_Y_FACT"})
            fields.push_back({f, 'C', 10, 0});
        openCatalogue(fields);
        // The support folder is given with a trailing slash. This is why the preview paths below
        // contain "//".
        a = dir.path() + QStringLiteral("/support/a");
        blocktest::writeDrawing(a + QStringLiteral("/Baum.dwg"));
        host->supportPath = {a + u'/'};
        page = addPage<WDTAOBJVERWSYMBOLE>(4);
    }
    // The names of the enabled controls, sorted.
    QString enabled() const
    {
        // The names are sorted and joined, so the comparison with open() does not depend on the
        // order of the controls.
        QStringList names;
        for (QWidget *w : page->Controls())
            if (w->isEnabled())
                names << w->objectName();
        names.sort();
        return names.join(' ');
    }
    // What should be enabled for an area or a point with these boxes.
    static QString open(bool area, bool pause, bool scaled)
    {
        // Example: a point with pause and scaling gives "CHKGUMMI CHKMASSSTAB GBWINKEL
        // GRBSKALIERUNG OCXPREVIEW PBSUCHEDWG SLESYMB TXTSYMBOL". Area adds three names, no
        // scaling adds the four factor controls, and no pause adds the two angle controls.
        QStringList names;
        if (area)
            names << "GBOPTION";
        names << "GBWINKEL" << "GRBSKALIERUNG";
        if (area)
            names << "CHKEINFUEGEN" << "CHKTEXT";
        names << "TXTSYMBOL" << "SLESYMB";
        if (!scaled)
            names << "TXT1" << "S_X_FACT" << "TXTY" << "S_Y_FACT";
        names << "CHKMASSSTAB";
        if (!pause)
            names << "TXTWINKEL" << "CMBWINKEL";
        names << "CHKGUMMI" << "PBSUCHEDWG" << "OCXPREVIEW";
        names.sort();
        return names.join(' ');
    }

    QString a;
    WDTAOBJVERWSYMBOLE *page = nullptr;
};

}  // namespace

TEST_F(SymbolPageTest, ShowsTheRecordWithoutWritingIt)
{
    enum Open { None, Area, Point };
    struct Case {
        const char *key;
        int flaeche;
        const char *mitsymb, *mitdlg, *mittbox, *mscal, *swin;
        Open open;
        bool einfuegen, text, massstab, pause;
        const char *angle;
    };
    // By these rows, an area opens only with MITSYMB "1", while a point opens even with it empty.
    // The insert box is ticked only for MITDLG "0". Every spelling of the pause word here,
    // including "PAU", ticks the pause box and leaves the angle empty.
    const Case cases[] = {
        {"01110", 1, "1", "0", "1", "0", "15", Area, true, true, false, false, "15"},
        {"01120", 1, "0", "1", "0", "1", "30", None, false, false, true, false, "30"},  // area without symbol
        {"01130", 3, "", "1", "", "1", "Pause", Point, false, false, true, true, ""},
        {"01140", 1, "1", "", "1 ", "", " pAuSe", Area, false, true, false, true, ""},
        {"01150", 1, "1", "0", "0", "1", "PAU", Area, true, false, true, true, ""},
        {"01160", 3, "1", "0", "1", "0", "345", Point, true, true, false, false, "345"},
        {"01170", 2, "1", "0", "1", "0", "0", None, true, true, false, false, "0"},
        {"01100", 0, "1", "0", "1", "0", "0", None, true, true, false, false, "0"},
        {"01000", 0, "1", "0", "1", "0", "pause", None, true, true, false, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const long record = add({{"CODE_NR", c.key},
                                 {"FLAECHE", c.flaeche},
                                 {"MITSYMB", c.mitsymb},
                                 {"MITDLG", c.mitdlg},
                                 {"MITTBOX", c.mittbox},
                                 {"M_SCAL", c.mscal},
                                 {"S_WIN", c.swin},
                                 {"SYMB", "Baum"},
                                 {"S_X_FACT", "2"}});
        showEntry(record, *page);
        afterEachNotice(*page, {vandrel::kNotifyRecheck, vandrel::kNotifyStateChanged}, [&] {
            // For a closed entry no control is enabled at all, not even the preview.
            EXPECT_EQ(enabled(), c.open == None ? QString() : open(c.open == Area, c.pause, c.massstab));
            EXPECT_EQ(page->ALLCONTROLSDISABLED(), c.open == None);  // the tab's image
        });
        EXPECT_EQ(page->ui.SLESYMB->text(), QStringLiteral("Baum"));
        EXPECT_EQ(page->ui.S_X_FACT->text(), QStringLiteral("2"));
        // The symbol box is ticked exactly when MITSYMB is "1", although the box is always hidden.
        EXPECT_EQ(page->ui.CHKSYMBOL->isChecked(), QByteArray(c.mitsymb) == "1");
        EXPECT_EQ(page->ui.CHKEINFUEGEN->isChecked(), c.einfuegen);
        EXPECT_EQ(page->ui.CHKTEXT->isChecked(), c.text);
        EXPECT_EQ(page->ui.CHKMASSSTAB->isChecked(), c.massstab);
        EXPECT_EQ(page->ui.CHKGUMMI->isChecked(), c.pause);
        // The angle is shown as the record holds it, e.g. "15" without padding. With a pause it is
        // empty.
        EXPECT_EQ(page->ui.CMBWINKEL->currentText(), QString::fromLatin1(c.angle));
        EXPECT_TRUE(page->ui.CHKSYMBOL->isHidden());
        EXPECT_TRUE(page->ui.FTBILD->isHidden());
        // Showing the record and both notices write nothing.
        expectNothingWritten();
    }
}

TEST_F(SymbolPageTest, TheTopologyPagesSymbolSwitchReachesThePage)
{
    const long without = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MITSYMB", "0"}});
    const long with = add({{"CODE_NR", "01120"}, {"FLAECHE", 1}, {"MITSYMB", "1"}});
    showEntry(without, *page);
    ASSERT_TRUE(page->ALLCONTROLSDISABLED());
    // Switched on: open at once.
    host->state.LNOSYMBOL = false;
    // Unlike the polyline page, here the state-changed notice alone re-reads the symbol switch.
    page->Notify(vandrel::kNotifyStateChanged);
    EXPECT_FALSE(page->ALLCONTROLSDISABLED());
    host->state.LNOSYMBOL = true;
    page->Notify(vandrel::kNotifyStateChanged);
    EXPECT_TRUE(page->ALLCONTROLSDISABLED());
    // A record that had its symbol at the last fill stays open until the next.
    showEntry(with, *page);
    // The symbol switch is off, but the record had its symbol when it was shown, so the page stays
    // open.
    host->state.LNOSYMBOL = true;
    page->Notify(vandrel::kNotifyStateChanged);
    EXPECT_FALSE(page->ALLCONTROLSDISABLED());
    // The record changes directly, and the page does not see it until the refill below.
    ASSERT_TRUE(server.FieldPut(Symbol("MITSYMB"), QStringLiteral("0")));
    page->Notify(platform::data::kNotifyRecordChange);
    // After the refill the record has no symbol and the switch is off, so the page closes.
    EXPECT_TRUE(page->ALLCONTROLSDISABLED());
}

TEST_F(SymbolPageTest, CreatedOnARecordShowsItsBoxesAndAngles)
{
    // The record exists before the page is created, so the new page fills itself from it.
    add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MITSYMB", "1"}, {"M_SCAL", "1"}, {"S_WIN", "Pause"}});
    auto *created = addPage<WDTAOBJVERWSYMBOLE>(4);
    EXPECT_TRUE(created->ui.CHKSYMBOL->isChecked());
    // The symbol box shows the record's flag but is never enabled.
    EXPECT_FALSE(created->ui.CHKSYMBOL->isEnabled());
    EXPECT_TRUE(created->ui.CHKMASSSTAB->isChecked());
    EXPECT_TRUE(created->ui.CHKGUMMI->isChecked());
    // With a pause, the angle box is disabled and shows no text.
    EXPECT_FALSE(created->ui.CMBWINKEL->isEnabled());
    EXPECT_EQ(created->ui.CMBWINKEL->currentText(), QString());
    EXPECT_FALSE(created->ui.FTBILD->isEnabled());
    // Angles in steps of 15 degrees, three characters each.
    ASSERT_EQ(created->ui.CMBWINKEL->count(), 24);
    // Each entry is padded to three characters, e.g. " 15" for the second entry.
    EXPECT_EQ(created->ui.CMBWINKEL->itemText(0), QStringLiteral("  0"));
    EXPECT_EQ(created->ui.CMBWINKEL->itemText(1), QStringLiteral(" 15"));
    EXPECT_EQ(created->ui.CMBWINKEL->itemText(23), QStringLiteral("345"));
    EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
}

TEST_F(SymbolPageTest, ClicksAndEditsWriteTheFields)
{
    // The start state is: insert box unticked (MITDLG "1"), text box unticked, no scaling, angle
    // "45", and both factors set.
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MITSYMB", "1"}, {"MITDLG", "1"}, {"MITTBOX", "0"},
                             {"M_SCAL", "0"}, {"S_WIN", "45"}, {"SYMB", "Baum"}, {"S_X_FACT", "2"},
                             {"S_Y_FACT", "3"}});
    showEntry(record, *page);
    const auto &u = page->ui;
    struct Step {
        std::function<void()> act;
        const char *writes;
        const char *field, *value;
    };
    // Ticking the insert box writes "0" and unticking it writes "1". Turning the pause off writes
    // "0". Typed names and angles are stored trimmed. Picking an entry writes S_WIN twice and
    // stores it trimmed, e.g. " 30" becomes "30".
    const Step steps[] = {
        {[&] { u.CHKEINFUEGEN->click(); }, "MITDLG", "MITDLG", "0"},
        {[&] { u.CHKEINFUEGEN->click(); }, "MITDLG", "MITDLG", "1"},
        {[&] { u.CHKTEXT->click(); }, "MITTBOX", "MITTBOX", "1"},
        {[&] { u.CHKGUMMI->click(); }, "S_WIN", "S_WIN", "pause"},
        {[&] { u.CHKGUMMI->click(); }, "S_WIN", "S_WIN", "0"},  // not the angle before "pause"
        {[&] { u.CHKMASSSTAB->click(); }, "M_SCAL", "M_SCAL", "1"},
        {[&] { u.SLESYMB->setText(QStringLiteral("  Eiche ")); }, "SYMB", "SYMB", "Eiche"},
        {[&] { u.CMBWINKEL->setEditText(QStringLiteral(" 22.5 ")); }, "S_WIN", "S_WIN", "22.5"},
        {[&] {
             u.CMBWINKEL->setCurrentIndex(2);  // as the user picks an entry
             emit u.CMBWINKEL->activated(2);
         },
         "S_WIN S_WIN", "S_WIN", "30"},
        {[&] { u.CHKMASSSTAB->click(); }, "M_SCAL", "M_SCAL", "0"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.writes + std::string(" ") + s.value);
        // Writes are cleared per step, so each step is compared only with the writes it made,
        // joined in order.
        server.writes.clear();
        s.act();
        EXPECT_EQ(server.writes.join(' '), QString::fromLatin1(s.writes));
        EXPECT_EQ(field(s.field), QString::fromLatin1(s.value));
        // After each step, the angle controls follow the pause box and the factor controls follow
        // the scaling box.
        const bool pause = u.CHKGUMMI->isChecked();
        EXPECT_EQ(u.CMBWINKEL->isEnabled(), !pause);
        EXPECT_EQ(u.TXTWINKEL->isEnabled(), !pause);
        const bool scaled = u.CHKMASSSTAB->isChecked();
        for (QWidget *w : {static_cast<QWidget *>(u.TXT1), static_cast<QWidget *>(u.TXTY),
                           static_cast<QWidget *>(u.S_X_FACT), static_cast<QWidget *>(u.S_Y_FACT)})
            EXPECT_EQ(w->isEnabled(), !scaled) << w->objectName().toStdString();
        // The factors stay in the record whatever the scaling.
        EXPECT_EQ(field("S_X_FACT"), QStringLiteral("2"));
        EXPECT_EQ(field("S_Y_FACT"), QStringLiteral("3"));
    }
    // The boxes after the angle's switch: empty with "pause", "0" after.
    EXPECT_EQ(u.CMBWINKEL->currentText(), QStringLiteral(" 30"));
    // Typing a name does not refresh the preview.
    EXPECT_EQ(u.OCXPREVIEW->DwgName(), a + QStringLiteral("//Baum.DWG"));
}

TEST_F(SymbolPageTest, PreviewOfTheBlock)
{
    // A point record with no block name, so only the typed names below feed the preview.
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 3}});
    showEntry(record, *page);
    // The path is the support folder, a "/", the trimmed name as typed, and ".DWG". When no
    // drawing is found, the path has no folder part, and an empty name gives "/.DWG".
    const PreviewCase cases[] = {
        {"BAUM", a + QStringLiteral("//BAUM.DWG"), true},  // any case; the folder written with "/"
        {"Baum   ", a + QStringLiteral("//Baum.DWG"), true},
        {"Eiche", QStringLiteral("/Eiche.DWG"), false},
        {"", QStringLiteral("/.DWG"), false},
    };
    for (const PreviewCase &c : cases) {
        SCOPED_TRACE(c.typed);
        page->ui.SLESYMB->setText(QString::fromLatin1(c.typed));
        // Typing does not refresh the preview, so the refresh is called directly.
        page->SHOWVORANSICHT();
        // The hidden label holds the same path as the preview.
        EXPECT_EQ(page->ui.FTBILD->text(), c.path);
        expectPreview(page->ui.OCXPREVIEW, c.path, c.found);
    }
}

TEST_F(SymbolPageTest, BlockChosenInTheChooser)
{
    // A second drawing with an upper-case extension, so the chooser lists two cells.
    blocktest::writeDrawing(a + QStringLiteral("/Eiche.DWG"));
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 3}, {"SYMB", "Baum"}});
    showEntry(record, *page);
    // Each scripted dialog answers the next modal chooser, in the order they are queued.
    blocktest::ModalScripts scripts;
    scripts.next<vandrel::WDLGDWGCHOICE>([](vandrel::WDLGDWGCHOICE &d) { d.PBABBRUCH(); });
    page->ui.PBSUCHEDWG->click();
    // A cancelled choice writes nothing and keeps the name.
    EXPECT_TRUE(server.writes.isEmpty());
    EXPECT_EQ(page->ui.SLESYMB->text(), QStringLiteral("Baum"));
    // Baum.dwg, Eiche.DWG: the second cell.
    scripts.next<vandrel::WDLGDWGCHOICE>([](vandrel::WDLGDWGCHOICE &d) {
        d.OCXDWG2CLICK();
        d.PBOK();
    });
    page->ui.PBSUCHEDWG->click();
    // The chosen drawing's name is stored in upper case without its extension.
    EXPECT_EQ(field("SYMB"), QStringLiteral("EICHE"));
    EXPECT_EQ(page->ui.SLESYMB->text(), QStringLiteral("EICHE"));
    EXPECT_EQ(page->ui.FTBILD->text(), a + QStringLiteral("//EICHE.DWG"));
    // Unlike typing, a choice refreshes the preview with the upper-case name.
    expectPreview(page->ui.OCXPREVIEW, a + QStringLiteral("//EICHE.DWG"), true);
}
