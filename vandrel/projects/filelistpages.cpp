/*
 * Helpers that the project pages call to list a folder, switch views, watch files and erase a
 * file. These helpers keep no state. The page owns the list, button group, watcher and timer and
 * passes them in. A page lists with refill and follows changes with watch plus makeWatcher's
 * callback. The page's timer tick, handled in rescanEvent, runs the actual rescan.
 */
#include "vandrel/projects/filelistpages.h"

#include "outside/vexastd/mydir.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "vandrel/base/programglobals.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMdiSubWindow>
#include <QTimerEvent>

namespace vandrel::filelist {

using platform::Symbol;
using platform::Value;
using platform::gui::ListView;
using platform::gui::ListViewItem;

QString settingsKey(const char *sub)
{
    // The sub "Zeichnungen" gives the registry root followed by "\Projektmanager\Zeichnungen";
    // backslashes separate the key levels.
    return QString::fromLatin1(kRegistryRoot) + QStringLiteral("\\Projektmanager\\") + QString::fromLatin1(sub);
}

QString listedFolder(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    // " /p/dwg/ " gives "/p/dwg/"; "dwg/" and "" give "".
    return QDir::isAbsolutePath(trimmed) ? trimmed : QString();
}

ListViewItem *itemNamed(const ListView *list, const QString &name)
{
    // Items are numbered from 1; the first item with a matching name wins.
    for (int i = 1; i <= list->ItemCount(); ++i)
        if (ListViewItem *item = list->GetItem(i); item->GetText(Symbol("Name")) == name)
            return item;
    return nullptr;
}

void refill(vexaclas::MyListView *list, const QString &folder, const QString &mask, int image)
{
    // Items die with the refill: the highlight is kept by file name.
    const ListViewItem *highlighted = list->SelectedItem();
    // The name is read before DeleteAll because the item itself is destroyed there.
    const QString highlightedName = highlighted ? highlighted->GetText(Symbol("Name")) : QString();
    list->DeleteAll();
    const QString listed = listedFolder(folder);
    if (!listed.isEmpty()) {
        // Folder and mask are joined directly, so the folder must already end with "/", as in
        // "/p/dwg/" + "*.dwg".
        const platform::ArrayRef rows = outside::vexastd::MyDir(listed + mask.trimmed()).toArray();
        // A null result lists nothing.
        for (const Value &row : rows ? *rows : platform::Array()) {
            const platform::ArrayRef cells = row.toArray();
            // Cells 0 to 3 are name, size, date and time; shorter rows are skipped.
            if (!cells || cells->size() < 4)
                continue;
            auto *item = new ListViewItem;
            item->SetImageIndex(image);
            item->SetValue(Symbol("Name"), cells->at(0));
            item->SetValue(Symbol("Groesse"), cells->at(1));
            item->SetValue(Symbol("Datum"), cells->at(2));
            item->SetValue(Symbol("Uhrzeit"), cells->at(3));
            list->AddItem(item);
        }
        list->AutoSize();
    }
    // The selection is restored only when the same file name is listed again; otherwise nothing is
    // selected.
    if (!highlightedName.isEmpty())
        if (ListViewItem *item = itemNamed(list, highlightedName))
            list->SelectItem(item);
}

int viewOfButton(const QString &name)
{
    static const char *const buttons[] = {"RB_GROSS", "RB_KLEIN", "RB_LISTE", "RB_DETAIL"};
    const QString wanted = name.trimmed().toUpper();
    // The position plus one is returned, so 0 can mean no match: " rb_klein" gives 2.
    for (int i = 0; i < 4; ++i)
        if (wanted == QLatin1String(buttons[i]))
            return i + 1;
    return 0;
}

void setView(QButtonGroup *buttons, ListView *list, int value)
{
    // When no button has that value, the check is unchanged and the previously checked view is
    // reapplied.
    if (QAbstractButton *b = buttons->button(value))
        b->setChecked(true);
    applyView(buttons, list);
}

void applyView(const QButtonGroup *buttons, ListView *list)
{
    static const ListView::Mode modes[] = {ListView::Mode::Icon, ListView::Mode::SmallIcon, ListView::Mode::List,
                                           ListView::Mode::Report};
    // checkedId is -1 when nothing is checked, which leaves the view as it is.
    const int value = buttons->checkedId();
    if (value >= 1 && value <= 4)
        list->ViewAs(modes[value - 1]);
}

QFileSystemWatcher *makeWatcher(QObject *page, std::function<void()> onChange)
{
    auto *watcher = new QFileSystemWatcher(page);
    // The changed path is dropped; both signals just call onChange. The page is the context, so
    // the connections end with it.
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, page, [onChange] { onChange(); });
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, page, [onChange] { onChange(); });
    return watcher;
}

bool rescanEvent(platform::gui::Window &page, QEvent *event, int timer, const std::function<void()> &rescan,
                 const std::function<void()> &request)
{
    if (event->type() == QEvent::Timer && static_cast<QTimerEvent *>(event)->timerId() == timer) {
        // The timer is killed first, so a hidden page stops ticking, although its rescan is
        // skipped.
        page.KillTimer(timer);
        if (page.widget()->isVisible())
            rescan();
        return true;
    }
    // The user may come back from another program with a file saved.
    if (event->type() == QEvent::WindowActivate)
        request();
    return false;
}

void watch(QFileSystemWatcher *watcher, const QString &folder, const QString &file)
{
    // All earlier paths are dropped first, so a page that switches folders stops following the old
    // one.
    const QStringList old = watcher->files() + watcher->directories();
    if (!old.isEmpty())
        watcher->removePaths(old);
    const QString listed = listedFolder(folder);
    // A missing folder leaves the watcher empty.
    if (listed.isEmpty() || !QFileInfo(listed).isDir())
        return;
    watcher->addPath(listed);
    // A file saved in place changes no folder entry.
    if (!file.isEmpty())
        if (const QString found = platform::findExisting(listed + file); !found.isEmpty())
            watcher->addPath(found);
}

bool followFrameActivation(QWidget *page, std::function<void()> onActivate)
{
    // Walks up to the nearest MDI frame; false when the page is not inside one yet.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(w)) {
            QObject::connect(frame, &QMdiSubWindow::windowStateChanged, page,
                             [onActivate = std::move(onActivate)](Qt::WindowStates before, Qt::WindowStates now) {
                                 // Only the step from inactive to active counts, not other state
                                 // changes such as maximizing.
                                 if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                                     onActivate();
                             });
            return true;
        }
    }
    return false;
}

bool eraseAfterQuestion(const QString &caption, const QString &noun, const QString &file, QObject *owner)
{
    // "No" is preselected, so a plain Enter keeps the file.
    if (!platform::yesNoBox(caption,
                            QStringLiteral("Wollen Sie die ") + noun + QStringLiteral("\r\n") + file +
                                QStringLiteral("\r\nwirklich löschen?"),
                            owner, platform::MessageAnswer::No))
        return false;
    const platform::FileResult erased = platform::eraseFile(file);
    if (!erased.ok()) {
        platform::warningBox(caption,
                             QStringLiteral("Die ") + noun + QStringLiteral("\r\n") + file +
                                 QStringLiteral("\r\nkann nicht gelöscht werden:\r\n") + erased.message,
                             owner);
        return false;
    }
    return true;
}

}  // namespace vandrel::filelist
