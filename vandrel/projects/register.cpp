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
    factory.create = [](MainWindow *owner, const QString &name, const QString &tab,
                        const platform::Value &argument) -> platform::gui::Window * {
        return new WDTAPM(owner->asWindow(), name, tab, argument.isString() ? argument.toString() : QString());
    };
    factory.seek = [](platform::gui::Window *window, const QString &upperName) -> std::optional<QString> {
        auto *project = dynamic_cast<WDTAPM *>(window);
        return project ? project->seekProject(upperName) : std::nullopt;
    };
    factory.automation = [](platform::gui::Window *window) -> platform::Value {
        auto *project = dynamic_cast<WDTAPM *>(window);
        if (!project)
            return {};
        return platform::Value(std::static_pointer_cast<platform::Object>(project->automationObject()));
    };
    platform::gui::WindowClasses::Register(platform::Symbol(kProjectExplorerClass),
                                           [](platform::gui::Window *owner) { return new PROJEKTEXPLORER(owner); });
    platform::gui::WindowClasses::Register(platform::Symbol("WDLGPROJEKTLADEN"),
                                           [](platform::gui::Window *owner) { return new WDLGPROJEKTLADEN(owner); });
    platform::gui::WindowClasses::Register(platform::Symbol("WDLGPROJEKTLOESCHEN"), [](platform::gui::Window *owner) {
        return new WDLGPROJEKTLOESCHEN(owner);
    });
    platform::gui::WindowClasses::Register(platform::Symbol("TAB_ZEICHN"),
                                           [](platform::gui::Window *owner) { return new TAB_ZEICHN(owner); });
    platform::gui::WindowClasses::Register(platform::Symbol("PM_TAB"),
                                           [](platform::gui::Window *owner) { return new PM_TAB(owner); });
    platform::gui::WindowClasses::Register(platform::Symbol("WDTAPROJEKTNEU"),
                                           [](platform::gui::Window *owner) { return new WDTAPROJEKTNEU(owner); });
    platform::gui::WindowClasses::Register(platform::Symbol("WDLGDWGSEARCH"),
                                           [](platform::gui::Window *owner) { return new WDLGDWGSEARCH(owner); });
    platform::gui::WindowClasses::Register(platform::Symbol("WSDTA_VORSCHAU"),
                                           [](platform::gui::Window *owner) { return new WSDTA_VORSCHAU(owner); });
}

}  // namespace vandrel
