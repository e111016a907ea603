// Folder paths in stored form and the folder chooser.
#include "vandrel/projects/pathnames.h"

#include "platform/gui/application.h"
#include "vandrel/base/services.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vandrel;

TEST(PathNames, MakeFullPathName)
{
    const struct {
        QString in, out;
    } cases[] = {
        {"/Nord/CAD", "/Nord/CAD/"},
        {"/Nord/CAD/", "/Nord/CAD/"},  // unchanged
        {"Nord/CAD", "/Nord/CAD/"},
        {"X", "/X/"},
        {"", "/"},
        {"/", "/"},
        {"C:\\Nord", "/C:\\Nord/"},  // backslashes are ordinary characters
        {"Plan\\", "/Plan\\/"},
        {"/Süd Ost", "/Süd Ost/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MAKEFULLPATHNAME(c.in), c.out) << c.in.toStdString();
}

TEST(PathNames, ChooserAnswers)
{
    platform::gui::ensureApplication();
    QString askedTitle;
    QString answer;
    services().folderChooser = [&](QWidget *owner, const QString &title) {
        EXPECT_EQ(owner, nullptr);
        askedTitle = title;
        return answer;
    };
    const struct {
        QString given, result;
    } cases[] = {
        {"", ""},  // cancelled
        {"/", "/"},
        {"/home/plan/Nord", "/home/plan/Nord"},
        {"/home/plan/Nord/", "/home/plan/Nord"},
    };
    for (const auto &c : cases) {
        answer = c.given;
        EXPECT_EQ(GETPFAD("Bitte Verzeichnis wählen"), c.result) << c.given.toStdString();
        EXPECT_EQ(askedTitle, "Bitte Verzeichnis wählen");
    }
    MYSELDIR untitled;
    answer = "/tmp";
    untitled.SHOW();
    EXPECT_EQ(untitled.PFADNAME(), "/tmp");
    EXPECT_EQ(askedTitle, "");
    services().folderChooser = {};
}

TEST(PathNames, TheDesktopChooserIsApplicationModalForFoldersAndCancelGivesNothing)
{
    platform::gui::ensureApplication();
    services().folderChooser = {};
    struct Seen {
        bool shown = false;
        QString title;
        Qt::WindowModality modality = Qt::NonModal;
        bool foldersOnly = false;
    };
    // Cancels the chooser once it shows (gives up after five seconds).
    auto answer = [](Seen &seen) {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, &seen, tries = 0]() mutable {
            QFileDialog *shown = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    shown = d;
            if (!shown && ++tries < 500)
                return;
            poll->stop();
            poll->deleteLater();
            if (!shown)
                return;
            seen = {true, shown->windowTitle(), shown->windowModality(),
                    shown->fileMode() == QFileDialog::Directory && shown->testOption(QFileDialog::ShowDirsOnly)};
            shown->reject();
        });
        poll->start(10);
    };
    Seen cancelled;
    answer(cancelled);
    EXPECT_EQ(GETPFAD("Bitte Verzeichnis wählen"), "");
    ASSERT_TRUE(cancelled.shown);
    EXPECT_EQ(cancelled.title, "Bitte Verzeichnis wählen");
    EXPECT_EQ(cancelled.modality, Qt::ApplicationModal);
    EXPECT_TRUE(cancelled.foldersOnly);

    Seen untitled;
    answer(untitled);
    MYSELDIR chooser;
    chooser.SHOW();
    ASSERT_TRUE(untitled.shown);
    EXPECT_EQ(untitled.title, "");
    EXPECT_EQ(chooser.PFADNAME(), "");
}
