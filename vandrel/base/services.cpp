/*
 * Supplies the desktop defaults that DesktopServices starts with, and the single process-wide
 * Services object, which is created on first use.
 */
#include "vandrel/base/services.h"

#include "outside/vexastd/startextern.h"
#include "vandrel/base/desktopopener.h"

namespace vandrel {

bool openWithDesktop(const QUrl &url, const QString &caption)
{
    return openWith(QStringLiteral("xdg-open"), url, caption);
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
