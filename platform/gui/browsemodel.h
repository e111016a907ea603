#pragma once
// The browse view's table model: one row per record in the server's order,
// one column per field. Reading a row moves the server there and back with
// notifications suspended; editing a cell moves it there for good.

#include "platform/data/dataserver.h"

#include <QAbstractTableModel>
#include <vector>

namespace platform::gui {

class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BrowseModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // walk: list the rows now; else they wait for reloadIfStale. Listing
    // walks the whole table, which a window that shows no browse view must
    // not pay for (nor move the server's record away from a pending edit).
    void setServer(data::DataServer *server, bool walk = true);
    data::DataServer *server() const { return server_; }
    // Rebuilds the rows from the server.
    void reload();
    // Forgets the rows until the next reload.
    void invalidate();
    void reloadIfStale();
    // Row of a record (0-based), -1 when it is not listed.
    int rowOf(long record) const;
    long recordAt(int row) const;
    void refreshRows();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    data::DataServer *server_ = nullptr;
    std::vector<long> records_;
    bool stale_ = false;
};

}  // namespace platform::gui
