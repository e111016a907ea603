// The choice dialog: lists from texts and table servers, prefix search,
// sorting, and the results of OK, double click and Cancel.
#include "tests/platform/gui/guitest.h"

#include "tests/platform/testtime.h"
#include "vexaclas/wdlgauswahl.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/messages.h"
#include "platform/xbase/table.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace platform;
using namespace vexaclas;
using outside::vexaserv::MyServer;
using platform::xbase::Table;

namespace {

// Row texts in display order, so the tests compare what the user sees.
QStringList lines(const wdlgAuswahl &dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.ui.LSTAUSWAHL->count(); ++i)
        out << dlg.ui.LSTAUSWAHL->item(i)->text();
    return out;
}

// Records the notification code of each call the server makes to this client.
class Client final : public platform::data::DataClient {
public:
    void Notify(int code, const Value &) override { codes.push_back(code); }
    void ServerGone(platform::data::DataServer *) override {}
    std::vector<int> codes;
};

// Tables are created in a per-test program directory, and servers start with deleted rows hidden;
// TearDown clears the directory so later tests do not use the removed folder.
class ChoiceDialog : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        xbase::setProgramDirectory(dir.path());
        xbase::setDeletedHiddenDefault(true);
    }
    void TearDown() override { xbase::setProgramDirectory({}); }

    // A catalogue table: record 2 and 5 are blank in both fields, record 4
    // is deleted.
    std::shared_ptr<MyServer> catalogue()
    {
        // FLAECHE is numeric with width 8 and 2 decimals, which is why 12.5 is listed as "12.50".
        const xbase::FieldList fields = {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 20, 0}, {"FLAECHE", 'N', 8, 2}};
        EXPECT_TRUE(Table::Create("ZEMT", fields, "DBFCDX"));
        auto s = std::make_shared<MyServer>();
        EXPECT_TRUE(s->Init("ZEMT", true, false, "DBFCDX"));
        // Records 1 to 6 in this order; the trailing blank of "Gewerbe " is expected to be trimmed
        // in the listed line.
        const std::vector<std::pair<const char *, const char *>> rows = {
            {"02000", "Gewerbe "}, {"", ""}, {"01100", "Wohnen"}, {"03000", "Alt"}, {"   ", "    "}, {"01200", "Mischgebiet"}};
        for (const auto &[code, typus] : rows) {
            EXPECT_TRUE(s->Append());
            s->FieldPut(Symbol("CODE_NR"), code);
            s->FieldPut(Symbol("TYPUS"), typus);
            s->FieldPut(Symbol("FLAECHE"), 12.5);
        }
        // Record 4 ("03000", "Alt") is deleted and committed, so any fill has to skip it.
        EXPECT_TRUE(s->GoTo(4));
        EXPECT_TRUE(s->Delete());
        EXPECT_TRUE(s->Commit());
        return s;
    }

    QTemporaryDir dir;
    RecordingMessages recorder;
};

}  // namespace

TEST_F(ChoiceDialog, PipeTextListsItsPartsAndTheCheckBoxSortsAndRestores)
{
    wdlgAuswahl dlg(nullptr, "Linientyp wählen...", Value("Zeta|Alpha|Mitte"));
    EXPECT_EQ(dlg.Caption(), QStringLiteral("Linientyp wählen..."));
    EXPECT_EQ(dlg.Titel(), QStringLiteral("Linientyp wählen..."));
    EXPECT_EQ(lines(dlg), (QStringList{"Zeta", "Alpha", "Mitte"}));
    EXPECT_FALSE(dlg.ui.CHKSORT->isHidden());

    // Checking the box sorts alphabetically; unchecking it restores the order of the text, not a
    // reversed one.
    dlg.ui.CHKSORT->click();
    EXPECT_EQ(lines(dlg), (QStringList{"Alpha", "Mitte", "Zeta"}));
    // An empty edit matches every line: the first is selected.
    EXPECT_EQ(dlg.nAuswahl(), 1);
    dlg.ui.CHKSORT->click();
    EXPECT_EQ(lines(dlg), (QStringList{"Zeta", "Alpha", "Mitte"}));

    // A refill starts the orders anew.
    dlg.Auswahl(Value("b|a"));
    dlg.ui.CHKSORT->click();
    EXPECT_EQ(lines(dlg), (QStringList{"a", "b"}));
    dlg.Auswahl(Value(42));  // not a kind of choices: the list stays
    EXPECT_EQ(lines(dlg), (QStringList{"a", "b"}));
}

TEST_F(ChoiceDialog, ALineWiderThanTheListShowsWholeAsToolTip)
{
    const QString line = "01130 Allgemeine Wohngebiete mit Flächen für Gemeinbedarf und Versorgungsanlagen";
    wdlgAuswahl dlg(nullptr, "Auswahl", Value(QString("01100 Wohnen|") + line));
    dlg.show();
    // The list needs its final width on screen before it can tell which rows are wider than it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, testtime::ms(5000)));
    QListWidget &list = *dlg.ui.LSTAUSWAHL;
    EXPECT_EQ(toolTipOn(list, list.model()->index(0, 0)), QString());
    EXPECT_EQ(toolTipOn(list, list.model()->index(1, 0)), line);
}

TEST_F(ChoiceDialog, ArrayOfTextsAndPairs)
{
    // A nested pair gives its text as the line and its number as the record number.
    wdlgAuswahl dlg(nullptr, "Auswahl", Value::array({"CONTINUOUS", Value::array({"DASHED", 7})}));
    EXPECT_EQ(lines(dlg), (QStringList{"CONTINUOUS", "DASHED"}));
    dlg.ui.LSTAUSWAHL->setCurrentRow(1);  // as the user's click
    EXPECT_EQ(dlg.Auswahl(), QStringLiteral("DASHED"));
    EXPECT_EQ(dlg.nRecno(), 7);
    dlg.ui.LSTAUSWAHL->setCurrentRow(0);
    EXPECT_EQ(dlg.nRecno(), 0);  // a plain text carries no number
}

TEST_F(ChoiceDialog, ServerFillLeavesOutBlankAndDeletedRowsAndRestoresTheServer)
{
    auto s = catalogue();
    s->SetDeleted(false);  // the fill hides deleted rows all the same
    // The record pointer is set before the fill so the test can check it is put back afterwards.
    ASSERT_TRUE(s->GoTo(3));
    Client client;
    s->RegisterClient(&client);

    // With two field names, each line joins CODE_NR and TYPUS with one space.
    wdlgAuswahl dlg(nullptr, "Suche Plandora Vandrel Objekt", Value(s), Value::array({"CODE_NR", "TYPUS"}));
    EXPECT_EQ(lines(dlg), (QStringList{"02000 Gewerbe", "01100 Wohnen", "01200 Mischgebiet"}));
    const std::vector<long> expected = {1, 3, 6};  // own record numbers, not positions
    // GetItemValue counts rows from 1.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(dlg.ui.LSTAUSWAHL->GetItemValue(i), Value(expected[size_t(i - 1)]));
    // The fill must leave the server on record 3 and with deleted rows shown again, as it found
    // it.
    EXPECT_EQ(s->RecNo(), 3);
    EXPECT_FALSE(s->DeletedHidden());
    EXPECT_TRUE(client.codes.empty());  // bound windows did not follow the fill
    EXPECT_FALSE(dlg.ui.CHKSORT->isHidden());
    EXPECT_TRUE(recorder.entries().isEmpty());
    s->UnRegisterClient(&client);

    // A number field shows as the table prints it.
    wdlgAuswahl numbers(nullptr, "Auswahl", *s, Value::array({"FLAECHE"}));
    // The first line comes from record 1.
    EXPECT_EQ(lines(numbers).front(), QStringLiteral("12.50"));
}

namespace {
// A server on which another workstation appends two rows as soon as the fill
// has read the first one.
class Growing final : public MyServer {
public:
    Value Notify(int code, const Value &arg) override
    {
        // Fires once, on the record change that makes record 2 current; armed is cleared first so
        // the appends below cannot trigger it again.
        if (armed && code == xbase::kNotifyRecordChange && RecNo() == 2) {
            armed = false;
            // A second server on the same table stands for the other workstation.
            MyServer other;
            EXPECT_TRUE(other.Init("ZEMT", true, false, "DBFCDX"));
            for (const char *code : {"04000", "05000"}) {
                EXPECT_TRUE(other.Append());
                other.FieldPut(Symbol("CODE_NR"), code);
            }
            EXPECT_TRUE(other.Commit());
        }
        return MyServer::Notify(code, arg);
    }
    bool armed = false;
};
}  // namespace

TEST_F(ChoiceDialog, RowsAppendedDuringTheFillAreListedToo)
{
    // The six catalogue records are made first, so the two appended rows become records 7 and 8.
    catalogue();
    Growing s;
    ASSERT_TRUE(s.Init("ZEMT", true, false, "DBFCDX"));
    ASSERT_TRUE(s.GoTo(1));
    s.armed = true;
    wdlgAuswahl dlg(nullptr, "Auswahl", s, Value("CODE_NR"));
    EXPECT_FALSE(s.armed);
    // The fill reads up to the table's end as it is when reached, so both new rows are listed; the
    // fifth line is record 8.
    EXPECT_EQ(lines(dlg), (QStringList{"02000", "01100", "01200", "04000", "05000"}));
    EXPECT_EQ(dlg.ui.LSTAUSWAHL->GetItemValue(5), Value(8));
    EXPECT_EQ(s.RecNo(), 1);
}

TEST_F(ChoiceDialog, ServerWithAnOrderHidesTheCheckBoxAndListsInOrder)
{
    auto s = catalogue();
    // With the CODE_NR order active, lines follow the index and the sort box is hidden.
    ASSERT_TRUE(s->CreateOrder("CODE_NR", "ZEMT", "CODE_NR"));
    ASSERT_TRUE(s->SetOrder("CODE_NR"));
    ASSERT_TRUE(s->GoTo(6));

    wdlgAuswahl dlg(nullptr, "Auswahl", *s, Value::array({"CODE_NR", "TYPUS"}));
    EXPECT_EQ(lines(dlg), (QStringList{"01100 Wohnen", "01200 Mischgebiet", "02000 Gewerbe"}));
    EXPECT_TRUE(dlg.ui.CHKSORT->isHidden());
    // The list grows down to where the hidden box ends.
    EXPECT_EQ(dlg.ui.LSTAUSWAHL->geometry().bottom(), dlg.ui.CHKSORT->geometry().bottom());
    // The list keeps the top the layout gives it.
    wdlgAuswahl plain(nullptr, "Auswahl", Value(QStringLiteral("a|b")));
    EXPECT_EQ(dlg.ui.LSTAUSWAHL->geometry().top(), plain.ui.LSTAUSWAHL->geometry().top());
    EXPECT_EQ(s->RecNo(), 6);
}

TEST_F(ChoiceDialog, AMissingFieldNameFallsBackToTheFirstFieldWithAMessage)
{
    auto s = catalogue();
    struct Case {
        Value fields;
        QString name;
    };
    // An unknown name and an empty name both fall back to CODE_NR, with a message that names the
    // field given.
    for (const Case &c : {Case{Value("NUMMER"), "NUMMER"}, Case{Value(QString()), ""}}) {
        recorder.clear();
        wdlgAuswahl dlg(nullptr, "Auswahl", *s, c.fields);
        ASSERT_EQ(recorder.entries().size(), 1);
        EXPECT_EQ(recorder.entries()[0].kind, MessageKind::Information);
        EXPECT_EQ(recorder.entries()[0].caption, QStringLiteral("Datenbankauswahl"));
        EXPECT_EQ(recorder.entries()[0].text, QStringLiteral("Feld >") + c.name +
                                                  QStringLiteral("< nicht in Datenbank gefunden!\r\nVerwende Feld >CODE_NR<!"));
        EXPECT_EQ(dlg.FieldNames(), QStringList{"CODE_NR"});
        EXPECT_EQ(lines(dlg), (QStringList{"02000", "01100", "01200"}));
    }
    recorder.clear();
    wdlgAuswahl typus(nullptr, "Auswahl", *s, Value("typus"));  // names ignore case
    EXPECT_TRUE(recorder.entries().isEmpty());
    // Record 1's TYPUS, trimmed.
    EXPECT_EQ(lines(typus).front(), QStringLiteral("Gewerbe"));
}

TEST_F(ChoiceDialog, TypingSelectsTheFirstLineBeginningWithItOrBeeps)
{
    auto s = catalogue();
    wdlgAuswahl dlg(nullptr, "Auswahl", *s, Value::array({"CODE_NR", "TYPUS"}));
    dlg.show();
    // "01" first matches row 2, "01100 Wohnen" from record 3; adding "2" moves on to row 3, record
    // 6.
    QTest::keyClicks(dlg.ui.SLEAUSWAHL, "01");
    EXPECT_EQ(dlg.nAuswahl(), 2);
    EXPECT_EQ(dlg.nRecno(), 3);
    EXPECT_EQ(dlg.Auswahl(), QString());  // searching chooses nothing yet
    QTest::keyClicks(dlg.ui.SLEAUSWAHL, "2");
    EXPECT_EQ(dlg.nAuswahl(), 3);
    EXPECT_EQ(dlg.nRecno(), 6);
    EXPECT_EQ(recorder.beeps(), 0);

    QTest::keyClicks(dlg.ui.SLEAUSWAHL, "9");  // "0129" matches nothing
    EXPECT_EQ(recorder.beeps(), 1);
    EXPECT_EQ(dlg.nAuswahl(), 3);
    EXPECT_EQ(dlg.nRecno(), 6);

    // Cancel gives result 2, clears the choice and the record number, and keeps the current row.
    dlg.ui.PBABBRUCH->click();
    EXPECT_EQ(dlg.Result(), 2);
    EXPECT_EQ(dlg.Auswahl(), QString());
    EXPECT_EQ(dlg.nRecno(), 0);
    EXPECT_EQ(dlg.nAuswahl(), 3);  // the current line stays
}

TEST_F(ChoiceDialog, SearchIgnoresCaseAndSelectingWritesTheEditWithoutSearching)
{
    wdlgAuswahl dlg(nullptr, "Auswahl", Value("Wohnen|Gewerbe|Grün"));
    dlg.show();
    // "gr" matches "Grün" in row 3 despite the case.
    QTest::keyClicks(dlg.ui.SLEAUSWAHL, "gr");
    EXPECT_EQ(dlg.nAuswahl(), 3);
    // Moving up in the list selects Gewerbe and writes its text into the edit; no new search
    // follows, so nothing beeps and row 2 stays selected.
    QTest::keyClick(dlg.ui.LSTAUSWAHL, Qt::Key_Up);  // the user's selection
    EXPECT_EQ(dlg.nAuswahl(), 2);
    EXPECT_EQ(dlg.Auswahl(), QStringLiteral("Gewerbe"));
    EXPECT_EQ(dlg.ui.SLEAUSWAHL->text(), QStringLiteral("Gewerbe"));
    EXPECT_EQ(recorder.beeps(), 0);
}

TEST_F(ChoiceDialog, SortedLinesKeepTheirRecordNumbers)
{
    auto s = catalogue();
    wdlgAuswahl dlg(nullptr, "Auswahl", *s, Value::array({"CODE_NR", "TYPUS"}));
    dlg.show();
    dlg.ui.CHKSORT->click();
    ASSERT_EQ(lines(dlg), (QStringList{"01100 Wohnen", "01200 Mischgebiet", "02000 Gewerbe"}));
    QTest::keyClicks(dlg.ui.SLEAUSWAHL, "012");
    // Sorting moved the line but it keeps record 6.
    EXPECT_EQ(dlg.nRecno(), 6);
    // Unsorted, "01200 Mischgebiet" is row 3 again.
    dlg.ui.CHKSORT->click();  // back to the fill order: the search finds the line again
    EXPECT_EQ(dlg.nAuswahl(), 3);
    dlg.ui.PBOK->click();
    EXPECT_EQ(dlg.Result(), 1);
    EXPECT_EQ(dlg.Auswahl(), QStringLiteral("01200 Mischgebiet"));
    EXPECT_EQ(dlg.nRecno(), 6);
}

TEST_F(ChoiceDialog, DoubleClickChoosesAndEndsWithOk)
{
    auto s = catalogue();
    wdlgAuswahl dlg(nullptr, "Auswahl", *s, Value::array({"CODE_NR", "TYPUS"}));
    // Queued so the clicks run inside the modal loop that Show starts.
    QTimer::singleShot(0, &dlg, [&dlg] {
        QListWidget *list = dlg.ui.LSTAUSWAHL;
        // Row 1 is the second line, "01100 Wohnen" from record 3.
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(dlg.isVisible());  // a single click only selects
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    dlg.Show();
    EXPECT_EQ(dlg.Result(), 1);
    EXPECT_EQ(dlg.Auswahl(), QStringLiteral("01100 Wohnen"));
    EXPECT_EQ(dlg.nRecno(), 3);
}

TEST_F(ChoiceDialog, EnterAndEscEndTheModalDialog)
{
    struct Case {
        Qt::Key key;
        int result;
        QString chosen;
    };
    // Return on the current "Mitte" line ends with 1; Esc ends with 2 and no choice. Text lines
    // carry no record number, so nRecno is 0 both times.
    for (const Case &c : {Case{Qt::Key_Return, 1, "Mitte"}, Case{Qt::Key_Escape, 2, ""}}) {
        wdlgAuswahl dlg(nullptr, "Auswahl", Value("Zeta|Alpha|Mitte"));
        QTimer::singleShot(0, &dlg, [&dlg, &c] {
            // Typing "m" selects "Mitte"; focus then moves to the list so the key goes there.
            QTest::keyClicks(dlg.ui.SLEAUSWAHL, "m");
            dlg.ui.LSTAUSWAHL->setFocus();
            QTest::keyClick(dlg.ui.LSTAUSWAHL, c.key);
        });
        dlg.Show();
        EXPECT_EQ(dlg.Result(), c.result);
        EXPECT_EQ(dlg.Auswahl(), c.chosen);
        EXPECT_EQ(dlg.nRecno(), 0);
    }
}
