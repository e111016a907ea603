// The file pages' commands: "Neu erstellen" through the desktop's default
// program, and erasing a file.

#include "tests/vandrel/projects_files/filesfixture.h"

#include "platform/core/filelocks.h"
#include "platform/core/filenames.h"
#include "tests/platform/testtime.h"
#include "vandrel/base/services.h"

#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace filestest;

// The fixture's schreiber.desktop Exec line once split: the quoted path stays one word, %% becomes
// %, and %U, %i and %c drop out.
const QStringList kSchreiber{"/opt/schreib programm/bin/schreiber", "--neu", "--titel=Text %1"};

// The type comes from the first listed file, or else from the mask's extension. For TEXTE with
// "*.TXT", brief.txt gives text/plain, gone.desktop is passed over, and schreiber.desktop runs.
// "*.XLS" reaches rechner through the cache alone, with %F dropped. "*.DOC" and "*.AVI" have no
// program. "*.*" and "*.WK?" name no usable extension.
TEST_F(FilePagesTest, NewStartsTheTypesDefaultProgramInThePagesFolderWithoutADocument)
{
    PM_TAB *page = filePage(open("Alpha"));
    ASSERT_NE(page, nullptr);
    QDir(root).mkpath(QStringLiteral("LEER"));
    const QString empty = root + QStringLiteral("LEER/");
    const struct {
        const char *folder;  // under the project folder
        const char *mask;
        QStringList command;  // empty: the information box
        const char *info;
    } cases[] = {
        // The first listed file gives the type.
        {"TEXTE/", "*.TXT", kSchreiber, nullptr},
        {"TEXTE/", "*.DOC", {}, "Für den Dateityp application/msword ist kein Programm eingerichtet."},
        // No file: the mask's extension does.
        {"LEER/", "*.TXT", kSchreiber, nullptr},
        {"LEER/", "*.XLS", {"rechner", "-n"}, nullptr},
        {"LEER/", "*.AVI", {}, "Für den Dateityp video/"},
        {"LEER/", "*.*", {}, "Der Dateityp *.* nennt keine Dateiendung."},
        {"LEER/", "*.WK?", {}, "Der Dateityp *.WK? nennt keine Dateiendung."},
    };
    for (const auto &c : cases) {
        // Failures are tagged with folder and mask together.
        SCOPED_TRACE(std::string(c.folder) + c.mask);
        started.clear();
        messages.clear();
        page->setPFAD(root + QString::fromLatin1(c.folder));
        chooseType(page, QString::fromLatin1(c.mask));
        page->PB_NEU();
        if (c.command.isEmpty()) {
            EXPECT_TRUE(started.isEmpty());
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::Information);
            EXPECT_TRUE(messages.entries()[0].text.startsWith(QString::fromUtf8(c.info)))
                << messages.entries()[0].text.toStdString();
        } else {
            EXPECT_TRUE(messages.entries().isEmpty());
            // The expected start is the program, then the page's folder, then the remaining words
            // of the command.
            EXPECT_EQ(started, QList<QStringList>({QStringList{c.command.front(), root + c.folder} + c.command.mid(1)}));
        }
    }
    // A program that cannot be started is reported.
    vandrel::DesktopServices failing = vandrel::services().desktop;
    failing.start = [](const QString &, const QString &, const QStringList &) { return false; };
    // A starter that always fails must produce a warning whose text names the program's path
    // between CRLF line breaks.
    vandrel::services().desktop = failing;
    messages.clear();
    page->setPFAD(texts);
    chooseType(page, QStringLiteral("*.TXT"));
    page->PB_NEU();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(messages.entries()[0].text, "Das Programm\r\n" + kSchreiber.front() + "\r\nkann nicht gestartet werden.");

    // Nothing was made in either folder.
    EXPECT_EQ(folderEntries().size(), 6);
    EXPECT_TRUE(QDir(empty).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// Uses the real starter with a script that writes its working directory and each argument in
// brackets to a side file, then moves it into place so the note appears complete. %f drops out and
// "a b" arrives as one argument.
TEST_F(FilePagesTest, NewReallyStartsTheProgramThroughTheStarter)
{
    // The desktop's own starter: a script that notes its folder and arguments.
    vandrel::DesktopServices real = vandrel::services().desktop;
    real.start = vandrel::startWithDesktop;  // the program's own: StartExtern
    vandrel::services().desktop = real;
    const QString script = root + QStringLiteral("xdg/notiere.sh");
    const QString note = root + QStringLiteral("notiz.out");
    writeText(script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$NOTIZ.neu\" && mv \"$NOTIZ.neu\" \"$NOTIZ\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeText(root + "xdg/data/applications/schreiber.desktop",
              ("[Desktop Entry]\nType=Application\nExec=" + script + " %f \"a b\"\n").toUtf8().constData());
    qputenv("NOTIZ", note.toUtf8());
    PM_TAB *page = filePage(open("Alpha"));
    ASSERT_NE(page, nullptr);
    chooseType(page, QStringLiteral("*.TXT"));
    page->PB_NEU();
    EXPECT_TRUE(messages.entries().isEmpty());
    // Polls every 10 ms, up to a scaled five seconds, because the started script runs on its own.
    for (int i = 0; i < testtime::ms(5000) / 10 && !QFile::exists(note); ++i)
        QThread::msleep(10);
    QFile f(note);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected working directory is the canonical path, so a temporary folder reached through
    // a link still matches what pwd prints.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QDir(texts).canonicalPath() + QStringLiteral("\n[a b]\n"));
    qunsetenv("NOTIZ");
}

// Nothing selected means no question at all. "Nein", the default, keeps the file. A file held in
// use stays, and a warning follows the question. "Ja" erases only the selected file and clears the
// selection. A selected file that has vanished from the folder is not offered.
TEST_F(FilePagesTest, ErasingActsOnlyOnAListedSelectedFileAfterTheQuestion)
{
    PM_TAB *page = filePage(open("Alpha"));
    ASSERT_NE(page, nullptr);
    chooseType(page, QStringLiteral("*.TXT"));
    vandrel::PM_MENU *menu = page->contextMenu();
    ASSERT_NE(menu, nullptr);

    // Nothing ever selected: nothing to name, nothing asked.
    page->PB_LOESCHEN();
    menu->RunCommand(vandrel::PM_MENU::kLoeschen);
    EXPECT_TRUE(messages.entries().isEmpty());

    // "Nein", the default, keeps the file.
    click(page, itemNamed(page, QStringLiteral("brief.txt")));
    // The question has the caption "Datei löschen", names the full path, and has "Nein" as its
    // default button.
    messages.answer(platform::MessageAnswer::No);
    menu->RunCommand(vandrel::PM_MENU::kLoeschen);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Datei löschen");
    EXPECT_EQ(messages.entries()[0].text, "Wollen Sie die Datei\r\n" + texts + "brief.txt\r\nwirklich löschen?");
    EXPECT_EQ(messages.entries()[0].defaultButton, platform::MessageAnswer::No);
    EXPECT_TRUE(QFile::exists(texts + "brief.txt"));

    // A file in use stays, and the reason is told.
    {
        // The file is opened and marked in use through the platform's lock, so that erasing it
        // fails while the descriptor stays open.
        const int fd = ::open(platform::nativePath(texts + "brief.txt").constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(platform::holdInUse(fd, false));
        messages.clear();
        messages.answer(platform::MessageAnswer::Yes);
        page->PB_LOESCHEN();
        ::close(fd);
        // Two messages: the question, then a warning that names the file and adds a reason after
        // the fixed head.
        ASSERT_EQ(messages.entries().size(), 2);
        EXPECT_EQ(messages.entries()[1].kind, platform::MessageKind::Warning);
        const QString head = "Die Datei\r\n" + texts + "brief.txt\r\nkann nicht gelöscht werden:\r\n";
        EXPECT_TRUE(messages.entries()[1].text.startsWith(head));
        EXPECT_GT(messages.entries()[1].text.size(), head.size());
        EXPECT_TRUE(QFile::exists(texts + "brief.txt"));
        // After a failed erase the selection still names the file.
        EXPECT_EQ(page->selectedFile(), "brief.txt");
    }

    // "Ja" erases exactly that file; the selection and "Öffnen" go with it.
    messages.clear();
    messages.answer(platform::MessageAnswer::Yes);
    page->PB_LOESCHEN();
    EXPECT_EQ(messages.entries().size(), 1);
    EXPECT_FALSE(QFile::exists(texts + "brief.txt"));
    EXPECT_EQ(names(page->ui.LV_DATEIEN), QStringList({"Notiz.TXT"}));
    EXPECT_EQ(page->SELECTEDITEM(), nullptr);
    EXPECT_FALSE(page->ui.PB_BEARBEITEN->isEnabled());
    EXPECT_EQ(folderEntries().size(), 5);
    messages.clear();
    // With the selection gone, a further erase asks nothing.
    page->PB_LOESCHEN();
    EXPECT_TRUE(messages.entries().isEmpty());

    // A selected file that vanished is no longer offered.
    click(page, itemNamed(page, QStringLiteral("Notiz.TXT")));
    QFile::remove(texts + "Notiz.TXT");
    // After the rescan the vanished file is no longer listed, so its selection is not offered for
    // erasing.
    page->CREATELISTVIEWITEMS();
    page->PB_LOESCHEN();
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_FALSE(page->ui.PB_BEARBEITEN->isEnabled());
}

}  // namespace
