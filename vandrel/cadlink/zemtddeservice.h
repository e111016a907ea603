#pragma once
// The DDE service in front of the application DDE server: hands every
// execute, request and poke of the bus to the transport-neutral core.

#include "platform/bus/dde.h"

namespace vandrel {

class ZEMT_DDESERVER;

class ZemtDdeService : public platform::bus::DdeServer {
public:
    ZemtDdeService(ZEMT_DDESERVER &core, const QString &service, QDBusConnection connection);

protected:
    // An execute whose write failed reaches the client as not processed.
    bool executeRequest(const platform::bus::DdeEvent &event) override;
    std::optional<QString> dataRequest(const platform::bus::DdeEvent &event) override;
    bool dataUpdate(const platform::bus::DdeEvent &event) override;

private:
    ZEMT_DDESERVER &core_;
};

}  // namespace vandrel
