#pragma once
// The interface an index order implements so that a table can navigate
// through it. The table owns the record data; an order owns a sorted list of
// (key, record number) entries and keeps it up to date through the hooks the
// table calls on every record write.
//
// Entries are ordered by key bytes (unsigned, byte by byte), equal keys by
// record number. Every key of one order has the same length; a seek key may
// be shorter and then matches every key that begins with it.

#include "platform/core/value.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/keylist.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace platform::xbase {

// A place in an order; recNo 0 means none (before the first or after the
// last entry).
struct OrderPosition {
    QByteArray key;
    std::int64_t recNo = 0;
    bool valid() const { return recNo != 0; }
};

// Overwrites key with bytes; no allocation when key is not shared and has
// room for them (the key of a walk through an order).
inline void assignKeyBytes(QByteArray &key, QByteArrayView bytes)
{
    if (key.size() != bytes.size())
        key.resize(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(key.data(), bytes.data(), size_t(bytes.size()));
}

class Order {
public:
    virtual ~Order() = default;

    // The order's name (tag name), upper case.
    virtual QString name() const = 0;
    virtual QString keyExpression() const = 0;
    // The width of every key of the order.
    virtual int keyWidth() const = 0;
    // The key of a record as this order stores it, written into out
    // (keyWidth() bytes) without allocating.
    virtual void keyInto(const ExprRecord &record, char *out) const = 0;
    // The same as a new array.
    QByteArray keyOf(const ExprRecord &record) const
    {
        QByteArray key(keyWidth(), Qt::Uninitialized);
        keyInto(record, key.data());
        return key;
    }
    // The key bytes a value stands for in a seek (a text may be shorter than
    // the key), written over out (an order writes them without allocating
    // where out is not shared and has room); false when the value's type does
    // not fit the key.
    virtual bool seekKeyInto(const Value &value, QByteArray &out) const = 0;
    // The same as a new array; nullopt when the value's type does not fit.
    std::optional<QByteArray> seekKey(const Value &value) const
    {
        QByteArray key;
        if (!seekKeyInto(value, key))
            return std::nullopt;
        return key;
    }

    // Navigation.
    virtual OrderPosition first() = 0;
    virtual OrderPosition last() = 0;
    // From the entry (key, recNo) to the one after it (forward) or before it:
    // true with key and recNo set to that entry, its bytes written over key's
    // (a walk through the order allocates nothing); false when there is none.
    // The pair need not be in the order any more (the record's key changed
    // meanwhile).
    virtual bool step(bool forward, QByteArray &key, std::int64_t &recNo) = 0;
    // A hint for reading ahead on a walk: the record number of the entry
    // distance steps on from the last one stepped to, when the order has it
    // at hand; 0 otherwise.
    virtual std::int64_t recNoAhead(bool forward, int distance) const
    {
        (void)forward;
        (void)distance;
        return 0;
    }
    OrderPosition next(const QByteArray &key, std::int64_t recNo) { return stepped(true, key, recNo); }
    OrderPosition prev(const QByteArray &key, std::int64_t recNo) { return stepped(false, key, recNo); }
    // last == false: the first entry whose key, over key.size() bytes, is not
    // below key. last == true: the last entry whose key begins with key, or,
    // when there is none, the first entry above it. The entry's key is
    // written over found's bytes (as step() writes it, without allocating),
    // its record number into recNo; false when there is no entry.
    virtual bool seekTo(QByteArrayView key, bool last, QByteArray &found, std::int64_t &recNo) = 0;
    // The same as a new position; invalid when there is no entry.
    OrderPosition seek(QByteArrayView key, bool last)
    {
        OrderPosition p;
        return seekTo(key, last, p.key, p.recNo) ? p : OrderPosition{};
    }

    // Maintenance, called by the table after it wrote the record.
    virtual bool keyAdded(const QByteArray &key, std::int64_t recNo) = 0;
    virtual bool keyChanged(const QByteArray &oldKey, const QByteArray &newKey, std::int64_t recNo) = 0;
    // Takes back the key of a record whose append was undone; false when the
    // order cannot (the table then rebuilds it).
    virtual bool keyRemoved(const QByteArray &key, std::int64_t recNo)
    {
        (void)key;
        (void)recNo;
        return false;
    }
    virtual bool recordDeleted(const QByteArray &key, std::int64_t recNo)
    {
        (void)key;
        (void)recNo;
        return true;
    }
    virtual bool recordRecalled(const QByteArray &key, std::int64_t recNo)
    {
        (void)key;
        (void)recNo;
        return true;
    }
    // Replaces all entries (new order, after pack and zap). The keys come in
    // record order.
    virtual bool rebuild(KeyList keys) = 0;

    // Called before the table navigates through the order in shared use:
    // re-read whatever another process may have changed.
    virtual bool refresh() { return true; }
    // Another program had the table alone for a moment and may have rebuilt
    // the order's file in place without counting the change (its pack, zap
    // or reindex): forget everything read of the file, so that the next use
    // reads it afresh.
    virtual bool reread() { return true; }
    // Writes pending changes (commit, close).
    virtual bool flush() { return true; }
    // The text of the last failure (German, names the file).
    virtual QString lastError() const { return {}; }

private:
    OrderPosition stepped(bool forward, const QByteArray &key, std::int64_t recNo)
    {
        OrderPosition p{key, recNo};
        return step(forward, p.key, p.recNo) ? p : OrderPosition{};
    }
};

}  // namespace platform::xbase
