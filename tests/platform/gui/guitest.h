#pragma once
// Fixture of the GUI tests: one application object (offscreen) for the run.

#include "platform/gui/application.h"
#include "platform/gui/dialogwindow.h"
#include "tests/platform/testtime.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QHelpEvent>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::gui::ensureApplication(); }
    // Runs what is queued: posted events and deferred deletions.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Shows a dialog modally and acts on it once it runs; a dialog that act
// left open is ended, so that no test hangs.
inline void runModal(platform::gui::DialogWindow &d, const std::function<void()> &act)
{
    QTimer::singleShot(0, [&d, act] {
        act();
        if (d.isVisible())
            d.EndDialog(99);
    });
    d.Show();
}

// The tool tip a view shows when the mouse rests on the entry; empty: none.
inline QString toolTipOn(QAbstractItemView &view, const QModelIndex &index)
{
    // A tool tip goes a moment after it is told to.
    QToolTip::hideText();
    for (QDeadlineTimer deadline(testtime::ms(10000)); QToolTip::isVisible() && !deadline.hasExpired(); QThread::msleep(10))
        QCoreApplication::processEvents();
    EXPECT_FALSE(QToolTip::isVisible());
    const QPoint at = view.visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// With VANDREL_SCREENSHOTS naming a folder, the window is saved there as
// name.png (for looking at it; nothing is compared).
inline void screenshot(QWidget *window, const char *name)
{
    const QString folder = qEnvironmentVariable("VANDREL_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    window->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}
