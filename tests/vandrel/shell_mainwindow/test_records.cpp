// Record windows opened for DBF files and the record commands of data
// windows, with a record lock held through another handle of the table
// (record locks are open-file-description locks: another handle conflicts
// exactly as another process does).

#include "platform/gui/filedialogs.h"
#include "platform/xbase/table.h"
#include "shellfixture.h"
#include "tests/vandrel/support/appendsnapshot.h"
#include "vandrel/base/stddatawindow.h"
#include "vandrel/base/utilities.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QTableView>
#include <QTimer>

using namespace vandrel;
using platform::MessageAnswer;
using platform::Symbol;
using platform::Value;
using platform::gui::DataWindow;
using platform::xbase::Table;
using shelltest::ShellTest;

namespace {

void makeTable(const QString &path, const QStringList &names)
{
    ASSERT_TRUE(Table::Create(path, {{"NAME", 'C', 10, 0}, {"NR", 'N', 4, 0}}));
    Table t;
    ASSERT_TRUE(t.Open(path, false));
    int nr = 0;
    for (const QString &n : names) {
        ASSERT_TRUE(t.Append());
        t.FieldPut("NAME", Value(n));
        t.FieldPut("NR", Value(++nr));
    }
    t.Close();
}

QString nameOnDisk(const QString &path, long record)
{
    Table t;
    t.Open(path, true, true);
    t.GoTo(record);
    return t.FieldGetTrim(Symbol("NAME")).toString();
}

}  // namespace

TEST_F(ShellTest, OpenFileAcceptsOnlyDbfNames)
{
    makeTable(home + "klein.dbf", {"A"});
    struct Case {
        QString file;
        bool opens;
    };
    const Case cases[] = {
        {home + "klein.dbf", true},  // lower case is accepted
        {home + "KLEIN.DBF", true},
        {home + "notiz.txt", false},
        {"DBF", false},
        {".DBF", true},  // four characters pass the name test; the table itself does not open
    };
    for (const Case &c : cases) {
        messages.clear();
        const int before = shell()->recordWindows().size();
        shell()->DOOPENFILE(c.file, false);
        EXPECT_EQ(shell()->recordWindows().size(), before + (c.opens ? 1 : 0)) << c.file.toStdString();
        if (!c.opens) {
            EXPECT_EQ(boxes(), QStringList{"File Open Error|Cannot open " + c.file + " - Not a DBF file"});
        }
    }
    STDDATAWINDOW *first = shell()->recordWindows().front();
    EXPECT_EQ(first->Caption(), "Datenbank anzeigen: " + home + "klein.dbf");
    EXPECT_EQ(first->CurrentView(), DataWindow::FormView());
    EXPECT_EQ(first->FieldGet(Symbol("NAME")).toString().trimmed(), "A");
    shell()->CLOSEALL();
    EXPECT_TRUE(shell()->recordWindows().isEmpty());
}

// The main window's FILEOPEN chooses through the program's file dialog (here
// the recorder), from the main window in the work folder for *.dbf; the
// chosen table opens in a record window, a cancel opens none.
TEST_F(ShellTest, FileOpenChoosesThroughTheFileDialogService)
{
    makeTable(home + "klein.dbf", {"A"});
    platform::gui::RecordingFileDialogs files;
    // A dialog of its own would wait for input: it is noted and closed.
    int ownDialogs = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *own = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            ++ownDialogs;
            own->reject();
        }
    });
    closer.start(10);
    files.answer(home + "klein.dbf");
    shell()->FILEOPEN();
    shell()->FILEOPEN();
    closer.stop();
    EXPECT_EQ(ownDialogs, 0);
    ASSERT_EQ(files.requests().size(), 2);
    const platform::gui::FileOpenRequest &asked = files.requests().front();
    EXPECT_EQ(asked.owner, shell()->widget());
    EXPECT_EQ(asked.folder, vandrel::workFolder());
    EXPECT_EQ(asked.pattern, "*.dbf");
    ASSERT_EQ(shell()->recordWindows().size(), 1);
    STDDATAWINDOW *opened = shell()->recordWindows().front();
    EXPECT_EQ(opened->Caption(), "Datenbank anzeigen: " + home + "klein.dbf");
    EXPECT_EQ(opened->FieldGet(Symbol("NAME")).toString().trimmed(), "A");
    shell()->CLOSEALL();
}

TEST_F(ShellTest, DroppedFilesOpenInOrderAndSkipMissingOnes)
{
    makeTable(home + "EINS.DBF", {"A"});
    makeTable(home + "ZWEI.dbf", {"B"});
    shelltest::writeFile(home + "text.txt", "x");
    shell()->Drop({home + "EINS.DBF", home + "text.txt", home + "FEHLT.DBF", home + "ZWEI.dbf"});
    const QList<STDDATAWINDOW *> windows = shell()->recordWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[0]->Caption().endsWith("EINS.DBF"));
    EXPECT_TRUE(windows[1]->Caption().endsWith("ZWEI.dbf"));
    EXPECT_EQ(boxes(), QStringList{"File Open Error|Cannot open " + home + "text.txt - Not a DBF file"});

    QPointer<STDDATAWINDOW> closed = windows[0];
    closed->FILECLOSE();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(shell()->recordWindows(), QList<STDDATAWINDOW *>{windows[1]});
}

TEST_F(ShellTest, LockHeldElsewhereDropsTheChangeAndSwitchesAnyway)
{
    const QString path = home + "DATEN.DBF";
    makeTable(path, {"Alt1", "Alt2"});
    STDDATAWINDOW *w = shell()->NEWDATAWINDOW(path, false);
    auto *server = w->ownServer();
    ASSERT_TRUE(server && server->Used());
    ASSERT_EQ(server->RecNo(), 1);

    Table other;
    ASSERT_TRUE(other.Open(path, true));
    other.GoTo(1);
    ASSERT_TRUE(other.RLock());

    ASSERT_TRUE(w->FieldPut(Symbol("NAME"), Value(QStringLiteral("Neu"))));
    w->VIEWTABLE();
    EXPECT_EQ(boxes(),
              QStringList{"Änderungen speichern|Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"});
    EXPECT_EQ(w->CurrentView(), DataWindow::BrowseView());
    EXPECT_EQ(w->FieldGet(Symbol("NAME")).toString().trimmed(), "Alt1");

    // Once the other handle lets go, nothing of the refused change is written.
    other.Unlock();
    server->GoTo(2);
    server->GoTo(1);
    w->SAVERECORD();
    EXPECT_EQ(nameOnDisk(path, 1), "Alt1");

    // Without the other lock the change is committed.
    messages.clear();
    w->FieldPut(Symbol("NAME"), Value(QStringLiteral("Neu")));
    w->VIEWFORM();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(w->CurrentView(), DataWindow::FormView());
    EXPECT_EQ(nameOnDisk(path, 1), "Neu");
    w->EndWindow();
}

TEST_F(ShellTest, DeleteAsksAndCopyStandsOnTheCopy)
{
    const QString path = home + "DATEN.DBF";
    makeTable(path, {"Alt1", "Alt2"});
    STDDATAWINDOW *w = shell()->NEWDATAWINDOW(path, false);
    auto *server = w->ownServer();

    messages.answer(MessageAnswer::No);
    w->DS_DELETE();
    EXPECT_EQ(boxes(), QStringList{"Datensatz löschen|Sind Sie sicher, daß Sie den markierten Datensatz löschen "
                                   "wollen?"});
    EXPECT_FALSE(server->Deleted());

    server->GoTo(2);
    w->VIEWTABLE();
    w->DS_COPY();
    EXPECT_EQ(server->RecCount(), 3);
    EXPECT_EQ(server->RecNo(), 3);
    EXPECT_EQ(server->FieldGetTrim(Symbol("NAME")).toString(), "Alt2");
    EXPECT_EQ(w->Browser()->model()->rowCount(), 3);
    w->SAVERECORD();
    EXPECT_EQ(nameOnDisk(path, 3), "Alt2");

    w->DS_NEU();
    EXPECT_EQ(server->RecCount(), 4);

    messages.answer(MessageAnswer::Yes);
    server->GoTo(1);
    w->DS_DELETE();
    EXPECT_TRUE(server->Deleted() || server->RecNo() != 1);
    w->EndWindow();
}

// A copy cut short right after its record was appended (a kill: only what is
// in the file counts) leaves no blank record.
TEST_F(ShellTest, ACopyCutShortAfterItsAppendLeavesNoBlankRecord)
{
    const QString path = home + "DATEN.DBF";
    makeTable(path, {"Alt1", "Alt2"});
    STDDATAWINDOW *w = shell()->NEWDATAWINDOW(path, false);
    w->ownServer()->GoTo(2);
    QString copy;
    {
        const appendsnapshot::AppendSnapshot killed("DATEN", home + "killed");
        w->DS_COPY();
        copy = killed.copy();
    }
    ASSERT_FALSE(copy.isEmpty()) << "the copy was not appended";
    Table t;
    ASSERT_TRUE(t.Open(copy, true, true));
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_EQ(nameOnDisk(path, 3), "Alt2");
    w->EndWindow();
}
