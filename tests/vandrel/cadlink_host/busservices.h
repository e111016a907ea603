#pragma once
// The CAD host functions of a test that talks to the stand-in host over the
// bus: the defaults, with each call to the host bounded as a test's are.

#include "tests/platform/bus/bustest.h"

#include "platform/bus/automationclient.h"
#include "vandrel/cadlink/acadhost.h"

namespace hosttest {

// The default services, the host objects reached with calls that wait at
// most callTimeoutMs (scaled) for the host's answer.
inline vandrel::AcadServices servicesOverTheBus(int callTimeoutMs)
{
    vandrel::AcadServices services = vandrel::defaultAcadServices();
    const platform::bus::ClientOptions options = bustest::clientOptions(callTimeoutMs);
    services.getActiveObject = [options](const QString &progId) {
        return platform::Value(platform::bus::GetActiveObject(progId, options));
    };
    services.createObject = [options](const QString &progId) {
        return platform::Value(platform::bus::CreateObject(progId, options));
    };
    return services;
}

}  // namespace hosttest
