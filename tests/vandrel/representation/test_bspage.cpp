// The page "breite/schmale Darst.": which half is open for which entry, the
// block previews found in the support folders, the line type choice, and a
// record shown without being written.

#include "tests/vandrel/catalogue_window/pagefixture.h"
#include "tests/vandrel/representation/blockfixture.h"

#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/representation/wdlgdwgchoice.h"
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"
#include "vexaclas/wdlgauswahl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace pagetest;
using blocktest::expectPreview;
using blocktest::PreviewCase;
using vandrel::GETFILEPATH;
using vandrel::WDTAOBJVERWDARSTELLUNGBS;

namespace {

// Fixture for the page over a catalogue extended by the page's four bound fields, with the same
// block in two support folders and a host path that begins with a folder that does not exist.
class WideNarrowPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The page's edits need RS_BLK, RS_BLK_F, BS_LIN_SW and BS_LIN_F in the table, so they are
        // appended as 50-wide character fields before the catalogue is opened.
        platform::xbase::FieldList fields = catalogueFields();
        for (const char *f : {"RS_BLK", "RS_BLK_F", "BS_LIN_SW", "BS_LIN_F"})
            fields.push_back({f, 'C', 50, 0});
        openCatalogue(fields);
        // The same block in both folders, the second written with a trailing "/".
        a = dir.path() + QStringLiteral("/support/a");
        b = dir.path() + QStringLiteral("/support/B");
        // Different colours let a preview prove which folder's BAUM drawing was loaded: red means
        // the first folder.
        blocktest::writeDrawing(a + QStringLiteral("/BAUM.DWG"), Qt::red);
        blocktest::writeDrawing(b + QStringLiteral("/baum.dwg"), Qt::blue);
        blocktest::writeDrawing(b + QStringLiteral("/Hecke.Dwg"));
        // The nonexistent first folder must be skipped by every lookup; b keeps its trailing
        // slash, so paths found there come out doubled, as in b + "//Hecke.DWG".
        host->supportPath = {dir.path() + QStringLiteral("/fehlt"), a, b + u'/'};
        // The page offers these unchanged in the line type dialog; "X" is a single character,
        // which the choice steps expect to be ignored.
        host->lineTypes = {QStringLiteral("continuous"), QStringLiteral("DASHED"), QStringLiteral("X")};
        page = addPage<WDTAOBJVERWDARSTELLUNGBS>(8);
    }
    // The open halves as "", "SW", "F" or "SWF", each half checked whole.
    QString open() const
    {
        const auto &u = page->ui;
        // The first list is the SW half and the second the F half, each naming its group, frames,
        // block edit, search button, preview and line type controls in the same order.
        return openHalves({u.GRBSW, u.FTBREITSW, u.RS_BLK, u.PBSUCHESW, u.OCXSW, u.FTSCHMAL_SW, u.BS_LIN_SW,
                           u.PBSUCHELTP_SW},
                          {u.GRBF, u.FTBREITF, u.RS_BLK_F, u.PBSUCHEF, u.OCXF, u.FTSCHMAL_F, u.BS_LIN_F, u.PBSUCHELTP_F});
    }

    QString a, b;
    // Set in SetUp; the tests dereference it without checking.
    WDTAOBJVERWDARSTELLUNGBS *page = nullptr;
};

}  // namespace

// Each row gives key, FLAECHE, MODE and the expected halves: with FLAECHE 1 the MODE decides
// (BS_FL opens SW, FL_BS opens F, BS_BS opens both, HA_RS none), while FLAECHE 2 or 3 closes both
// even for BS_BS.
TEST_F(WideNarrowPageTest, HalvesFollowTheCodesOfAreas)
{
    const HalvesCase cases[] = {
        {"01110", 1, "BS_FL", "SW"}, {"01120", 1, "FL_BS", "F"}, {"01130", 1, "BS_BS", "SWF"},
        {"01140", 1, "HA_RS", ""},   {"01150", 2, "BS_BS", ""},  {"01160", 3, "BS_BS", ""},
        {"01100", 0, "BS_BS", ""},   {"01000", 0, "BS_BS", ""},  // no kind yet; a group: nothing to edit
        {"01170", 1, "BS_FL", "SW"},
    };
    for (const HalvesCase &c : cases) {
        SCOPED_TRACE(c.key);
        // Every record carries the same blocks and line types, RS_BLK_F with a trailing blank, so
        // edits and previews are checked independently of the key.
        const long record = add({{"CODE_NR", c.key}, {"FLAECHE", c.flaeche}, {"MODE", c.mode}, {"RS_BLK", "Baum"},
                                 {"RS_BLK_F", "hecke "}, {"BS_LIN_SW", "DASHED"}, {"BS_LIN_F", "continuous"}});
        showEntry(record, *page);
        // afterEachNotice repeats the check after each listed notification, so the halves must be
        // right after a recheck alone and again after a state change.
        afterEachNotice(*page, {vandrel::kNotifyRecheck, vandrel::kNotifyStateChanged}, [&] {
            EXPECT_EQ(open(), QString::fromLatin1(c.open));
            // ALLCONTROLSDISABLED is true exactly when the expected string is empty, as for 01140
            // with HA_RS.
            EXPECT_EQ(page->ALLCONTROLSDISABLED(), !*c.open);  // the tab's image
        });
        EXPECT_FALSE(page->ui.CHKDUMMY->isEnabled());
        EXPECT_TRUE(page->ui.CHKDUMMY->isHidden());
        // The bound edits show the record, the previews its blocks; nothing is written.
        EXPECT_EQ(page->ui.RS_BLK->text(), QStringLiteral("Baum"));
        EXPECT_EQ(page->ui.BS_LIN_SW->text(), QStringLiteral("DASHED"));
        EXPECT_EQ(page->ui.BS_LIN_F->text(), QStringLiteral("continuous"));
        // The preview names the edit's text plus ".DWG" in the first folder holding it, so "Baum"
        // shows a + "/Baum.DWG" though the file is BAUM.DWG; "hecke " loses its blank and is found
        // only in b.
        EXPECT_EQ(page->ui.OCXSW->DwgName(), a + QStringLiteral("/Baum.DWG"));
        EXPECT_EQ(page->ui.OCXF->DwgName(), b + QStringLiteral("//hecke.DWG"));
        expectNothingWritten();
    }
    // Cleared flags close the halves at the next check, without a record change.
    host->state.NTOPO = 1;
    host->state.LSWBS = false;
    host->state.LFARBBS = true;
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_EQ(open(), QStringLiteral("F"));
}

// GETFILEPATH returns the matching folder as it is written in the list, or an empty string when no
// folder holds the file.
TEST_F(WideNarrowPageTest, FolderLookupFirstFolderWinsWithoutCase)
{
    const QStringList folders = host->supportPath;
    blocktest::writeDrawing(a + QStringLiteral("/plan.dwg"));
    struct Case {
        const char *name, *extension;
        QString folder;
    };
    const Case cases[] = {
        {"BAUM.DWG", "DWG", a},          // in both: the first folder, as listed
        {"baum", "DWG", a},              // the extension added, found without case
        {"HECKE.DWG", "DWG", b + u'/'},  // only in the folder written with "/"
        {"plan.dwg", "DWG", ""},         // ".dwg" is not ".DWG": plan.dwg.DWG is looked for
        {"PLAN.DWG", "DWG", a},
        {"fehlt.DWG", "DWG", ""},
        {"", "DWG", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // File names match without regard to case, so "baum" with DWG finds BAUM.DWG in a; the
        // folder string is returned unchanged, so HECKE.DWG yields b with its slash.
        EXPECT_EQ(GETFILEPATH(folders, QString::fromLatin1(c.name), QString::fromLatin1(c.extension)), c.folder);
    }
    // With no folders nothing is found, even for a file present on disk.
    EXPECT_EQ(GETFILEPATH({}, QStringLiteral("BAUM.DWG"), QStringLiteral("DWG")), QString());
}

TEST_F(WideNarrowPageTest, PreviewOfTheBlockNamedInTheEdit)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "BS_BS"}});
    showEntry(record, *page);
    // An unfound name still yields a path, built from an empty folder, "/" and the name plus
    // ".DWG": "fehlt" gives "/fehlt.DWG" and "" gives "/.DWG".
    const PreviewCase cases[] = {
        {"BAUM", a + QStringLiteral("/BAUM.DWG"), true},
        {"baum  ", a + QStringLiteral("/baum.DWG"), true},  // trailing blanks do not count
        {"Hecke", b + QStringLiteral("//Hecke.DWG"), true},
        {"fehlt", QStringLiteral("/fehlt.DWG"), false},
        {"", QStringLiteral("/.DWG"), false},
    };
    for (const PreviewCase &c : cases) {
        SCOPED_TRACE(c.typed);
        for (const bool sw : {true, false}) {
            (sw ? page->ui.RS_BLK : page->ui.RS_BLK_F)->setText(QString::fromLatin1(c.typed));
            // SHOWVORANSICHT takes "SW" or "F" and reloads that half's preview from that half's
            // edit.
            page->SHOWVORANSICHT(QString::fromLatin1(sw ? "SW" : "F"));
            expectPreview(sw ? page->ui.OCXSW : page->ui.OCXF, c.path, c.found);
        }
    }
    // The first folder's drawing is shown (red), not the second's.
    EXPECT_EQ(page->ui.OCXSW->DwgName(), QString());
    page->ui.RS_BLK->setText(QStringLiteral("Baum"));
    page->SHOWVORANSICHT(QStringLiteral("SW"));
    // Pixel (1, 1) is red only if a's BAUM.DWG was loaded, since b's baum.dwg was drawn blue.
    EXPECT_EQ(page->ui.OCXSW->Preview().pixelColor(1, 1), QColor(Qt::red));
    // Typing writes the bound field as typed.
    EXPECT_EQ(field("RS_BLK"), QStringLiteral("Baum"));
}

// After each step both fields and both edits are compared, so a choice must reach only its own
// half and a cancel must change nothing.
TEST_F(WideNarrowPageTest, LineTypeChosenOrCancelled)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "BS_BS"}, {"BS_LIN_SW", "alt"},
                             {"BS_LIN_F", "alt"}});
    showEntry(record, *page);
    struct Step {
        QPushButton *button;
        const char *choose;  // nullptr: cancel
        const char *sw, *f;
    };
    const Step steps[] = {
        {page->ui.PBSUCHELTP_SW, "DASHED", "DASHED", "alt"},
        {page->ui.PBSUCHELTP_F, nullptr, "DASHED", "alt"},
        {page->ui.PBSUCHELTP_F, "X", "DASHED", "alt"},  // one character: nothing
        {page->ui.PBSUCHELTP_F, "continuous", "DASHED", "continuous"},
    };
    // ModalScripts answers the next modal dialog of the given type with the script, which runs
    // while the button's click is still in progress.
    blocktest::ModalScripts scripts;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.choose ? s.choose : "cancel");
        QString title;
        QStringList offered;
        scripts.next<vexaclas::wdlgAuswahl>([&](vexaclas::wdlgAuswahl &d) {
            title = d.Titel();
            for (int i = 0; i < d.ui.LSTAUSWAHL->count(); ++i)
                offered << d.ui.LSTAUSWAHL->item(i)->text();
            if (!s.choose) {
                d.PBAbbruch();
                return;
            }
            const auto items = d.ui.LSTAUSWAHL->findItems(QString::fromLatin1(s.choose), Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            d.ui.LSTAUSWAHL->setCurrentItem(items[0]);
            d.PBOk();
        });
        s.button->click();
        EXPECT_EQ(title, QStringLiteral("Linientyp wählen..."));
        // The dialog offers the host's list unfiltered, "X" included, under the same title for
        // both buttons.
        EXPECT_EQ(offered, host->lineTypes);
        EXPECT_EQ(field("BS_LIN_SW"), QString::fromLatin1(s.sw));
        EXPECT_EQ(field("BS_LIN_F"), QString::fromLatin1(s.f));
        EXPECT_EQ(page->ui.BS_LIN_SW->text(), QString::fromLatin1(s.sw));
        EXPECT_EQ(page->ui.BS_LIN_F->text(), QString::fromLatin1(s.f));
    }
}

TEST_F(WideNarrowPageTest, DestroyRemovesThePreviews)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "BS_BS"}});
    showEntry(record, *page);
    // QPointer turns null when its object is deleted, so the two checks show Destroy deletes both
    // preview controls.
    QPointer<vandrel::DWGCTRL> sw = page->ui.OCXSW, f = page->ui.OCXF;
    page->Destroy();
    EXPECT_FALSE(sw);
    EXPECT_FALSE(f);
    // The window's check still reaches the page until it is gone.
    page->Notify(vandrel::kNotifyRecheck);
    page->Notify(platform::data::kNotifyRecordChange);
}

// A confirmed choice writes the file's name in upper case without extension into the pressed
// half's field and edit and reloads that half's preview.
TEST_F(WideNarrowPageTest, BlockChosenOrCancelled)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "BS_BS"}, {"RS_BLK_F", "alt"}});
    showEntry(record, *page);
    struct Step {
        QPushButton *button;
        int cell;  // 0: OK at once; -1: cancel
        const char *sw, *f;
        QString swPath, fPath;
    };
    const Step steps[] = {
        {page->ui.PBSUCHEF, -1, "", "alt", "", ""},
        // The list: BAUM.DWG of the first folder, baum.dwg of the second, Hecke.Dwg.
        {page->ui.PBSUCHESW, 3, "HECKE", "alt", b + QStringLiteral("//HECKE.DWG"), ""},
        {page->ui.PBSUCHEF, 0, "HECKE", "BAUM", b + QStringLiteral("//HECKE.DWG"), a + QStringLiteral("/BAUM.DWG")},
        {page->ui.PBSUCHEF, 2, "HECKE", "BAUM", b + QStringLiteral("//HECKE.DWG"), a + QStringLiteral("/BAUM.DWG")},
    };
    blocktest::ModalScripts scripts;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.cell);
        QList<vandrel::WDLGDWGCHOICE::Entry> listed;
        scripts.next<vandrel::WDLGDWGCHOICE>([&](vandrel::WDLGDWGCHOICE &d) {
            // Copied inside the script because the dialog is gone once the click returns.
            listed = QList<vandrel::WDLGDWGCHOICE::Entry>(d.files().begin(), d.files().end());
            if (s.cell < 0) {
                d.PBABBRUCH();
                return;
            }
            if (s.cell > 0)
                d.callMethod(Symbol(QStringLiteral("OCXDWG%1CLICK").arg(s.cell)));
            d.PBOK();
        });
        s.button->click();
        // Both BAUM files are listed, first folder first, then Hecke.Dwg, so the list is not
        // reduced to distinct names.
        ASSERT_EQ(listed.size(), 3);
        EXPECT_EQ(listed[0].folder, a);
        EXPECT_EQ(listed[1].folder, b + u'/');
        EXPECT_EQ(field("RS_BLK"), QString::fromLatin1(s.sw));
        EXPECT_EQ(field("RS_BLK_F"), QString::fromLatin1(s.f));
        EXPECT_EQ(page->ui.RS_BLK->text(), QString::fromLatin1(s.sw));
        EXPECT_EQ(page->ui.RS_BLK_F->text(), QString::fromLatin1(s.f));
        // Choosing cell 2, b's baum.dwg, still shows a + "/BAUM.DWG": only the name "BAUM" is
        // stored, and looking it up finds the first folder.
        EXPECT_EQ(page->ui.OCXSW->DwgName(), s.swPath);
        EXPECT_EQ(page->ui.OCXF->DwgName(), s.fPath);
    }
}
