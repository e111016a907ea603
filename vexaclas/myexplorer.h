#pragma once
// Bases without behaviour of their own beyond centring: the explorer window
// of the system and its shell window.

#include "platform/gui/explorerwindow.h"
#include "platform/gui/shellwindow.h"

namespace vexaclas {

using platform::gui::Window;

class MyExplorer : public platform::gui::ExplorerWindow {
    Q_OBJECT
public:
    using ExplorerWindow::ExplorerWindow;
    // Centres the explorer on its owner, or on the screen without owner.
    MyExplorer &Center()
    {
        CenterOnOwner();
        return *this;
    }
};

class MyShell : public platform::gui::ShellWindow {
    Q_OBJECT
public:
    using ShellWindow::ShellWindow;
};

}  // namespace vexaclas
