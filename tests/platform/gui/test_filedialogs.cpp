// The file-open service: Qt's dialog as the program shows it (start folder,
// title, a filter that ignores case) and the recorder tests put in its place.

#include "guitest.h"

#include "platform/gui/filedialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

using namespace platform::gui;

namespace {

class FileDialogsTest : public GuiTest {};

TEST_F(FileDialogsTest, QtDialogStartsInTheFolderAndListsThePatternInAnyCase)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    for (const char *name : {"a.dwt", "B.DWT", "c.Dwt", "plan.dwg", "dwt"}) {
        QFile f(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("unter")));

    QString title, shownFolder;
    QStringList filters, listed;
    // Looks at the dialog once it runs, waits for its listing, then picks a file.
    auto *timer = new QTimer;
    timer->setInterval(20);
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        listed.clear();
        if (view && view->model())
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        if (listed.size() < 4 && ++ticks < 250)
            return;
        timer->stop();
        timer->deleteLater();
        title = dialog->windowTitle();
        shownFolder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        dialog->selectFile(folder + QStringLiteral("/c.Dwt"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    timer->start();

    FileOpenRequest request;
    request.caption = QStringLiteral("Vorlage suchen...");
    request.folder = folder;
    request.description = QStringLiteral("Vorlage");
    request.pattern = QStringLiteral("*.DWT");
    const QString chosen = QtFileDialogs().openFile(request);

    EXPECT_EQ(title, "Vorlage suchen...");
    EXPECT_EQ(shownFolder, folder);
    EXPECT_EQ(filters, QStringList({"Vorlage (*.DWT)"}));
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, QStringList({"a.dwt", "B.DWT", "c.Dwt", "unter"}));
    EXPECT_EQ(chosen, folder + QStringLiteral("/c.Dwt"));
}

TEST_F(FileDialogsTest, TheRecorderTakesThePlaceOfTheDialogWhileItLives)
{
    FileDialogService *before = &fileDialogs();
    {
        RecordingFileDialogs files;
        files.answer(QStringLiteral("/x/a.dwt"));
        EXPECT_EQ(&fileDialogs(), &files);
        FileOpenRequest request;
        request.caption = QStringLiteral("eins");
        EXPECT_EQ(fileDialogs().openFile(request), "/x/a.dwt");
        request.caption = QStringLiteral("zwei");
        EXPECT_TRUE(fileDialogs().openFile(request).isEmpty());  // no answer left: cancelled
        ASSERT_EQ(files.requests().size(), 2);
        EXPECT_EQ(files.requests()[1].caption, "zwei");
    }
    EXPECT_EQ(&fileDialogs(), before);
}

}  // namespace
