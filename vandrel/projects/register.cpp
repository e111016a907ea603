/*
 * Wires the projects into the program's services. The start hook runs the project register check.
 * The project window factory opens a project's window from its register record and hands out the
 * automation object of a WDTAPM window. Then each project window class and dialog registers
 * itself. When the register cannot be read, open reports it and refuses instead of opening a
 * window.
 */
#include "vandrel/projects/register.h"

#include "platform/bus/automation.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/projects/projektexplorer.h"
#include "vandrel/projects/pm_tab.h"
#include "vandrel/projects/tab_zeichn.h"
#include "vandrel/projects/wdlgdwgsearch.h"
#include "vandrel/projects/wdlgprojektladen.h"
#include "vandrel/projects/wdtaprojektneu.h"
#include "vandrel/projects/wdtapm.h"
#include "vandrel/projects/wsdta_vorschau.h"

namespace vandrel {

void registerProjects(Services &services)
{
    services.start.projectRegisterCheck = [](QString *reason) { return CHKPROJEKTDB(reason); };

    ProjectWindowFactory &factory = services.projectWindow;
    factory.open = [](MainWindow *owner, const QString &name, const QString &tab,
                      const platform::Value &argument) -> OpenedProjectWindow {
        // Without its record the window stands past the register's end.
        bool found = false;
        QString fault;
        const std::shared_ptr<PM_DB> project = openProjectRecord(name, &found, &fault);
        if (!project) {
            // Not "not found": the register could not be read.
            reportRegisterUnreadable(fault);
            return {.refused = true};
        }
        // A string argument is passed on as text and any other kind as an empty string; found
        // tells the caller whether the named record existed.
        return {openProjectWindow(owner, project, tab, argument.isString() ? argument.toString() : QString(), name),
                found};
    };
    factory.automation = [](platform::gui::Window *window) -> platform::Value {
        auto *project = dynamic_cast<WDTAPM *>(window);
        // Any window that is not a project manager window yields an empty value.
        if (!project)
            return {};
        return platform::Value(std::static_pointer_cast<platform::Object>(project->automationObject()));
    };
    registerProjectExplorer();
    registerProjectDialogs();
    registerDrawingsTab();
    registerProjectTab();
    registerNewProjectWizard();
    registerDrawingSearch();
    registerPreviewWindow();
}

}  // namespace vandrel
