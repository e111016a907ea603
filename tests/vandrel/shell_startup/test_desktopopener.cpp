// Files handed to the desktop's opener: the opener gets the file's path, and
// an opener that cannot be started or fails while it is watched is said in a
// box naming the path; one that fails after the watch has started a program
// whose exit says nothing about the opening.

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/base/desktopopener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    const QString ended = tmp.filePath(QStringLiteral("ended"));
    const QByteArray end = "while [ ! -e '" + QFile::encodeName(go) + "' ]; do sleep 0.02; done; touch '" +
                           QFile::encodeName(ended) + "'; exit 1";
    EXPECT_TRUE(openWith(opener("opener", end.constData()), QUrl::fromLocalFile(tmp.filePath("Plan.pdf")),
                         QStringLiteral("Hilfe")));
    clock.advance(kOpenerWatch + std::chrono::seconds(1));
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(bustest::waitFor([&] { return QFile::exists(ended); }));
    EXPECT_EQ(boxesByNow(), QStringList());
}
