// Folder paths in stored form and the folder chooser.
#include "vandrel/projects/pathnames.h"

#include "platform/gui/application.h"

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
    setFolderChooser([&](QWidget *owner, const QString &title) {
        EXPECT_EQ(owner, nullptr);
        askedTitle = title;
        return answer;
    });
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
    setFolderChooser({});
}
