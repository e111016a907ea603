#pragma once
// The project windows in the program's main window, and the application
// object's state for the automation tests.

#include "tests/vandrel/projects_window/projectpages.h"
#include "tests/vandrel/shell_mainwindow/shellfixture.h"

#include "vandrel/shell/comserver.h"

namespace projecttest {

// The application object as the automation server sees it: its main window.
class Application final : public vandrel::ApplicationState {
public:
    Value window;
    Value mainWindow() const override { return window; }
    void setMainWindowVisible(bool) override {}
    QString programDirectory() const override { return vandrel::programDirectory(); }
    void quitApplication() override {}
};

class ProjectWindowTest : public ProjectWindowTestOn<shelltest::ShellTest> {};

}  // namespace projecttest
