// Splitting a desktop entry's Exec line into a command without documents.

#include "vandrel/projects/defaultprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The cases show that quotes keep blanks inside one word, that %U, %f, %F, %i, %c and %k drop out,
// and that %% becomes %. Backslashes escape quotes, backslashes and dollars inside quotes. A field
// code glued to a word drops only itself, leaving "--file=". Runs of blanks collapse, and an
// unterminated quote or an empty line gives no words.
TEST(DefaultProgram, ExecLinesAreSplitByTheirQuotingAndLoseTheirFieldCodes)
{
    const struct {
        const char *exec;
        QStringList words;
    } cases[] = {
        {"gedit %U", {"gedit"}},
        {"prog --new-window %f", {"prog", "--new-window"}},
        {"\"/opt/my prog/bin/x\" -a %F", {"/opt/my prog/bin/x", "-a"}},
        {"x --titel=\"Text %%1\" %i %c %k", {"x", "--titel=Text %1"}},
        {"x \"a \\\"b\\\" \\\\ \\$c\"", {"x", "a \"b\" \\ $c"}},
        {"\"a\\sb\" c", {"a b", "c"}},  // the value's own escape for a blank
        {"x --file=%f", {"x", "--file="}},
        {"  x   y  ", {"x", "y"}},
        {"x \"offen", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        // Failures are tagged with the Exec line of the case.
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(vandrel::execWords(QString::fromUtf8(c.exec)), c.words);
    }
}

// The only program for text/plain asks for a terminal. With no terminal program on PATH there is
// no command; once one exists, the entry runs through it with -e, and %F is dropped.
TEST(DefaultProgram, ATerminalProgramRunsInTheDesktopsTerminalOrNotAtAll)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    const auto write = [](const QString &path, const QByteArray &text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(root + "config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");
    write(root + "data/applications/editor.desktop",
          "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\nTerminal=true\n");
    const QByteArray saved[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_CONFIG_DIRS"), qgetenv("XDG_DATA_HOME"),
                                qgetenv("XDG_DATA_DIRS"), qgetenv("PATH")};
    qputenv("XDG_CONFIG_HOME", (root + "config").toUtf8());
    // The system directories point at a path that is never created, so only the home files written
    // above take part.
    qputenv("XDG_CONFIG_DIRS", (root + "none").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "data").toUtf8());
    qputenv("XDG_DATA_DIRS", (root + "none").toUtf8());

    // PATH holds only root/bin, which is still empty at this point.
    qputenv("PATH", (root + "bin").toUtf8());
    EXPECT_TRUE(vandrel::defaultProgramFor(QStringLiteral("text/plain")).isEmpty());
    write(root + "bin/x-terminal-emulator", "#!/bin/sh\n");
    // Owner read and execute bits make the script an executable that the PATH search can find.
    QFile(root + "bin/x-terminal-emulator").setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(vandrel::defaultProgramFor(QStringLiteral("text/plain")),
              QStringList({root + "bin/x-terminal-emulator", "-e", "editor"}));

    const char *names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"};
    // qgetenv returns a null array for an unset variable, so such variables are unset again rather
    // than set to empty.
    for (int i = 0; i < 5; ++i)
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
}

}  // namespace
