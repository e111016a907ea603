#include "browsemodel.h"

#include "binding.h"

namespace platform::gui {

using data::DataServer;
using data::SuspendedNotification;

void BrowseModel::setServer(DataServer *server, bool walk)
{
    server_ = server;
    if (walk)
        reload();
    else
        invalidate();
}

void BrowseModel::invalidate()
{
    beginResetModel();
    records_.clear();
    stale_ = server_ != nullptr;
    endResetModel();
}

void BrowseModel::reloadIfStale()
{
    if (stale_)
        reload();
}

void BrowseModel::reload()
{
    beginResetModel();
    records_.clear();
    stale_ = false;
    if (server_) {
        SuspendedNotification quiet(*server_);
        const long at = server_->RecNo();
        for (bool ok = server_->GoTop(); ok && !server_->EoF(); ok = server_->Skip(1))
            records_.push_back(server_->RecNo());
        server_->GoTo(at);
    }
    endResetModel();
}

int BrowseModel::rowOf(long record) const
{
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i] == record)
            return int(i);
    return -1;
}

long BrowseModel::recordAt(int row) const
{
    return (row >= 0 && size_t(row) < records_.size()) ? records_[size_t(row)] : 0;
}

void BrowseModel::refreshRows()
{
    if (!records_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int BrowseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(records_.size());
}

int BrowseModel::columnCount(const QModelIndex &parent) const
{
    return (parent.isValid() || !server_) ? 0 : int(server_->Fields().size());
}

QVariant BrowseModel::data(const QModelIndex &index, int role) const
{
    if (!server_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const xbase::FieldDef &def = server_->Fields()[size_t(index.column())];
    const long record = recordAt(index.row());
    const Symbol field(def.name);
    Value v;
    if (record == server_->RecNo()) {
        v = server_->FieldGet(field);
    } else {
        SuspendedNotification quiet(*server_);
        const long at = server_->RecNo();
        server_->GoTo(record);
        v = server_->FieldGet(field);
        server_->GoTo(at);
    }
    return formatField(v, def);
}

bool BrowseModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!server_ || !index.isValid() || role != Qt::EditRole)
        return false;
    const xbase::FieldDef &def = server_->Fields()[size_t(index.column())];
    const std::optional<Value> v = parseField(value.toString(), def);
    if (!v)
        return false;
    const long record = recordAt(index.row());
    if (server_->RecNo() != record)
        server_->GoTo(record);
    if (!server_->FieldPut(Symbol(def.name), *v))
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return QVariant::fromValue(qlonglong(recordAt(section)));
    if (!server_ || section < 0 || size_t(section) >= server_->Fields().size())
        return {};
    return server_->Fields()[size_t(section)].name;
}

Qt::ItemFlags BrowseModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

}  // namespace platform::gui
