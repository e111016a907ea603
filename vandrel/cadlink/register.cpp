/*
 * Hooks the CAD host into the program's services: starting it, testing whether it runs, ending and
 * showing it, and reading its map version. The end and show hooks run their host calls through
 * hostError, so a std::exception comes back as its text and not as a throw.
 */
#include "vandrel/cadlink/register.h"

#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/acadstart.h"

namespace vandrel {

namespace {

// An error text of a guarded host call, null when it went through.
QString hostError(const std::function<void()> &calls)
{
    try {
        calls();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

void registerCadLink(Services &services)
{
    services.hostStarter = [] { ACADSTART(); };
    HostControl &host = services.host;
    host.running = [] { return CHKOLEOPEN(); };
    // Before QUIT the host is made visible, the two ARX modules are unloaded and its window is
    // brought forward; a throw stops the remaining calls.
    host.quit = [] {
        return hostError([] {
            ACADSETPROPERTY(platform::Symbol("VISIBLE"), platform::Value(true));
            ACADUNLOADARX({QStringLiteral("dunmark"), QStringLiteral("imagefit")});
            ACADSHOW();
            ACADMETHOD(platform::Symbol("QUIT"));
        });
    };
    host.show = [] {
        return hostError([] { ACADSETPROPERTY(platform::Symbol("VISIBLE"), platform::Value(true)); });
    };
    services.start.mapVersion = [] { return GETMAPVERSION(); };
}

}  // namespace vandrel
