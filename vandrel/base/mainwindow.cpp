/*
 * Walks a window's chain of owners to find the main window or the nearest shell window's status
 * bar. It also gives windows numeric handles, kept as a dynamic property on the window's widget,
 * so that a handle can be turned back into its window by scanning all widgets.
 */
#include "vandrel/base/mainwindow.h"

#include "platform/gui/shellwindow.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/window.h"

#include <QApplication>
#include <QWidget>

namespace vandrel {

using platform::gui::Window;

namespace {
const char *const kHandleProperty = "vandrelWindowHandle";
}  // namespace

MainWindow *mainWindowOf(Window *window)
{
    // The chain starts with the window itself.
    for (Window *w = window; w; w = w->Owner())
        if (auto *main = dynamic_cast<MainWindow *>(w))
            return main;
    return nullptr;
}

void showStatusMessage(Window *window, const QString &text)
{
    for (Window *w = window; w; w = w->Owner()) {
        if (auto *shell = dynamic_cast<platform::gui::ShellWindow *>(w)) {
            if (const auto bar = shell->GetStatusBar())
                bar->SetMessage(text);
            // The search stops at the first shell window, even when it has no status bar.
            return;
        }
    }
}

long windowHandle(Window *window)
{
    // One counter serves all windows and starts at 1, so 0 stays free to mean none.
    static long next = 0;
    if (!window)
        return 0;
    QWidget *w = window->widget();
    bool ok = false;
    const long handle = w->property(kHandleProperty).toLongLong(&ok);
    if (ok && handle > 0)
        return handle;
    w->setProperty(kHandleProperty, qlonglong(++next));
    return next;
}

Window *windowFromHandle(long handle)
{
    if (handle <= 0)
        return nullptr;
    // Only a live window's own widget counts, not another widget that merely carries the property.
    for (QWidget *w : QApplication::allWidgets())
        if (w->property(kHandleProperty).toLongLong() == handle)
            if (Window *window = Window::of(w); window && window->widget() == w && !window->isDestroyed())
                return window;
    return nullptr;
}

}  // namespace vandrel
