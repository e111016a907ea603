#pragma once
// Input that reaches what the screen shows. The accessibility tree gives a
// list or tree item the extents of its whole text, which run past the view's
// edge when the text is long: the middle of that is where a click lands on
// nothing. And an inner window that does not fit into the main window counts
// as off the screen, so a test gives the main window the size a user would and
// drags an inner window that the main window shows only in part.

#include "tests/program/programsession.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace programtest {

// The middle of what the view shows of the item; null when it shows none.
inline QPoint visiblePoint(const ProgramSession &session, const Accessible &item, const Accessible &view)
{
    const QRect shown = session.info(item).extents & session.info(view).extents;
    return shown.isEmpty() ? QPoint() : shown.center();
}

inline void clickVisible(ProgramSession &session, const Accessible &item, const Accessible &view)
{
    const QPoint at = visiblePoint(session, item, view);
    if (at.isNull())
        ADD_FAILURE() << "the view does not show " << session.info(item).name.toStdString();
    else
        session.clickAt(at);
}

// xdotool on the session's display (the session puts it into this
// process's environment).
inline void xdotool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000) || p.exitCode() != 0)
        ADD_FAILURE() << "xdotool " << arguments.join(u' ').toStdString() << ": "
                      << QString::fromUtf8(p.readAllStandardError()).toStdString();
}

// Gives a top-level window the size a user would and waits until it has it.
inline void resizeWindow(ProgramSession &session, const QString &title, QSize size)
{
    xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             u'^' + QRegularExpression::escape(title) + u'$', QStringLiteral("windowsize"),
             QString::number(size.width()), QString::number(size.height())});
    const Accessible window = session.waitForWindow(title);
    if (!waitFor([&] { return session.info(window).extents.size() == size; }))
        ADD_FAILURE() << title.toStdString() << " keeps its size";
}

// Waits for an inner window of the main window (its first "layered pane"),
// shown whole or not, and drags it by its title bar to the area's top left
// when the area shows it only in part. Empty, with a failure, when it does
// not come up.
inline Accessible dragIntoView(ProgramSession &session, const QString &mainTitle, const QString &title)
{
    Accessible area;
    Accessible window;
    const auto look = [&] {
        for (const Accessible &top : session.children(session.root())) {
            if (session.info(top).name != mainTitle)
                continue;
            for (const Accessible &child : session.children(top))
                if (session.info(child).role == QLatin1String("layered pane"))
                    area = child;
        }
        // A window not shown yet has no extents.
        for (const Accessible &child : session.children(area))
            if (const AccessibleInfo i = session.info(child); i.name == title && !i.extents.isEmpty())
                window = child;
        return bool(window);
    };
    if (!waitFor(look)) {
        ADD_FAILURE() << "no window \"" << title.toStdString() << "\"";
        return {};
    }
    const QRect shown = session.info(area).extents;
    const QRect frame = session.info(window).extents;
    if (!shown.contains(frame)) {
        // The title bar, right of the window's icon.
        const QPoint from(frame.left() + 60, frame.top() + 10);
        const QPoint to(shown.left() + 60, shown.top() + 10);
        const QPoint half = (from + to) / 2;
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                 QString::number(half.x()), QString::number(half.y()), QStringLiteral("mousemove"),
                 QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    return session.waitForWindow(title);
}

inline void doubleClickVisible(ProgramSession &session, const Accessible &item, const Accessible &view)
{
    const QPoint at = visiblePoint(session, item, view);
    if (at.isNull()) {
        ADD_FAILURE() << "the view does not show " << session.info(item).name.toStdString();
        return;
    }
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
             QStringLiteral("1")});
}

}  // namespace programtest
