#pragma once
// What the drawings page and the file pages of the project window share:
// their settings key, the listing of a folder into the file list with the
// selection kept by name, the four views, the folder watch and the erase
// after a question.

#include "platform/gui/listview.h"
#include "platform/gui/window.h"
#include "vexaclas/mylistview.h"

#include <QString>

#include <functional>

class QButtonGroup;
class QEvent;
class QFileSystemWatcher;
class QObject;
class QWidget;

namespace vandrel::filelist {

// "...\Projektmanager\<sub>" under the program's registry root.
QString settingsKey(const char *sub);

// The trimmed folder when it is absolute, else empty: an empty or relative
// folder would name the program's work folder.
QString listedFolder(const QString &folder);

// The item whose "Name" is name, or nullptr.
platform::gui::ListViewItem *itemNamed(const platform::gui::ListView *list, const QString &name);

// Refills the list with the files of folder (absolute, else nothing) that
// match mask without regard to case, each with the image; the highlighted
// item stays highlighted when its file is listed again.
void refill(vexaclas::MyListView *list, const QString &folder, const QString &mask, int image);

// The button value 1 to 4 of a stored view button name ("RB_GROSS",
// "RB_KLEIN", "RB_LISTE", "RB_DETAIL"), else 0.
int viewOfButton(const QString &name);
// Checks the button of value 1 to 4 and shows the list in its view.
void setView(QButtonGroup *buttons, platform::gui::ListView *list, int value);
// Shows the list in the view of the checked button; another value changes nothing.
void applyView(const QButtonGroup *buttons, platform::gui::ListView *list);

// A watcher whose folder and file changes call onChange.
QFileSystemWatcher *makeWatcher(QObject *page, std::function<void()> onChange);

// The rescan timer of a page: on its tick the timer stops and rescan runs
// when the page is visible; an activation of the page's window asks for a
// rescan. True when the event was the tick.
bool rescanEvent(platform::gui::Window &page, QEvent *event, int timer, const std::function<void()> &rescan,
                 const std::function<void()> &request);

// Watches the folder (when it exists) and, when given, one file in it.
void watch(QFileSystemWatcher *watcher, const QString &folder, const QString &file = {});

// Calls onActivate whenever the MDI frame around page becomes active; true
// once the frame was found.
bool followFrameActivation(QWidget *page, std::function<void()> onActivate);

// Asks (caption, "Nein" the default) whether the file is to be erased for
// good and erases it; a failure is reported with its reason. noun names the
// file in the texts ("Datei", "Zeichnung"). True when the file is gone.
bool eraseAfterQuestion(const QString &caption, const QString &noun, const QString &file, QObject *owner);

}  // namespace vandrel::filelist
