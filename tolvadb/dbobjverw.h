#pragma once
// The catalogue server of the catalogue window: the current profile's
// catalogue, checked against the data dictionary, with only the "CODE_NR"
// order. A missing table is reported and leaves the server unopened. Its
// owner hears of code -1 through its method CHKPBSAVE.

#include "outside/vexaserv/servers.h"

#include <QPointer>
#include <QWidget>

namespace platform::gui {
class Window;
}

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

    platform::gui::Window *Owner() const;
    void Owner(platform::gui::Window *owner);

    // Passes code on; for -1 then calls the owner's CHKPBSAVE when it has one.
    platform::Value Notify(int code, const platform::Value &arg = {}) override;

    QString cFile;

private:
    QPointer<QWidget> ownerWidget_;
    platform::gui::Window *owner_ = nullptr;
};

}  // namespace tolvadb
