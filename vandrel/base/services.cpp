#include "vandrel/base/services.h"

#include "outside/vexastd/startextern.h"

#include <QDesktopServices>

namespace vandrel {

bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool startWithDesktop(const QString &program, const QString &folder, const QStringList &arguments)
{
    return outside::vexastd::StartExtern(program, folder, arguments);
}

Services &services()
{
    static Services services;
    return services;
}

}  // namespace vandrel
