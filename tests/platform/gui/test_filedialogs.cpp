// The file dialog service: Qt's dialog as the program shows it (start folder,
// title, a filter that ignores case, German texts) and the recorder tests put in
// its place.

#include "guitest.h"

#include "platform/gui/filedialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using namespace platform::gui;

namespace {

class FileDialogsTest : public GuiTest {};

TEST_F(FileDialogsTest, QtDialogStartsInTheFolderAndListsThePatternInAnyCase)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    // Three names differ from "*.DWT" only in case; "plan.dwg" has another extension and "dwt" has
    // no dot, so neither may be listed.
    for (const char *name : {"a.dwt", "B.DWT", "c.Dwt", "plan.dwg", "dwt"}) {
        QFile f(folder + u'/' + QLatin1String(name));
        // Opening for writing creates the empty file; the QFile closes it at the end of each loop
        // turn.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The dialog lists folders beside matching files, so four entries are expected with this
    // subfolder.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("unter")));

    QString title, shownFolder;
    QStringList filters, listed, boxes;
    // Looks at the dialog once it runs, waits for its listing, then picks a
    // file; picks again while the dialog still settles its state.
    QTimer timer;
    // At 20 ms a tick, 250 ticks give the listing about five seconds to fill, and 500 ticks end
    // the dialog after about ten seconds.
    timer.setInterval(20);
    int ticks = 0;
    bool seen = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // A box the dialog raised over itself would wait for ever.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text();
            QMetaObject::invokeMethod(box, "reject");
            return;
        }
        // Ticks before openFile has shown its modal dialog find none and do nothing.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!seen) {
            // Qt's widget dialog fills this view's model in the background, so early ticks may see
            // fewer rows.
            auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
            listed.clear();
            if (view && view->model())
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                    listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            // Waits for four rows, three files and the folder, for up to 250 ticks; after that it
            // reads the state anyway, so the test fails on its expectations instead of hanging.
            if (listed.size() < 4 && ++ticks < 250)
                return;
            // Title, folder and filters are read once after the listing settled, so later ticks
            // cannot overwrite them.
            seen = true;
            title = dialog->windowTitle();
            shownFolder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
        }
        // ticks keeps counting from the listing wait; past 500 the dialog is rejected so openFile
        // returns.
        if (++ticks > 500) {
            QMetaObject::invokeMethod(dialog, "reject");
            return;
        }
        // Types the name and accepts on every tick until the dialog has closed, since an accept
        // can be lost while the dialog still settles.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QStringLiteral("c.Dwt"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The timer must run before openFile blocks; its ticks are served by the dialog's modal loop.
    timer.start();

    FileOpenRequest request;
    request.caption = QStringLiteral("Vorlage suchen...");
    request.folder = folder;
    request.description = QStringLiteral("Vorlage");
    request.pattern = QStringLiteral("*.DWT");
    // Blocks until the timer's lambda accepts or rejects the dialog.
    const QString chosen = QtFileDialogs().openFile(request);
    timer.stop();

    EXPECT_EQ(title, "Vorlage suchen...");
    EXPECT_EQ(shownFolder, folder);
    // Description and pattern are joined into one filter, "Vorlage (*.DWT)".
    EXPECT_EQ(filters, QStringList({"Vorlage (*.DWT)"}));
    // The order of the view is not asserted; sorting without case puts "B.DWT" between "a.dwt" and
    // "c.Dwt".
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, QStringList({"a.dwt", "B.DWT", "c.Dwt", "unter"}));
    // The path is the shown folder joined with the typed name; on failure the texts of any boxes
    // raised are printed.
    EXPECT_EQ(chosen, folder + QStringLiteral("/c.Dwt")) << boxes.join(u'|').toStdString();
}

// A request without caption and description shows the dialog's own title
// and the bare pattern. A save that has the dialog confirm asks before it
// takes an existing file (No keeps the dialog open); one that leaves the
// question to its caller takes the file at once.
TEST_F(FileDialogsTest, TheDialogsOwnTitleAndItsQuestionBeforeAFileIsReplaced)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    {
        QFile f(folder + QStringLiteral("/da.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // What the timer saw of one dialog, plus the texts of any boxes raised over it.
    struct Seen {
        QString title;
        QStringList filters, boxes;
    };
    // Names the file and accepts once; after a box (answered No) cancels.
    const auto run = [](const std::function<QString()> &ask, Seen &seen) {
        bool accepted = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen.boxes << box->text();
                if (QAbstractButton *no = box->button(QMessageBox::No))
                    no->click();
                else
                    QMetaObject::invokeMethod(box, "reject");
                return;
            }
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // After the one accept, any dialog still open is rejected.
            if (accepted) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QStringLiteral("da.pdf"));
            accepted = true;
            // Queued: the box the dialog may raise runs its loop outside this tick.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        timer.start(20);
        const QString chosen = ask();
        timer.stop();
        return chosen;
    };

    Seen open;
    FileOpenRequest plain;
    plain.folder = folder;
    plain.pattern = QStringLiteral("*.pdf");
    // Opening the existing da.pdf raises no box, and the full path comes back.
    EXPECT_EQ(run([&] { return QtFileDialogs().openFile(plain); }, open), folder + QStringLiteral("/da.pdf"));
    // With no caption, the dialog shows its own German title.
    EXPECT_EQ(open.title, "Öffnen");
    // With no description, the filter is the bare pattern.
    EXPECT_EQ(open.filters, QStringList{"*.pdf"});

    // Both cases save over the existing da.pdf. With confirmation the question is answered No, the
    // dialog is then rejected and the result is empty; without it the path comes back and no box
    // appears.
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirmed" : "left to the caller");
        Seen save;
        FileSaveRequest request;
        request.caption = QStringLiteral("Drucken");
        request.folder = folder;
        request.description = QStringLiteral("PDF");
        request.pattern = QStringLiteral("*.pdf");
        request.confirmOverwrite = confirm;
        const QString chosen = run([&] { return QtFileDialogs().saveFile(request); }, save);
        EXPECT_EQ(save.title, "Drucken");
        EXPECT_EQ(save.boxes, confirm ? QStringList{"da.pdf ist bereits vorhanden.\nSoll die Datei ersetzt werden?"}
                                      : QStringList{});
        EXPECT_EQ(chosen, confirm ? QString() : folder + QStringLiteral("/da.pdf"));
    }
}

// Qt's own parts of the program's dialogs and menus speak German.
TEST_F(FileDialogsTest, QtsOwnDialogPartsAndMenusAreGerman)
{
    QFileDialog open;
    // A non-native dialog, so the labels come from Qt's widgets and the translation loaded for
    // them.
    open.setOption(QFileDialog::DontUseNativeDialog, true);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    EXPECT_EQ(open.labelText(QFileDialog::LookIn), "Suchen in:");
    EXPECT_EQ(open.labelText(QFileDialog::FileName), "Datei&name:");
    EXPECT_EQ(open.labelText(QFileDialog::FileType), "Dateityp:");
    EXPECT_EQ(open.labelText(QFileDialog::Accept), "Ö&ffnen");
    EXPECT_EQ(open.labelText(QFileDialog::Reject), "Abbrechen");
    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog, true);
    save.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(save.labelText(QFileDialog::Accept), "&Speichern");

    QLineEdit edit(QStringLiteral("Text"));
    // The caller owns the menu that createStandardContextMenu returns, hence unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text().section(u'\t', 0, 0);
    EXPECT_EQ(items, QStringList({"&Rückgängig", "&Wiederherstellen", "&Ausschneiden", "&Kopieren", "Einf&ügen",
                                  "Löschen", "Alles auswählen"}));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), "&Ja");
    EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text(), "&Nein");

    QMdiArea area;
    // The area wraps the widget in a sub-window it owns; its system menu carries Qt's window
    // commands.
    QMdiSubWindow *inner = area.addSubWindow(new QWidget);
    QStringList system;
    for (QAction *a : inner->systemMenu()->actions())
        if (!a->isSeparator())
            system << a->text();
    EXPECT_EQ(system, QStringList({"&Wiederherstellen", "&Verschieben", "&Größe ändern", "Mi&nimieren", "Ma&ximieren",
                                   "Im &Vordergrund halten", "&Schließen"}));
}

TEST_F(FileDialogsTest, TheRecorderTakesThePlaceOfTheDialogWhileItLives)
{
    // The service in place before the recorder exists; the test checks it is restored.
    FileDialogService *before = &fileDialogs();
    {
        // While the recorder lives, fileDialogs() returns it.
        RecordingFileDialogs files;
        // Each answer serves one request, in order.
        files.answer(QStringLiteral("/x/a.dwt"));
        EXPECT_EQ(&fileDialogs(), &files);
        FileOpenRequest request;
        request.caption = QStringLiteral("eins");
        EXPECT_EQ(fileDialogs().openFile(request), "/x/a.dwt");
        request.caption = QStringLiteral("zwei");
        EXPECT_TRUE(fileDialogs().openFile(request).isEmpty());  // no answer left: cancelled
        // Both requests are recorded, the unanswered one too.
        ASSERT_EQ(files.requests().size(), 2);
        EXPECT_EQ(files.requests()[1].caption, "zwei");
    }
    // Destroying the recorder puts the previous service back.
    EXPECT_EQ(&fileDialogs(), before);
}

// Open and save answer from the same script in turn; saves are kept apart
// with the name they offered.
TEST_F(FileDialogsTest, TheRecorderAnswersSavesFromTheSameScript)
{
    RecordingFileDialogs files;
    files.answer(QStringLiteral("/x/a.oed"));
    files.answer(QStringLiteral("/x/b.oed"));
    FileSaveRequest save;
    save.caption = QStringLiteral("sichern");
    save.suggested = QStringLiteral("Plan.OED");
    EXPECT_EQ(fileDialogs().saveFile(save), "/x/a.oed");
    // Open takes the second answer: opens and saves draw from one queue.
    EXPECT_EQ(fileDialogs().openFile(FileOpenRequest{}), "/x/b.oed");
    // The script is empty, so this save is cancelled but still recorded.
    EXPECT_TRUE(fileDialogs().saveFile(save).isEmpty());
    // saveRequests keeps both saves; requests holds only the one open.
    ASSERT_EQ(files.saveRequests().size(), 2);
    EXPECT_EQ(files.saveRequests()[0].suggested, "Plan.OED");
    EXPECT_EQ(files.saveRequests()[0].caption, "sichern");
    EXPECT_EQ(files.requests().size(), 1);
}

}  // namespace
