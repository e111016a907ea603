#include "vandrel/base/programcontext.h"

#include "outside/vexastd/inifilespec.h"
#include "outside/vexastd/startextern.h"
#include "platform/core/filenames.h"
#include "platform/xbase/table.h"

#include <QDesktopServices>

namespace vandrel {

namespace {

QString &programDirectoryValue()
{
    static QString dir;
    return dir;
}

}  // namespace

void setProgramDirectory(const QString &directory)
{
    programDirectoryValue() = platform::folderValue(directory);
    platform::xbase::setProgramDirectory(programDirectoryValue());
    outside::vexastd::IniFileSpec::SetDefaultFolder(programDirectoryValue());
}

QString programDirectory()
{
    return programDirectoryValue();
}

StartCheckServers &startCheckServers()
{
    static StartCheckServers servers;
    return servers;
}

void setStartCheckServers(StartCheckServers servers)
{
    startCheckServers() = std::move(servers);
}

std::function<void()> &hostStarter()
{
    static std::function<void()> starter;
    return starter;
}

void setHostStarter(std::function<void()> starter)
{
    hostStarter() = std::move(starter);
}

HostControl &hostControl()
{
    static HostControl control;
    return control;
}

void setHostControl(HostControl control)
{
    hostControl() = std::move(control);
}

ProjectWindowFactory &projectWindowFactory()
{
    static ProjectWindowFactory factory;
    return factory;
}

void setProjectWindowFactory(ProjectWindowFactory factory)
{
    projectWindowFactory() = std::move(factory);
}

DrawingWindowFactory &drawingWindowFactory()
{
    static DrawingWindowFactory factory;
    return factory;
}

void setDrawingWindowFactory(DrawingWindowFactory factory)
{
    drawingWindowFactory() = std::move(factory);
}

DesktopServices &desktopServices()
{
    static DesktopServices services;
    if (!services.open)
        services.open = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    if (!services.start)
        services.start = [](const QString &program, const QString &folder, const QStringList &arguments) {
            return outside::vexastd::StartExtern(program, folder, arguments);
        };
    return services;
}

void setDesktopServices(DesktopServices services)
{
    desktopServices() = std::move(services);
}

}  // namespace vandrel
