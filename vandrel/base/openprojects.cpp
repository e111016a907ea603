/*
 * OpenProjectList::open normalises the name and scans the entries for an open project of that name
 * or of the same key. Only when it finds neither does it ask services().projectWindow for a
 * window, which it adds under that window's caption. The entries hold QPointers, so a destroyed
 * window leaves a null entry, which the scan in open skips. remove and contains go by name only.
 */
#include "vandrel/base/openprojects.h"

#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/gui/window.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/services.h"
#include "vandrel/base/utilities.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace vandrel {

using platform::gui::Window;

OpenProjectList::Outcome OpenProjectList::open(MainWindow &main, const QString &name, const QString &tab,
                                               const platform::Value &argument)
{
    // Trailing blanks are chopped first, then the name is upper-cased: "Nord  " becomes "NORD".
    QString upper = name;
    while (upper.endsWith(u' '))
        upper.chop(1);
    upper = platform::upperCp1252(upper);
    QWidget *open = nullptr;
    QString sameKey;
    // Entries whose window is gone take part in neither check. An entry of the same name never
    // counts as a key clash, and for both checks the last matching entry wins.
    for (const OpenProject &p : entries_) {
        if (platform::upperCp1252(p.name) == upper && p.window)
            open = p.window;
        else if (projectKey(p.name) == projectKey(upper) && p.window)
            sameKey = p.name;
    }
    if (open) {
        Window *w = Window::of(open);
        // The MDI subwindow is activated only when it sits in an area; the focus is set either
        // way.
        if (QMdiSubWindow *frame = w ? w->mdiFrame() : nullptr; frame && frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        open->setFocus();
        return Outcome::Focused;
    }
    if (!sameKey.isEmpty()) {
        platform::warningBox(QStringLiteral("Projekt laden"),
                             QStringLiteral("Das Projekt ") + upper +
                                 QStringLiteral(" kann nicht geöffnet werden, solange das Projekt ") + sameKey +
                                 QStringLiteral(" geöffnet ist: beide tragen den DDE-Namen ") + projectKey(upper) +
                                 QStringLiteral("."));
        return Outcome::Refused;
    }
    const ProjectWindowFactory &factory = services().projectWindow;
    if (!factory.open)
        return Outcome::NoProjectWindows;
    // The subsystem receives the normalised name, not the name as it was given.
    const OpenedProjectWindow opened = factory.open(&main, upper, tab, argument);
    if (opened.refused)
        return Outcome::Refused;
    Window *w = opened.window;
    // A window made for a project the register does not hold is ended, not shown.
    if (!w || !opened.found) {
        platform::warningBox(QStringLiteral("Projekt laden"), upper + QStringLiteral(" nicht gefunden!"));
        if (w)
            w->EndWindow();
        return Outcome::NotFound;
    }
    // The entry is stored under the window's caption, and remove later compares names exactly, so
    // it must be given that caption.
    add(w->Caption(), w);
    w->Show();
    return Outcome::Opened;
}

void OpenProjectList::add(const QString &name, Window *window)
{
    // A null window is stored as a null pointer.
    entries_.push_back({name, window ? window->widget() : nullptr});
}

int OpenProjectList::remove(const QString &name)
{
    // Only the first exact, case-sensitive match goes; the count left includes entries whose
    // window is already gone.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->name == name) {
            entries_.erase(it);
            break;
        }
    }
    return int(entries_.size());
}

bool OpenProjectList::contains(const QString &name) const
{
    // contains does not check whether the entry's window still exists.
    const QString upper = platform::upperCp1252(name);
    for (const OpenProject &p : entries_)
        if (platform::upperCp1252(p.name) == upper)
            return true;
    return false;
}

}  // namespace vandrel
