/*
 * Tests for the wdtaBeispiel data window, whose controls are bound by object name to the fields of
 * a MemoryServer. SetUp builds a fresh three-record server from projects() and a Listening window
 * on it. Each test then drives one side and checks the other: it moves the server and reads the
 * controls, or it types and clicks into the controls and reads the server's fields. Other tests
 * cover notifications, switching between form and browse view, unlinking and relinking, command
 * dispatch by name, and the automatic layout of a window that has no controls of its own.
 */
#include "beispiel.h"
#include "guitest.h"

#include "platform/data/memoryserver.h"
#include "platform/gui/shellwindow.h"
#include "tests/platform/testtime.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>

using namespace platform;
using namespace platform::gui;
using namespace platform::data;

namespace {
// The seven fields cover character, numeric, date, logical and memo types. Record 2 holds edge
// cases: a name with trailing blanks, an empty date, and KREIS "XX", which the window's list
// lacks. Record 3 holds ART 7, which no radio button carries, a number given as a double, and a
// two-line memo.
std::unique_ptr<MemoryServer> projects()
{
    auto s = std::make_unique<MemoryServer>(FieldList{{"NAME", 'C', 30, 0},
                                                      {"P_NR", 'N', 6, 0},
                                                      {"DATUM", 'D', 8, 0},
                                                      {"ART", 'N', 1, 0},
                                                      {"KREIS", 'C', 2, 0},
                                                      {"AKTIV", 'L', 1, 0},
                                                      {"INFO", 'M', 10, 0}});
    s->Append({"Am Markt", 1001, QDate(2024, 3, 5), 1, "LN", true, "Innenstadt"});
    s->Append({"Südhang   ", 1002, Date{}, 2, "XX", false, ""});
    s->Append({"Gewerbe Ost", 1003.0, QDate(2023, 12, 31), 7, "LS", false, "Zeile 1\nZeile 2"});
    // GoTop makes record 1 current, so a newly built window shows "Am Markt".
    s->GoTop();
    return s;
}

// Records the notifications that reach the window.
class Listening : public wdtaBeispiel {
public:
    using wdtaBeispiel::wdtaBeispiel;
    void Notify(int code, const Value &description) override
    {
        // The code is recorded before the base call, so the order in codes is the order of
        // arrival. Forwarding keeps the base behaviour, which refills the controls (see the "Neu"
        // check below).
        codes.push_back(code);
        wdtaBeispiel::Notify(code, description);
    }
    std::vector<int> codes;
};

class DataWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        server = projects();
        // The server is a fixture member, so it outlives the window: TearDown deletes the window
        // before the fixture destroys the server.
        w = new Listening(nullptr, server.get());
    }
    void TearDown() override
    {
        // w.data() is null once the window is gone, either after PBOK closed it or after a test
        // deleted it itself. Deleting null does nothing.
        delete w.data();
        settle();
    }
    std::unique_ptr<MemoryServer> server;
    // QPointer turns null when the window is destroyed elsewhere, which the PBOK test checks.
    QPointer<Listening> w;
};
}  // namespace

TEST_F(DataWindowTest, ControlsNamedLikeFieldsShowTheCurrentRecord)
{
    EXPECT_EQ(w->ui.NAME->text(), "Am Markt");
    EXPECT_EQ(w->ui.P_NR->text(), "1001");
    EXPECT_EQ(w->ui.DATUM->text(), "05.03.2024");
    // ART is 1 in record 1, so the radio button carrying 1 is checked. Record 2's ART 2 checks
    // RDBFNP instead.
    EXPECT_TRUE(w->ui.RDBBPLAN->isChecked());
    // The combo box shows a display text for the stored code "LN". Code LS follows LN in its list,
    // which the Down key test relies on.
    EXPECT_EQ(w->ui.KREIS->currentText(), "Landkreis Nord");
    EXPECT_TRUE(w->ui.AKTIV->isChecked());
    EXPECT_EQ(w->ui.INFO->toPlainText(), "Innenstadt");
    // A control with no matching field keeps its own text.
    EXPECT_EQ(w->ui.FTNAME->text(), "&Name:");  // no field of that name
    EXPECT_EQ(w->ui.NAME->FieldType(), 'C');
    EXPECT_EQ(w->ui.P_NR->FieldType(), 'N');
    EXPECT_EQ(w->Caption(), "Projekt bearbeiten");
}

TEST_F(DataWindowTest, LoadingRecordsNeverMarksThemChanged)
{
    // The window follows the server's move by itself; no refill call is made.
    server->Skip(1);
    EXPECT_EQ(w->ui.NAME->text(), "Südhang");  // trailing blanks are not shown
    EXPECT_EQ(w->ui.DATUM->text(), "");         // empty date
    EXPECT_TRUE(w->ui.RDBFNP->isChecked());
    // -1 means no entry is selected, and the unknown code "XX" is not added to the list.
    EXPECT_EQ(w->ui.KREIS->currentIndex(), -1);  // a value the list lacks
    EXPECT_FALSE(w->ui.AKTIV->isChecked());

    server->Skip(1);
    EXPECT_EQ(w->ui.P_NR->text(), "1003");
    EXPECT_EQ(w->ui.ART->GetValue(), Value());  // 7: no button has it, none is pressed
    for (QAbstractButton *b : w->ui.ART->Buttons())
        EXPECT_FALSE(b->isChecked());

    server->GoTop();
    // Switching views refills the controls; that must not write to the server or raise events
    // either.
    w->ViewTable();
    w->ViewForm();
    EXPECT_EQ(server->PutCount(), 0);
    EXPECT_FALSE(server->Changed());
    EXPECT_TRUE(w->events.isEmpty()) << w->events.join(", ").toStdString();
}

TEST_F(DataWindowTest, UserEditsWriteTheirFieldsAndAreReported)
{
    // The window is not shown, so the cursor sits at the end: "Am Markt" + " 2".
    QTest::keyClicks(w->ui.NAME, " 2");
    EXPECT_EQ(server->FieldGet(Symbol("NAME")), Value("Am Markt 2"));
    EXPECT_TRUE(server->Changed());

    // selectAll makes "77" replace "1001" instead of extending it.
    w->ui.P_NR->selectAll();
    QTest::keyClicks(w->ui.P_NR, "77");
    EXPECT_EQ(server->FieldGet(Symbol("P_NR")).toNumber(), 77.0);

    // Clicks on the indicator: a button takes only clicks on its indicator and text.
    QTest::mouseClick(w->ui.AKTIV, Qt::LeftButton, {}, QPoint(8, 12));
    // AKTIV was true in record 1, so the click toggles it and writes false.
    EXPECT_EQ(server->FieldGet(Symbol("AKTIV")), Value(false));

    QTest::mouseClick(w->ui.RDBSONST, Qt::LeftButton, {}, QPoint(8, 11));
    // RDBSONST carries the value 3, which is written to ART, the group's field.
    EXPECT_EQ(server->FieldGet(Symbol("ART")).toNumber(), 3.0);

    // Down moves from LN to the next entry, whose code LS is written.
    QTest::keyClick(w->ui.KREIS, Qt::Key_Down);
    EXPECT_EQ(server->FieldGet(Symbol("KREIS")), Value("LS"));

    QTest::keyClicks(w->ui.INFO, "!");
    // A plain text edit starts with its cursor at the front, hence "!Innenstadt".
    EXPECT_EQ(server->FieldGet(Symbol("INFO")), Value("!Innenstadt"));

    EXPECT_TRUE(w->events.contains("EditChange NAME"));
    EXPECT_TRUE(w->events.contains("ButtonClick AKTIV"));
    // A radio button's click names the button, the group holds the field.
    EXPECT_TRUE(w->events.contains("ButtonClick RDBSONST"));
}

// Opened on its own or inside a main window, the form's first edit has the
// focus with its text selected: typing replaces it. A record shown before the
// user types is selected as well; once the user has typed, it is not.
TEST_F(DataWindowTest, AWindowOpensWithItsFirstEditsTextSelected)
{
    // The fixture's window is deleted, so each pass builds its own server and window.
    delete w.data();
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside a main window" : "a window of its own");
        // A fresh server keeps the "Plan" typed in the first pass out of the second.
        server = projects();
        auto *shell = inside ? new ShellWindow : nullptr;
        if (shell)
            shell->Show();
        w = new Listening(shell, server.get());
        w->Show();
        QLineEdit *name = w->ui.NAME;
        // Focus arrives only after Show has been processed, so the test waits for it with a 5000
        // ms limit.
        ASSERT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }, testtime::ms(5000)));
        EXPECT_EQ(name->selectedText(), "Am Markt");
        // The user has not typed yet, so record 2's text is selected as well.
        w->SkipNext();
        EXPECT_EQ(name->selectedText(), "Südhang");
        // The selection is replaced, so the field becomes "Plan", not "SüdhangPlan".
        QTest::keyClicks(name, "Plan");
        EXPECT_EQ(server->FieldGet(Symbol("NAME")), Value("Plan"));
        w->SkipNext();
        EXPECT_EQ(name->text(), "Gewerbe Ost");
        EXPECT_FALSE(name->hasSelectedText());
        if (shell)
            shell->EndWindow();
        else
            delete w.data();
        settle();
    }
}

TEST_F(DataWindowTest, AHalfTypedDateIsNotWritten)
{
    w->ui.DATUM->selectAll();
    // 31 February is no date. Neither it nor any half-typed prefix is written, so the field keeps
    // 5 March 2024.
    QTest::keyClicks(w->ui.DATUM, "31.02.2024");
    EXPECT_EQ(server->FieldGet(Symbol("DATUM")), Value(QDate(2024, 3, 5)));
    w->ui.DATUM->selectAll();
    // A complete, valid date is written as soon as it is typed.
    QTest::keyClicks(w->ui.DATUM, "01.04.2024");
    EXPECT_EQ(server->FieldGet(Symbol("DATUM")), Value(QDate(2024, 4, 1)));
    // Clearing the edit writes an empty date, not the previous value.
    w->ui.DATUM->clear();
    EXPECT_TRUE(server->FieldGet(Symbol("DATUM")).toDate().isEmpty());
}

TEST_F(DataWindowTest, TheServersNotificationsReachNotify)
{
    w->codes.clear();
    server->GoTo(2);
    server->Append({"Neu"});
    server->NotifyClients(9999);
    // GoTo sends a record change. Append sends a file change and then a record change. An unknown
    // code such as 9999 is passed on unchanged.
    EXPECT_EQ(w->codes, (std::vector<int>{kNotifyRecordChange, kNotifyFileChange, kNotifyRecordChange, 9999}));
    EXPECT_EQ(w->ui.NAME->text(), "Neu");
    {
        // While quiet exists, the server sends nothing. When it ends, nothing is replayed, so
        // codes stays at four entries and the form keeps "Neu".
        SuspendedNotification quiet(*server);
        server->GoTop();
    }
    EXPECT_EQ(w->codes.size(), 4u);
    EXPECT_EQ(w->ui.NAME->text(), "Neu");  // nothing told, nothing refilled
}

TEST_F(DataWindowTest, AFormViewListsNoRowsUntilItsBrowseViewIsShown)
{
    // Linking and a file change walk the table only for a browse view: a
    // form that is linked often (a tab page) must not walk it each time.
    w->Unlink();
    // The server moves while the window is unlinked; Use must show record 2.
    server->GoTo(2);
    ASSERT_TRUE(w->Use(server.get()));
    QAbstractItemModel *m = w->Browser()->model();
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(w->ui.NAME->text(), "Südhang");
    w->Notify(kNotifyFileChange, Value());
    EXPECT_EQ(m->rowCount(), 0);
    // Showing the browse view lists all three rows. The zero-based row 1 is the server's record 2.
    w->ViewTable();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(w->Browser()->currentIndex().row(), 1);
    EXPECT_EQ(server->RecNo(), 2);
    // In the browse view a link lists the rows at once.
    w->Unlink();
    ASSERT_TRUE(w->Use(server.get()));
    EXPECT_EQ(m->rowCount(), 3);
}

TEST_F(DataWindowTest, BrowseViewShowsAndMovesTheSameServer)
{
    w->ViewTable();
    EXPECT_EQ(w->CurrentView(), DataWindow::BrowseView());
    QAbstractItemModel *m = w->Browser()->model();
    ASSERT_EQ(m->rowCount(), 3);
    // There is one column per field, headed by the field name.
    EXPECT_EQ(m->columnCount(), 7);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), "Südhang");
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), "31.12.2023");
    EXPECT_EQ(server->RecNo(), 1);  // reading other rows leaves the server where it was
    EXPECT_EQ(w->Browser()->currentIndex().row(), 0);

    // The server follows the current row (row 2 is record 3), and the row follows the server.
    w->Browser()->setCurrentIndex(m->index(2, 0));
    EXPECT_EQ(server->RecNo(), 3);
    server->GoTo(2);
    EXPECT_EQ(w->Browser()->currentIndex().row(), 1);

    // The edit goes to the server's current record, record 2, and the form shows it after
    // ViewForm.
    EXPECT_TRUE(m->setData(m->index(1, 1), "4711", Qt::EditRole));
    EXPECT_EQ(server->FieldGet(Symbol("P_NR")).toNumber(), 4711.0);

    w->ViewForm();
    EXPECT_EQ(w->CurrentView(), DataWindow::FormView());
    EXPECT_EQ(w->ui.P_NR->text(), "4711");
}

TEST_F(DataWindowTest, UnlinkedControlsNeitherFollowNorWrite)
{
    EXPECT_TRUE(w->Unlink());
    // Unlink reports false when nothing is linked.
    EXPECT_FALSE(w->Unlink());
    server->Skip(1);
    EXPECT_EQ(w->ui.NAME->text(), "Am Markt");
    // Typing into unlinked controls writes nothing, and their field type reads 0.
    QTest::keyClicks(w->ui.NAME, "x");
    EXPECT_EQ(server->PutCount(), 0);
    EXPECT_EQ(w->ui.NAME->FieldType(), 0);

    // Use refills from the server's current record, record 2, overwriting the typed "x".
    EXPECT_TRUE(w->Use(server.get()));
    EXPECT_EQ(w->ui.NAME->text(), "Südhang");

    // Destroying the server clears the window's pointer. Later typing writes nowhere, and FieldGet
    // gives nil.
    server.reset();  // the server goes away while the window uses it
    EXPECT_EQ(w->Server(), nullptr);
    QTest::keyClicks(w->ui.NAME, "y");
    EXPECT_TRUE(w->FieldGet(Symbol("NAME")).isNil());
}

TEST_F(DataWindowTest, RecordCommandsAndPushButtonsGoByName)
{
    // Command names match regardless of case: "SkipNext", "GOBOTTOM" and "viewtable" are all
    // dispatched.
    EXPECT_TRUE(w->DispatchCommand(Symbol("SkipNext")));
    EXPECT_EQ(server->RecNo(), 2);
    EXPECT_TRUE(w->DispatchCommand(Symbol("GOBOTTOM")));
    QTest::mouseClick(w->ui.PBVOR, Qt::LeftButton);  // PBVOR: the window's method of that name
    // After GOBOTTOM on record 3, PBVOR keeps the server on record 3.
    EXPECT_EQ(server->RecNo(), 3);                    // stays on the last record, not at end of file
    QTest::mouseClick(w->ui.PBZURUECK, Qt::LeftButton);
    EXPECT_EQ(server->RecNo(), 2);
    EXPECT_TRUE(w->DispatchCommand(Symbol("viewtable")));
    EXPECT_EQ(w->CurrentView(), DataWindow::BrowseView());
    EXPECT_FALSE(w->DispatchCommand(Symbol("NOSUCHCOMMAND")));
    // Push buttons routed to methods raise no ButtonClick events.
    EXPECT_TRUE(w->events.filter("ButtonClick PB").isEmpty());

    // PBOK destroys the window once settle has run, and it writes nothing for an unchanged record.
    QTest::mouseClick(w->ui.PBOK, Qt::LeftButton);
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(server->PutCount(), 0);
}

TEST_F(DataWindowTest, AWindowWithoutLayoutShowsEveryFieldInTheForm)
{
    // AutoLayout builds nothing when the window has controls of its own or no server. It returns
    // true only the first time it builds them.
    EXPECT_FALSE(w->AutoLayout());  // it has controls of its own
    auto other = projects();
    auto *plain = new DataWindow(nullptr);
    EXPECT_FALSE(plain->AutoLayout());  // no server yet
    plain->Use(other.get());
    ASSERT_TRUE(plain->AutoLayout());
    EXPECT_FALSE(plain->AutoLayout());
    QStringList names;
    for (QWidget *c : plain->Controls())
        names << c->objectName();
    // Controls are created in field order and named after the fields. C and D fields get line
    // edits, L a check box and M a plain text edit.
    EXPECT_EQ(names, QStringList({"NAME", "P_NR", "DATUM", "ART", "KREIS", "AKTIV", "INFO"}));
    auto *name = plain->Control<QLineEdit>("NAME");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Am Markt");
    EXPECT_EQ(plain->Control<QLineEdit>("DATUM")->text(), "05.03.2024");
    ASSERT_TRUE(plain->Control<QCheckBox>("AKTIV"));
    EXPECT_TRUE(plain->Control<QCheckBox>("AKTIV")->isChecked());
    ASSERT_TRUE(plain->Control<QPlainTextEdit>("INFO"));
    EXPECT_EQ(plain->Control<QPlainTextEdit>("INFO")->toPlainText(), "Innenstadt");
    // The controls are bound: they follow the server and write to it.
    other->Skip(1);
    EXPECT_EQ(name->text(), "Südhang");
    QTest::keyClicks(name, "!");
    // trimmed makes the comparison ignore trailing blanks that the stored value may carry.
    EXPECT_EQ(other->FieldGet(Symbol("NAME")).toString().trimmed(), "Südhang!");
    // plain is deleted while other, the server it uses, still exists.
    delete plain;
}
