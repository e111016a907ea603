#pragma once
// The catalogue server of the catalogue window: the current profile's
// catalogue, checked against the data dictionary, with only the "CODE_NR"
// order. A missing table is reported and leaves the server unopened. Its
// owner (the catalogue window) is one of its clients and hears code -1, as
// every other code, through its Notify.

#include "outside/vexaserv/servers.h"

namespace tolvadb {

using outside::vexaserv::MyServer;
using platform::Symbol;

class dbObjVerw : public MyServer {
public:
    Symbol className() const override { return Symbol("dbObjVerw"); }

    bool Init();
    void CheckIndex();
    bool Append() override;
    bool Delete() override;

    // The owner while it is a client of the server; nullptr once it left.
    platform::data::DataClient *Owner() const;
    // Makes owner a client of the server (once), so that it hears every
    // notification, -1 included, once.
    void Owner(platform::data::DataClient *owner);

    QString cFile;

private:
    platform::data::DataClient *owner_ = nullptr;
};

}  // namespace tolvadb
