#pragma once
// The projects open in a main window and the rule by which a name opens
// there, one for the program's main window and the tests' stand-in: an open
// project of that name gets the focus; a project whose key (projectKey) an
// open one has is refused, since both would be served under one DDE service
// and one OPENPROJECTS key; any other the projects subsystem opens
// (ProjectWindowFactory::open), and the list takes its window and shows it.

#include "platform/core/value.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace platform::gui {
class Window;
}

namespace vandrel {

class MainWindow;

struct OpenProject {
    QString name;  // the stored NAME without trailing blanks
    QPointer<QWidget> window;
};

class OpenProjectList {
public:
    enum class Outcome {
        Focused,           // it was open already
        Refused,           // another open project has its key, or the register could not be read (a box said so)
        Opened,            // its new window is shown
        NotFound,          // the register holds no such project (a box said so)
        NoProjectWindows,  // no linked subsystem opens projects
    };
    // Opens the project of that name in main (the name is compared without
    // trailing blanks, in upper case), or gives its open window the focus.
    Outcome open(MainWindow &main, const QString &name, const QString &tab = {},
                 const platform::Value &argument = {});

    void add(const QString &name, platform::gui::Window *window);
    // Removes the first project of exactly that name; the number left.
    int remove(const QString &name);
    // Whether a project of that name is open (compared in upper case).
    bool contains(const QString &name) const;
    const std::vector<OpenProject> &entries() const { return entries_; }

private:
    std::vector<OpenProject> entries_;
};

}  // namespace vandrel
