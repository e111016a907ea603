#include "dataserver.h"

#include <algorithm>

namespace platform::data {

DataServer::~DataServer()
{
    const std::vector<DataClient *> clients = std::move(clients_);
    for (DataClient *c : clients)
        c->ServerGone(this);
}

int DataServer::FieldIndex(Symbol field) const
{
    const FieldList &fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (Symbol(fields[i].name) == field)
            return int(i);
    return -1;
}

void DataServer::RegisterClient(DataClient *client)
{
    if (!HasClient(client))
        clients_.push_back(client);
}

void DataServer::UnRegisterClient(DataClient *client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

bool DataServer::HasClient(const DataClient *client) const
{
    return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

void DataServer::ResetNotification()
{
    if (suspended_ > 0)
        --suspended_;
}

void DataServer::NotifyClients(int code, const Value &description)
{
    if (suspended_)
        return;
    // A client may unregister (or another) while it is told.
    const std::vector<DataClient *> clients = clients_;
    for (DataClient *c : clients)
        if (HasClient(c))
            c->Notify(code, description);
}

QString DataServer::holderName() const
{
    for (const DataClient *c : clients_)
        if (const QString name = c->holderName(); !name.isEmpty())
            return name;
    return {};
}

}  // namespace platform::data
