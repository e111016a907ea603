// Where the inner windows of the main window open, seen as a user sees them
// in a main window of 1200 x 900 with a project window open: each window
// that has no position of its own comes up inside the MDI area, its buttons
// included, and one that came up over a maximised window is restored, once
// that has closed, to the size its layout needs. One program start for the
// group.

#include "tests/program/programsession.h"
#include "tests/program/projectsetup.h"
#include "tests/program/visibleinput.h"

#include <QRect>
#include <functional>
#include <gtest/gtest.h>

using namespace programtest;

namespace {

const QString kMainWindow = QStringLiteral("Plandora Vandrel Manager");
const QString kProject = QStringLiteral("Feldmark");
const QString kCatalogue = QStringLiteral("Objektverwaltung [Standard]");
const QString kProfiles = QStringLiteral("Objektprofile");
const QString kSchemas = QStringLiteral("Flächenbilanzen verwalten");

// The windows opened beside the project window: the keys of their menu
// item, their title, the button that closes them.
const struct {
    QStringList keys;
    QString title;
    QString close;
} kMenuWindows[] = {
    {{"alt+o", "a"}, kCatalogue, "Beenden"},
    {{"alt+o", "o"}, kProfiles, "Beenden"},
    {{"alt+e", "f"}, kSchemas, "Ok"},
};

QString rect(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

class ProgramWindows : public ProgramSuite<ProgramWindows> {
    friend ProgramSuite;  // calls the hooks below

protected:
    static bool arrange()
    {
        EXPECT_TRUE(addProject(session->home(), kProject, 900, session->userHome() + u'/' + kProject));
        return true;
    }
    static void started() { resizeWindow(*session, kMainWindow, QSize(1200, 900)); }

    // The main window; its title names a maximised inner window too.
    static Accessible mainWindow()
    {
        for (const Accessible &top : session->children(session->root()))
            if (session->info(top).name.startsWith(kMainWindow))
                return top;
        return {};
    }

    // The main window's MDI area.
    static Accessible area()
    {
        for (const Accessible &child : session->children(mainWindow()))
            if (session->info(child).role == QLatin1String("layered pane"))
                return child;
        return {};
    }

    // An inner window by title once it is shown (has extents), shown whole
    // or not.
    static Accessible innerWindow(const QString &title)
    {
        Accessible found;
        waitFor([&] {
            for (const Accessible &child : session->children(area()))
                if (const AccessibleInfo i = session->info(child); i.name == title && !i.extents.isEmpty())
                    found = child;
            return bool(found);
        });
        if (!found)
            ADD_FAILURE() << "no inner window \"" << title.toStdString() << "\"";
        return found;
    }

    // Where the window lies in the area, for a failure's message.
    static std::string where(const Accessible &window)
    {
        return (session->info(window).name + QStringLiteral(": ") + rect(session->info(window).extents) +
                QStringLiteral(" in the area's ") + rect(session->info(area()).extents))
            .toStdString();
    }

    static bool inSight(const Accessible &window)
    {
        return session->info(area()).extents.contains(session->info(window).extents);
    }

    // The window's push buttons that its frame does not show whole.
    static QStringList cutOff(const Accessible &window)
    {
        const QRect frame = session->info(window).extents;
        QStringList out;
        for (const Accessible &button : session->findAll(window, QStringLiteral("push button")))
            if (const AccessibleInfo i = session->info(button); !frame.contains(i.extents))
                out << i.name + u' ' + rect(i.extents);
        return out;
    }

    static Accessible openFromMenu(const QStringList &keys, const QString &title)
    {
        session->focusWindow(session->info(mainWindow()).name);
        for (const QString &k : keys)
            session->key(k);
        return innerWindow(title);
    }

    // Brought to the front with a click on its title bar, right of its icon,
    // then closed with one of its buttons.
    static void closeWith(const Accessible &window, const QString &button)
    {
        const QRect frame = session->info(window).extents;
        session->clickAt(QPoint(frame.left() + 60, frame.top() + 10));
        session->click(session->waitForObject(window, QStringLiteral("push button"), button));
        EXPECT_TRUE(waitFor([&] { return !session->info(window).visible; }))
            << "\"" << button.toStdString() << "\" closes " << session->info(window).name.toStdString();
    }

    // The project window and the windows of kMenuWindows, opened one after
    // the other; empty when the project window does not open.
    static QList<Accessible> openArranged()
    {
        if (!openFromExplorer(*session, kProject))
            return {};
        QList<Accessible> windows{innerWindow(kProject)};
        for (const auto &c : kMenuWindows)
            windows << openFromMenu(c.keys, c.title);
        windows.removeAll(Accessible());
        return windows;
    }

    // Opens the window menu, chooses an item there and waits until that has
    // moved one of the windows (the program moves all in one go).
    static bool arrange(const std::function<void()> &chooseItem, const QList<Accessible> &windows)
    {
        QList<QRect> before;
        for (const Accessible &window : windows)
            before << session->info(window).extents;
        session->focusWindow(session->info(mainWindow()).name);
        session->key(QStringLiteral("alt+f"));
        chooseItem();
        return waitFor([&] {
            for (qsizetype i = 0; i < windows.size(); ++i)
                if (session->info(windows[i]).extents != before[i])
                    return true;
            return false;
        });
    }

    // The window lies inside the area, its buttons inside it and the area.
    static void expectInside(const Accessible &window, const QRect &whole)
    {
        EXPECT_TRUE(whole.contains(session->info(window).extents));
        EXPECT_EQ(cutOff(window).join(QStringLiteral(", ")).toStdString(), "");
        for (const Accessible &button : session->findAll(window, QStringLiteral("push button")))
            EXPECT_TRUE(whole.contains(session->info(button).extents)) << session->info(button).name.toStdString();
    }

    // Closes what openArranged opened, the window on top first.
    static void closeArranged(const QList<Accessible> &windows)
    {
        for (qsizetype i = std::ssize(kMenuWindows); i >= 1; --i)
            closeWith(windows[i], kMenuWindows[i - 1].close);
        session->focusWindow(session->info(mainWindow()).name);
        session->key(QStringLiteral("ctrl+F4"));
        EXPECT_TRUE(waitFor([&] { return !session->info(windows.front()).visible; }));
    }
};

TEST_F(ProgramWindows, WindowsWithoutAPositionOfTheirOwnOpenInsideTheArea)
{
    const Accessible project = openFromExplorer(*session, kProject);
    ASSERT_TRUE(project);
    EXPECT_TRUE(inSight(innerWindow(kProject))) << where(innerWindow(kProject));

    // Each opens while the ones before are still open.
    const auto &cases = kMenuWindows;
    QList<Accessible> opened;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const Accessible window = openFromMenu(c.keys, c.title);
        ASSERT_TRUE(window);
        EXPECT_TRUE(inSight(window)) << where(window);
        EXPECT_EQ(cutOff(window), QStringList());
        opened << window;
    }

    // The project window closed (Datei > Projekt schließen) and opened again.
    const auto closeProject = [](const Accessible &window) {
        session->focusWindow(session->info(mainWindow()).name);
        session->key(QStringLiteral("ctrl+F4"));
        return waitFor([&] { return !session->info(window).visible; });
    };
    ASSERT_TRUE(closeProject(project)) << "the project window closes";
    ASSERT_TRUE(openFromExplorer(*session, kProject));
    const Accessible again = innerWindow(kProject);
    EXPECT_TRUE(inSight(again)) << where(again);

    // The area left to the next test; the window on top first.
    EXPECT_TRUE(closeProject(again));
    for (qsizetype i = opened.size() - 1; i >= 0; --i)
        closeWith(opened[i], cases[i].close);
}

// A window that comes up while a maximised one is active opens maximised
// (as on the classic MDI platform); once that one has closed and it is
// restored, it has its layout's size and lies inside the area.
TEST_F(ProgramWindows, WindowOpenedOverAMaximisedOneIsRestoredToItsLayoutsSize)
{
    const Accessible catalogue = openFromMenu({"alt+o", "a"}, kCatalogue);
    ASSERT_TRUE(catalogue);
    // A double click on its title bar, right of its icon, maximises it.
    const QRect frame = session->info(catalogue).extents;
    xdotool({QStringLiteral("mousemove"), QString::number(frame.left() + 60), QString::number(frame.top() + 10),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
             QStringLiteral("80"), QStringLiteral("1")});
    const QRect whole = session->info(area()).extents;
    ASSERT_TRUE(waitFor([&] { return session->info(catalogue).extents == whole; }))
        << "the catalogue window is not maximised: " << where(catalogue);

    const Accessible profiles = openFromMenu({"alt+o", "o"}, kProfiles);
    ASSERT_TRUE(profiles);
    ASSERT_TRUE(waitFor([&] { return session->info(profiles).extents == whole; })) << where(profiles);

    // The catalogue window, brought up from the window menu, closes.
    session->focusWindow(session->info(mainWindow()).name);
    session->key(QStringLiteral("alt+f"));
    Accessible entry;
    ASSERT_TRUE(waitFor([&] {
        for (const Accessible &item : session->findAll(session->root(), QStringLiteral("menu item")))
            if (session->info(item).name.endsWith(kCatalogue))
                entry = item;
        return bool(entry);
    })) << "the window menu does not list the catalogue window";
    session->click(entry);
    ASSERT_TRUE(waitFor([&] { return session->info(catalogue).extents == whole; })) << where(catalogue);
    closeWith(catalogue, QStringLiteral("Beenden"));

    // Restored from its system menu, at the menu bar's left end: the menu
    // takes the key that follows the click ("&Wiederherstellen").
    const QRect bar = session->info(session->find(mainWindow(), QStringLiteral("menu bar"), QString())).extents;
    session->clickAt(QPoint(bar.left() + 10, bar.center().y()));
    session->key(QStringLiteral("w"));
    ASSERT_TRUE(waitFor([&] { return session->info(profiles).extents != whole; })) << where(profiles);
    EXPECT_TRUE(inSight(profiles)) << where(profiles);
    EXPECT_EQ(cutOff(profiles), QStringList()) << where(profiles);
    closeWith(profiles, QStringLiteral("Beenden"));
}

// "Fenster > Nebeneinander" with four windows open in a main window of
// 1200 x 900, too small for four of their layouts side by side: each keeps
// at least the size it opened at (its layout's), the windows overlap where
// they must, and every button lies inside its window and inside the area.
TEST_F(ProgramWindows, TilingMakesNoWindowSmallerThanItsLayout)
{
    QList<Accessible> windows = openArranged();
    ASSERT_EQ(windows.size(), std::ssize(kMenuWindows) + 1);
    QList<QSize> opened;
    for (const Accessible &window : windows)
        opened << session->info(window).extents.size();

    // The project explorer, open since the start, is tiled with them.
    const Accessible explorer = innerWindow(QStringLiteral("Projekt-Explorer"));
    ASSERT_TRUE(explorer);
    windows << explorer;
    ASSERT_TRUE(arrange([] { session->key(QStringLiteral("n")); }, windows))
        << "Fenster > Nebeneinander moved no window";
    const QRect whole = session->info(area()).extents;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(where(windows[i]));
        const QRect tiled = session->info(windows[i]).extents;
        if (i < opened.size()) {
            EXPECT_GE(tiled.width(), opened[i].width());
            EXPECT_GE(tiled.height(), opened[i].height());
        }
        expectInside(windows[i], whole);
    }
    // What the tiling used to cut off lies inside its window and the area:
    // the project window's right half (its "Beschreibung" frame and
    // "Speichern"), the schemas' "Ok" at their bottom.
    for (const auto &[window, name] : {std::pair{0, "Speichern"}, {0, "Beschreibung"}, {3, "Ok"}}) {
        const Accessible object = session->find(windows[window], QString(), QString::fromUtf8(name));
        ASSERT_TRUE(object) << name;
        const QRect extents = session->info(object).extents;
        EXPECT_TRUE(session->info(windows[window]).extents.contains(extents)) << name << ' ' << rect(extents).toStdString();
        EXPECT_TRUE(whole.contains(extents)) << name << ' ' << rect(extents).toStdString();
    }
    closeArranged(windows);
}

// "Fenster > Überlappend" with the same windows, the catalogue window wider
// than what two cascade steps leave of the area: each keeps its size and
// lies inside the area with its caption and buttons, so the area needs no
// scroll bar (the accessibility tree does not show the area's scroll bars),
// and at a place of its own.
TEST_F(ProgramWindows, CascadeKeepsEveryWindowInsideTheArea)
{
    QList<Accessible> windows = openArranged();
    ASSERT_EQ(windows.size(), std::ssize(kMenuWindows) + 1);
    const Accessible explorer = innerWindow(QStringLiteral("Projekt-Explorer"));
    ASSERT_TRUE(explorer);
    windows << explorer;
    QList<QSize> sizes;
    for (const Accessible &window : windows)
        sizes << session->info(window).extents.size();

    // Clicked: a key for "Ü" goes through a changed key map, which a slow
    // machine may have changed back before the program reads the key.
    const auto cascade = [] {
        const QString item = QStringLiteral("Überlappend");
        session->click(session->waitForObject(session->root(), QStringLiteral("menu item"), item));
    };
    ASSERT_TRUE(arrange(cascade, windows)) << "Fenster > Überlappend moved no window";
    const QRect whole = session->info(area()).extents;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(where(windows[i]));
        EXPECT_EQ(session->info(windows[i]).extents.size(), sizes[i]);
        expectInside(windows[i], whole);
        // Each at a place of its own, so no title bar lies under another.
        for (qsizetype j = i + 1; j < windows.size(); ++j)
            EXPECT_NE(session->info(windows[j]).extents.topLeft(), session->info(windows[i]).extents.topLeft())
                << where(windows[j]);
    }
    closeArranged(windows);
}

}  // namespace
