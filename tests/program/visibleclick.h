#pragma once
// Clicks on the part of an item that its view shows. The accessibility tree
// gives a list or tree item the extents of its whole text, which run past the
// view's edge when the text is long; the middle of that is where a click
// lands on nothing.

#include "tests/program/programsession.h"

#include <QProcess>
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

// A double click there, on the session's display (the session puts it into
// this process's environment).
inline void doubleClickVisible(ProgramSession &session, const Accessible &item, const Accessible &view)
{
    const QPoint at = visiblePoint(session, item, view);
    if (at.isNull()) {
        ADD_FAILURE() << "the view does not show " << session.info(item).name.toStdString();
        return;
    }
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                              QString::number(at.y()), QStringLiteral("click"),
                                              QStringLiteral("--repeat"), QStringLiteral("2"),
                                              QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    if (!waitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 30000) || xdotool.exitCode() != 0)
        ADD_FAILURE() << "xdotool: " << QString::fromUtf8(xdotool.readAllStandardError()).toStdString();
}

}  // namespace programtest
