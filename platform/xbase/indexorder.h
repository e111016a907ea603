#pragma once
// Index files as orders of a table: NTX files (one order each) and CDX bags
// (one order per tag), and the operations that open, create and clear them.
//
// Index names without a folder are taken from the table's folder; a name
// without extension gets ".NTX" or ".CDX" by the table's driver ("DBFCDX"
// means bags). An index that is damaged, does not fit its table (a key
// expression that does not compile against the table or has another width)
// or is out of date (its key count differs from the table's record count) is
// rebuilt from the table when it is opened; one whose key expression cannot be
// compiled is refused. A damaged NTX file is rebuilt only on an exclusive
// writable open (the new file is renamed over it) and otherwise refused with
// a message naming it; a read-only open writes no NTX file and refuses one
// that does not fit. A bag whose check fails is refused in every mode with a
// message naming it and left as it is (its tag expressions are in it alone);
// a table whose structural bag is refused does not open.

#include "platform/xbase/cdx.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table.h"

#include <memory>

namespace platform::xbase {

// The key bytes of an expression result: cp1252 text padded with blanks (or
// cut) to the key width; numbers as STR() of the key's width and decimals,
// dates as DTOS(), logic as "T"/"F". CDX tags keep numbers and dates in
// binary form instead (IndexOrder::hasBinaryKeys()).
QByteArray indexKeyBytes(const Expression &key, const Value &value, bool pad = true);

// Common part of the two index orders.
class IndexOrder : public Order {
public:
    QString keyExpression() const override { return key_->text(); }
    int keyWidth() const override { return binary_ ? kCdxBinaryKeyWidth : key_->width(); }
    void keyInto(const ExprRecord &record, char *out) const override;
    bool seekKeyInto(const Value &value, QByteArray &out) const override;
    QString lastError() const override { return error_; }
    // The index file this order lives in, and its descriptor (-1 while it
    // is not open).
    virtual QString filePath() const = 0;
    virtual int descriptor() const = 0;
    // Entries in the index file; -1 when it cannot be read.
    virtual std::int64_t keyCount() = 0;
    // Numeric and date keys as 8-byte numbers (cdxBinaryKey()), as other
    // programs keep them in CDX tags.
    bool hasBinaryKeys() const { return binary_; }

protected:
    explicit IndexOrder(ExpressionRef key, bool binary = false) : key_(std::move(key)), binary_(binary) {}
    bool fail(const QString &message)
    {
        error_ = message;
        return false;
    }

    ExpressionRef key_;
    bool binary_;
    QString error_;
};

class NtxOrder final : public IndexOrder {
public:
    NtxOrder(std::unique_ptr<NtxIndex> index, ExpressionRef key);

    QString name() const override;
    QString filePath() const override;
    int descriptor() const override;
    OrderPosition first() override;
    OrderPosition last() override;
    bool step(bool forward, QByteArray &key, std::int64_t &recNo) override;
    std::int64_t recNoAhead(bool forward, int distance) const override;
    bool seekTo(QByteArrayView key, bool last, QByteArray &found, std::int64_t &recNo) override;
    bool keyAdded(const QByteArray &key, std::int64_t recNo) override;
    bool keyChanged(const QByteArray &oldKey, const QByteArray &newKey, std::int64_t recNo) override;
    bool keyRemoved(const QByteArray &key, std::int64_t recNo) override;
    bool rebuild(KeyList keys) override;
    bool reread() override;
    std::int64_t keyCount() override;

    NtxIndex &index() { return *index_; }
    // Closes the index file (before it is replaced) and opens it again.
    void closeFile() { index_.reset(); }
    bool reopenFile();

private:
    OrderPosition here() const;
    bool standsOn(const QByteArray &key, std::int64_t recNo) const;

    std::unique_ptr<NtxIndex> index_;
    QString path_;
    bool exclusive_;
    bool readOnly_;
};

class CdxOrder final : public IndexOrder {
public:
    // The tag's keys are binary when tag->hasBinaryKeys().
    CdxOrder(std::shared_ptr<CdxBag> bag, CdxTag *tag, ExpressionRef key);

    QString name() const override { return name_; }
    QString filePath() const override;
    int descriptor() const override;
    OrderPosition first() override;
    OrderPosition last() override;
    bool step(bool forward, QByteArray &key, std::int64_t &recNo) override;
    std::int64_t recNoAhead(bool forward, int distance) const override;
    bool seekTo(QByteArrayView key, bool last, QByteArray &found, std::int64_t &recNo) override;
    bool keyAdded(const QByteArray &key, std::int64_t recNo) override;
    bool keyChanged(const QByteArray &oldKey, const QByteArray &newKey, std::int64_t recNo) override;
    bool keyRemoved(const QByteArray &key, std::int64_t recNo) override;
    bool rebuild(KeyList keys) override;
    bool reread() override;
    bool flush() override;
    std::int64_t keyCount() override;

    const std::shared_ptr<CdxBag> &bag() const { return bag_; }

private:
    OrderPosition here() const;
    bool standsOn(const QByteArray &key, std::int64_t recNo) const;
    bool failed(CdxStatus s);

    std::shared_ptr<CdxBag> bag_;
    CdxTag *tag_;
    QString name_;
    CdxCursor cursor_;
};

// The full path an index name stands for beside the table (found without
// regard to case); ext is ".NTX" or ".CDX" and is added when the name has none.
QString indexPath(const Table &table, const QString &file, const QString &ext);
// The default index extension of a table's driver.
QString indexExtension(const Table &table);

// Failures answer false with a German text in error.
//
// Opens an index file (an NTX file or every tag of a bag) as further orders of
// the table. When the table had no controlling order, the first new order
// controls. A file already open is not opened twice. A tag this engine cannot
// maintain (descending, unique, with a FOR condition) becomes no order, and
// the table then refuses changes (Table::refuseWrites) until ClearIndex or
// Close. A file that cannot be opened is named again by a later SetOrder of
// its orders. Numeric and date tags are taken in the binary form other
// programs write, unless their keys show the text form this engine wrote
// before (kept as it is).
bool SetIndex(Table &table, const QString &file, QString *error = nullptr);
// Builds an NTX file on key from every record and makes it the table's only
// and controlling order.
bool CreateIndex(Table &table, const QString &file, const QString &keyExpression, QString *error = nullptr);
// Builds the tag in the bag (created when missing; a tag of that name is
// replaced), adds it to the table's orders and makes it controlling. An empty
// bag name means the table's structural bag. Numeric and date keys are
// written in binary form.
bool CreateOrder(Table &table, const QString &tag, const QString &bag, const QString &keyExpression,
                 QString *error = nullptr);
// Whether the table's order tag is open with the key keyExpression (an open
// rebuilds a tag whose key count differs from the record count) and its
// index file was written no earlier than the table file: an index its
// writers keep up to date need not be built again.
bool OrderFitsTable(Table &table, const QString &tag, const QString &keyExpression);
// Closes every order and lifts a refusal of changes; the table goes back to
// record order.
bool ClearIndex(Table &table);
// Opens the structural bag (the table's base name + ".CDX") when it exists;
// Table::Open does so for tables of the "DBFCDX" driver and fails when this does.
bool OpenStructuralBag(Table &table, QString *error = nullptr);
// The structural bag of a table file, the one OpenStructuralBag opens and
// CreateOrder builds for an empty bag name, in the table's folder: named as
// the engine names it (the resolver finds it without regard to case).
QString structuralBagPath(const QString &table);

}  // namespace platform::xbase
