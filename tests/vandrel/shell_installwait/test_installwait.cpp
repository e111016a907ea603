// The first start of a home as the program runs it: while another
// workstation installs the same home, a window says so, and a start that has
// waited too long gives up with a box.

#include "platform/core/clock.h"
#include "platform/core/filenames.h"
#include "platform/gui/application.h"
#include "platform/xbase/table.h"
#include "tests/platform/core/flock_peer.h"
#include "tolvadb/heldtable.h"
#include "vandrel/install/defaulthome.h"
#include "vandrel/shell/installwait.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vandrel;

namespace {

// The first start stops for good halfway through its installation (held at
// the hook, on a thread of its own). The second says in a window that it
// waits, and after kInstallWaitLimit gives up with the box that ends it.
struct StoppedStart {
    static StoppedStart &state()
    {
        static StoppedStart s;
        return s;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false, goOn = false;

    static void stopAtTheDictionary(const QString &path)
    {
        StoppedStart &s = state();
        if (QFileInfo(path).fileName() != "INDEX.DBF")
            return;
        std::unique_lock<std::mutex> lock(s.mutex);
        s.stopped = true;
        s.changed.notify_all();
        s.changed.wait_for(lock, std::chrono::seconds(30), [&] { return s.goOn; });
    }
};

// The texts of the program's windows at each pause of a wait that a fake
// clock lets pass at once.
class WatchingClock final : public platform::Clock {
public:
    Duration now() const override { return clock_.now(); }
    void sleepFor(Duration d) override
    {
        clock_.sleepFor(d);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                for (const QLabel *label : w->findChildren<QLabel *>())
                    seen.insert(w->windowTitle() + QLatin1Char('|') + label->text());
    }
    QSet<QString> seen;

private:
    platform::FakeClock clock_;
};

TEST(SharedHome, AStartGivesUpWaitingForAnInstallationThatNeverEnds)
{
    platform::gui::ensureApplication();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString home = tmp.path() + "/ZOD/";
    StoppedStart &s = StoppedStart::state();
    s.stopped = s.goOn = false;
    setInstallHook(&StoppedStart::stopAtTheDictionary);
    bool firstOk = false;
    QString firstError;
    std::thread first([&] { firstOk = createDefaultHome(home, &firstError); });
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        ASSERT_TRUE(s.changed.wait_for(lock, std::chrono::seconds(30), [&] { return s.stopped; }));
    }
    WatchingClock clock;
    QString refusal;
    {
        const platform::ScopedClock use(clock);
        refusal = installProgramHome(home);
    }
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.goOn = true;
    }
    s.changed.notify_all();
    first.join();
    setInstallHook(nullptr);

    EXPECT_EQ(refusal.toStdString(),
              ("Das Programmverzeichnis " + home +
               " konnte nicht eingerichtet werden:\r\nEin anderer Arbeitsplatz richtet das Programmverzeichnis seit 5 "
               "Minuten ein oder wurde dabei angehalten.\r\nBitte starten Sie das Programm später noch einmal.")
                  .toStdString());
    EXPECT_EQ(clock.seen.values().join(u'\n').toStdString(),
              ("Plandora Vandrel|" + installWaitText(home)).toStdString());
    EXPECT_EQ(installWaitText(home).toStdString(),
              ("Ein anderer Arbeitsplatz richtet das Programmverzeichnis " + home + " ein.\nBitte warten...")
                  .toStdString());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << "left open: " << w->windowTitle().toStdString();
    // The first start, let go, completes the home.
    EXPECT_TRUE(firstOk) << firstError.toStdString();
    EXPECT_TRUE(platform::fileExists(home + "ZEICHN.DBF"));
    EXPECT_EQ(QDir(home).entryList({"~install-*"}, QDir::Dirs | QDir::Hidden), QStringList())
        << "a staging folder is left";
}

// A start that meets a table another workstation holds exclusively (while it
// rebuilds it) shows the same small window while it waits, and takes it
// down when the wait ends.
TEST(SharedHome, AStartShowsTheSmallWindowWhileItWaitsForAHeldTable)
{
    platform::gui::ensureApplication();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString table = tmp.path() + "/ZEMTSTD.DBF";
    ASSERT_TRUE(platform::xbase::Table::Create(table, {{"CODE_NR", 'C', 5, 0}}));
    test_support::FlockPeer other({table}, true);
    ASSERT_TRUE(other.holding());
    tolvadb::setHeldTableWait(showHeldTableWait);
    WatchingClock clock;
    bool opened;
    {
        const platform::ScopedClock use(clock);
        opened = tolvadb::openWaitingWhileHeld(table, [&] {
            platform::xbase::Table t;
            return t.Open(table, true, false);
        });
    }
    tolvadb::setHeldTableWait({});
    EXPECT_FALSE(opened);
    EXPECT_EQ(clock.seen.values().join(u'\n').toStdString(),
              ("Plandora Vandrel|" + heldTableWaitText(table)).toStdString());
    EXPECT_EQ(heldTableWaitText(table).toStdString(),
              ("Die Datei " + table + " wird gerade von einem anderen Benutzer exklusiv verwendet.\nBitte warten...")
                  .toStdString());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << "left open: " << w->windowTitle().toStdString();
}

}  // namespace
