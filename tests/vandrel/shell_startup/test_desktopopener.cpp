// Files handed to the desktop's opener: the opener gets the file's path, and
// an opener that cannot be started or fails while it is watched is said in a
// box naming the path; one that fails after the watch has started a program
// whose exit says nothing about the opening.

#include "outside/vexastd/logfile.h"
#include "platform/core/clock.h"
#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/base/desktopopener.h"
#include "vandrel/base/programglobals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace vandrel;

namespace {

class DesktopOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::gui::ensureApplication();
        ASSERT_TRUE(tmp.isValid());
    }

    // An opener that notes its argument (unless it is the marker) and ends
    // as told.
    QString opener(const char *name, const char *end)
    {
        const QString path = tmp.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray note = "printf '%s\\n' \"$1\" >> '" + QFile::encodeName(tmp.filePath("given")) + "'\n";
        f.write("#!/bin/sh\n" + (qstrcmp(name, "marker") ? note : QByteArray()) + end + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList given() const
    {
        QFile f(tmp.filePath("given"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const auto &e : messages.entries())
            out << e.caption + u'|' + e.text;
        return out;
    }
    // The boxes said so far, once a failing opener started last has been
    // said: those of the openers before it that had ended by then have come.
    // The scheduler does not promise that those openers end first: a case
    // that expects a box waits for it, and a note for its writing.
    QStringList boxesByNow()
    {
        const qsizetype before = messages.entries().size();
        openWith(opener("marker", "exit 1"), QUrl::fromLocalFile(QStringLiteral("/marker")), QStringLiteral("Marker"));
        EXPECT_TRUE(bustest::waitFor([&] { return messages.entries().size() > before; }));
        QStringList out = boxes();
        if (out.isEmpty() || !out.back().startsWith(QStringLiteral("Marker|")))
            ADD_FAILURE() << "the marker was not said last: " << out.join(u',').toStdString();
        else
            out.removeLast();
        messages.clear();
        return out;
    }

    QTemporaryDir tmp;
    platform::RecordingMessages messages;
};

}  // namespace

TEST_F(DesktopOpenerTest, NoProgramOpeningTheFileIsSaidWithItsPath)
{
    const QString book = tmp.filePath(QStringLiteral("Bilanz PLAN.xlsx"));
    QFile(book).open(QIODevice::WriteOnly);
    const QString said = QStringLiteral("Bilanz|Die Datei\r\n") + book +
                         QStringLiteral("\r\nwurde von keinem Programm geöffnet. Bitte prüfen Sie, ob ein Programm "
                                        "für diesen Dateityp eingerichtet ist.");
    const struct {
        const char *what;
        const char *end;
        bool said;
    } cases[] = {
        {"handed over", "exit 0", false},
        {"no program for the file", "exit 3", true},
        {"the opener crashed", "kill -SEGV $$", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(tmp.filePath("given"));
        // One script per case: the one before may not have quite ended.
        const QByteArray name = "opener" + QByteArray::number(&c - cases);
        EXPECT_TRUE(openWith(opener(name.constData(), c.end), QUrl::fromLocalFile(book), QStringLiteral("Bilanz")));
        EXPECT_TRUE(boxes().isEmpty()) << "nothing waits for the opener";
        if (c.said) {
            ASSERT_TRUE(bustest::waitFor([&] { return !messages.entries().isEmpty(); }));
            EXPECT_EQ(messages.entries().front().kind, platform::MessageKind::Warning);
        }
        EXPECT_EQ(boxesByNow(), c.said ? QStringList{said} : QStringList());
        // Its note, once written: the marker's box does not wait for it.
        EXPECT_TRUE(bustest::waitFor([&] { return !given().isEmpty(); }));
        EXPECT_EQ(given(), QStringList{book}) << "the opener gets the file's path";
    }

    // An opener that is not there: said at once, and nothing was started.
    EXPECT_FALSE(openWith(tmp.filePath(QStringLiteral("fehlt")), QUrl::fromLocalFile(book), QStringLiteral("Bilanz")));
    EXPECT_EQ(boxes(), QStringList{said});
    messages.clear();

    // A folder is named as one.
    EXPECT_TRUE(openWith(opener("folders", "exit 4"), QUrl::fromLocalFile(tmp.path()), QStringLiteral("Dateimanager")));
    ASSERT_TRUE(bustest::waitFor([&] { return !messages.entries().isEmpty(); }));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Dateimanager|Das Verzeichnis\r\n") + tmp.path() +
                                   QStringLiteral("\r\nwurde von keinem Programm geöffnet. Bitte prüfen Sie, ob ein "
                                                  "Dateimanager eingerichtet ist.")});
}

TEST_F(DesktopOpenerTest, AFailureAfterTheWatchIsNotSaid)
{
    platform::FakeClock clock;
    platform::ScopedClock installed(clock);
    // Runs the program it found until the user closes it (go), which then
    // ends with a failure status.
    const QString go = tmp.filePath(QStringLiteral("go"));
    const QByteArray end =
        "while [ ! -e '" + QFile::encodeName(go) + "' ]; do sleep 0.02; done; echo 'Programm beendet'; exit 1";
    // Its output reaches the log when the program has taken in its end: the
    // box, if any, would be said by then.
    const QString log = tmp.filePath(QStringLiteral("PLANPC.LOG"));
    vandrel::ProgramGlobals &g = vandrel::programGlobals();
    g.computerName = QStringLiteral("PLANPC");
    g.log = std::make_shared<outside::vexastd::LogFile>(log);
    EXPECT_TRUE(openWith(opener("opener", end.constData()), QUrl::fromLocalFile(tmp.filePath("Plan.pdf")),
                         QStringLiteral("Hilfe")));
    clock.advance(kOpenerWatch + std::chrono::seconds(1));
    QFile(go).open(QIODevice::WriteOnly);
    const auto logged = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("opener: Programm beendet");
    };
    const bool taken = bustest::waitFor(logged);
    g.log.reset();
    ASSERT_TRUE(taken) << "the opener's end was not taken in";
    EXPECT_EQ(boxes(), QStringList());
}

// What an opener prints (xdg-open names each program it tried) goes to the
// log once it has ended, each line after the opener's name, when logging is
// on; else nowhere. Never to the program's own standard error, and no file
// of it is left.
TEST_F(DesktopOpenerTest, WhatTheOpenerSaysGoesToTheLogOnly)
{
    // This process's standard error, which an opener would inherit, into a
    // file, and the temporary folder one of the test's own, for the test's
    // length.
    struct Redirected {
        Redirected(const QString &errors, const QString &temp)
        {
            std::fflush(stderr);
            const int file = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, STDERR_FILENO);
            ::close(file);
            QDir().mkpath(temp);
            qputenv("TMPDIR", QFile::encodeName(temp));
        }
        ~Redirected()
        {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            if (oldTemp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTemp);
        }
        int saved = ::dup(STDERR_FILENO);
        QByteArray oldTemp = qgetenv("TMPDIR");
    };
    const QString errors = tmp.filePath(QStringLiteral("stderr"));
    const QString temp = tmp.filePath(QStringLiteral("temp"));
    auto redirected = std::make_unique<Redirected>(errors, temp);

    const QString book = tmp.filePath(QStringLiteral("Bilanz PLAN.xlsx"));
    const QString log = tmp.filePath(QStringLiteral("PLANPC.LOG"));
    const QString done = tmp.filePath(QStringLiteral("done"));
    vandrel::ProgramGlobals &g = vandrel::programGlobals();
    g.computerName = QStringLiteral("PLANPC");
    const auto logLines = [&log] {
        QFile f(log);
        QStringList out;
        if (f.open(QIODevice::ReadOnly))
            for (const QString &line : platform::fromCp1252(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                out << line.section(u' ', 2);  // without date and time
        return out;
    };
    const struct {
        const char *what;
        bool logging;
        const char *end;
        bool said;
    } cases[] = {
        {"no program for the file, logging on", true, "exit 3", true},
        {"handed over, logging on", true, "exit 0", false},
        {"no program for the file, logging off", false, "exit 3", true},
        {"handed over, logging off", false, "exit 0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(log);
        QFile::remove(done);
        if (c.logging)
            g.log = std::make_shared<outside::vexastd::LogFile>(log);
        else
            g.log.reset();
        const QByteArray name = "talking" + QByteArray::number(&c - cases);
        const QByteArray end = "echo 'xdg-open: x-www-browser: not found' >&2\necho 'Öffne mit ł'\ntouch '" +
                               QFile::encodeName(done) + "'\n" + c.end;
        EXPECT_TRUE(openWith(opener(name.constData(), end.constData()), QUrl::fromLocalFile(book),
                             QStringLiteral("Bilanz")));
        if (c.said)
            ASSERT_TRUE(bustest::waitFor([&] { return !messages.entries().isEmpty(); }));
        else if (c.logging)
            ASSERT_TRUE(bustest::waitFor([&] { return logLines().size() == 2; }));
        else
            ASSERT_TRUE(bustest::waitFor([&] { return QFile::exists(done); }));
        // Both streams in the order written; the log's letters are cp1252.
        const QStringList expected =
            c.logging ? QStringList{QStringLiteral("PLANPC\t") + QString::fromLatin1(name) +
                                        QStringLiteral(": xdg-open: x-www-browser: not found"),
                                    QStringLiteral("PLANPC\t") + QString::fromLatin1(name) +
                                        QStringLiteral(": Öffne mit ?")}
                      : QStringList();
        EXPECT_EQ(logLines().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList()) << "the opener's output file is left";
        messages.clear();
    }
    g.log.reset();

    // Every opener has written all it says by now: each was waited for
    // until it had ended or had touched its last file.
    redirected.reset();
    QFile f(errors);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_FALSE(written.contains("not found") || written.contains("Öffne")) << written.toStdString();
}

// An opener that still runs (the program it runs) when the program closes
// its log: what it has said by then is logged, and what it says later goes
// nowhere, without ending it.
TEST_F(DesktopOpenerTest, AnOpenerRunningAtTheEndHasWhatItSaidLogged)
{
    const QString log = tmp.filePath(QStringLiteral("PLANPC.LOG"));
    vandrel::ProgramGlobals &g = vandrel::programGlobals();
    g.computerName = QStringLiteral("PLANPC");
    g.log = std::make_shared<outside::vexastd::LogFile>(log);
    const QString said = tmp.filePath(QStringLiteral("said"));
    const QString go = tmp.filePath(QStringLiteral("go"));
    const QString ended = tmp.filePath(QStringLiteral("ended"));
    const QByteArray end = "echo 'Calc: gestartet'\ntouch '" + QFile::encodeName(said) + "'\nwhile [ ! -e '" +
                           QFile::encodeName(go) + "' ]; do sleep 0.02; done\necho 'Calc: beendet'\ntouch '" +
                           QFile::encodeName(ended) + "'";
    EXPECT_TRUE(openWith(opener("running", end.constData()), QUrl::fromLocalFile(tmp.filePath("Plan.xlsx")),
                         QStringLiteral("Bilanz")));
    ASSERT_TRUE(bustest::waitFor([&] { return QFile::exists(said); }));
    logOpenerOutput();
    g.log.reset();
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(bustest::waitFor([&] { return QFile::exists(ended); })) << "the opener did not run to its end";
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = platform::fromCp1252(f.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral(" PLANPC\trunning: Calc: gestartet\r\n"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1) << text.toStdString();
}

// Any line of the program log, not only an opener's: a path with a character
// the log's code page lacks is logged with '?' instead of being lost.
TEST_F(DesktopOpenerTest, ALogLineWithACharacterTheLogCannotHoldIsKept)
{
    const QString log = tmp.filePath(QStringLiteral("PLANPC.LOG"));
    vandrel::ProgramGlobals &g = vandrel::programGlobals();
    g.computerName = QStringLiteral("PLANPC");
    g.log = std::make_shared<outside::vexastd::LogFile>(log);
    EXPECT_TRUE(LOGGING(QStringLiteral("Projekt geöffnet: /home/planer/Łódź")));
    g.log.reset();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = platform::fromCp1252(f.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral(" PLANPC\tProjekt geöffnet: /home/planer/?ód?\r\n"))) << text.toStdString();
}
