#pragma once
// The DDE client toward the CAD host, the connection probe, and the tests for
// the spreadsheet program's automation server in the registry store.

#include "platform/bus/dde.h"

#include <QObject>

namespace vandrel {

// A client of a DDE service that notes any error instead of reporting it.
// Construction already looks for the service: when nobody serves it, the
// client is invalid from the start.
class ZEMT_DDECLIENT : public platform::bus::DdeClient {
public:
    ZEMT_DDECLIENT(QObject *owner, const QString &service,
                   QDBusConnection connection = QDBusConnection::sessionBus());
    bool ISVALID() const { return !invalid_; }

protected:
    bool clientError(platform::bus::DdeError error) override { return CLIENTERROR(error); }
    bool CLIENTERROR(platform::bus::DdeError error);

private:
    bool invalid_ = false;
};

// The same with the error flag FEHLER.
class OLECHECK : public platform::bus::DdeClient {
public:
    explicit OLECHECK(const QString &service, QDBusConnection connection = QDBusConnection::sessionBus());
    bool FEHLER() const { return error_; }

protected:
    bool clientError(platform::bus::DdeError error) override { return CLIENTERROR(error); }
    bool CLIENTERROR(platform::bus::DdeError error);

private:
    bool error_ = false;
};

// Whether the spreadsheet program's automation server is registered and its
// program file exists.
bool ISEXCELINSTALLED();
// "Excel2000", "Excel97" or "" by the registered class of the spreadsheet
// program's automation server.
QString GETEXCELVERSION();

}  // namespace vandrel
