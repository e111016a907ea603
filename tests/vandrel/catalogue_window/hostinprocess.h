#pragma once
// The stand-in CAD host's objects in this process, reached by the host
// functions as a started host would be.

#include "tools/cadhost/hostobjects.h"
#include "tools/cadhost/hoststate.h"
#include "vandrel/cadlink/acadhost.h"

namespace objverwtest {

class HostInProcess {
public:
    explicit HostInProcess(const char *release)
        : state(QString::fromLatin1(release)), application(std::make_shared<cadhost::Application>(state))
    {
        vandrel::acadState().host = platform::Value(application);
        vandrel::acadState().version = QString::fromLatin1(release) + QStringLiteral(".0");
        vandrel::AcadServices s = vandrel::defaultAcadServices();
        // Only the host's own caption finds a window, with handle 7; any other title gives 0.
        s.findWindow = [this](const QString &title) -> quintptr { return title == state.caption ? 7 : 0; };
        s.showMaximized = [this](quintptr) { state.journal(QStringLiteral("shown maximised")); };
        s.setForeground = [this](quintptr) { state.journal(QStringLiteral("to the front")); };
        vandrel::setAcadServices(std::move(s));
        state.visible = false;
    }
    ~HostInProcess()
    {
        vandrel::acadState() = vandrel::AcadState();
        vandrel::setAcadServices(vandrel::defaultAcadServices());
    }
    cadhost::HostState state;
    std::shared_ptr<cadhost::Application> application;
};

}  // namespace objverwtest
