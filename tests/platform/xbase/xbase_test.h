#pragma once
// Helpers of the table engine tests: a fixture with its own program
// directory, file access, and a small in-memory index order.

#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace xbase_test {

using namespace platform;
using namespace platform::xbase;

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every test runs with a fresh program directory and the default settings.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        setProgramDirectory(tmp.path());
        setDeletedHiddenDefault(false);
        setSharedDefault(true);
    }
    void TearDown() override
    {
        setProgramDirectory({});
        setDeletedHiddenDefault(false);
    }
    QString path(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }

    // A table with a name, a number and a memo, filled with rows {name, nr};
    // an earlier table of that name is replaced.
    void makePeople(const QString &name, const std::vector<std::pair<QString, int>> &rows,
                    const QString &driver = QStringLiteral("DBFNTX"))
    {
        ASSERT_TRUE(Table::Create(name, {{"NAME", 'C', 10, 0}, {"NR", 'N', 5, 0}, {"INFO", 'M', 10, 0}}, driver, nullptr,
                                  Table::IfExists::Replace));
        Table t;
        ASSERT_TRUE(t.Open(name, false, false, driver)) << t.lastError().toStdString();
        for (const auto &[n, nr] : rows) {
            ASSERT_TRUE(t.Append());
            ASSERT_TRUE(t.FieldPut("NAME", n));
            ASSERT_TRUE(t.FieldPut("NR", nr));
        }
        ASSERT_TRUE(t.Close());
    }

    // The NAME values of the visible records, walking forward from the top.
    static QStringList names(Table &t)
    {
        QStringList out;
        for (t.GoTop(); !t.EoF(); t.Skip())
            out << t.FieldGetTrim("NAME").toString();
        return out;
    }
    static QStringList namesBackward(Table &t)
    {
        QStringList out;
        for (t.GoBottom(); !t.BoF() && !t.EoF(); t.Skip(-1))
            out << t.FieldGetTrim("NAME").toString();
        return out;
    }

    QTemporaryDir tmp;
};

// An index order kept in memory: what the NTX and CDX drivers do on disk,
// enough to prove that a table navigates and maintains orders through the
// interface.
class MemoryOrder final : public Order {
public:
    using KeyFn = std::function<QByteArray(const ExprRecord &)>;
    MemoryOrder(QString name, KeyFn key, int width = 0) : name_(std::move(name)), key_(std::move(key)), width_(width)
    {
    }

    // UPPER(field), padded to the field's width.
    static std::shared_ptr<MemoryOrder> upperOf(const Table &t, const QString &field)
    {
        const int index = t.fieldIndex(field);
        return std::make_shared<MemoryOrder>(
            field,
            [index](const ExprRecord &r) {
                return toCp1252(upperCp1252(r.fieldValue(index).toString())).value_or(QByteArray());
            },
            t.field(index).length);
    }

    QString name() const override { return name_; }
    QString keyExpression() const override { return QStringLiteral("UPPER(%1)").arg(name_); }
    int keyWidth() const override { return width_; }
    // The key function's bytes, cut or padded with blanks to the width.
    void keyInto(const ExprRecord &record, char *out) const override
    {
        const QByteArray key = key_(record);
        const qsizetype n = std::min<qsizetype>(key.size(), width_);
        std::memcpy(out, key.constData(), size_t(n));
        std::memset(out + n, ' ', size_t(width_ - n));
    }
    bool seekKeyInto(const Value &value, QByteArray &out) const override
    {
        const std::optional<QByteArray> key = value.isString() ? toCp1252(value.toString()) : std::nullopt;
        if (key)
            out = *key;
        return key.has_value();
    }
    OrderPosition first() override { return at(entries.begin()); }
    OrderPosition last() override { return entries.empty() ? OrderPosition{} : at(std::prev(entries.end())); }
    bool step(bool forward, QByteArray &key, std::int64_t &recNo) override
    {
        auto it = forward ? entries.upper_bound({key, recNo}) : entries.lower_bound({key, recNo});
        if (forward ? it == entries.end() : it == entries.begin())
            return false;
        if (!forward)
            --it;
        key = it->first;
        recNo = it->second;
        return true;
    }
    bool seekTo(QByteArrayView key, bool lastOne, QByteArray &found, std::int64_t &recNo) override
    {
        auto it = entries.lower_bound({key.toByteArray(), 0});
        if (lastOne) {
            auto last = entries.end();
            for (; it != entries.end() && it->first.startsWith(key); ++it)
                last = it;
            if (last != entries.end())
                it = last;
        }
        const OrderPosition p = at(it);
        if (!p.valid())
            return false;
        found = p.key;
        recNo = p.recNo;
        return true;
    }
    bool keyAdded(const QByteArray &key, std::int64_t recNo) override
    {
        ++hooks;
        return entries.insert({key, recNo}).second;
    }
    bool keyChanged(const QByteArray &oldKey, const QByteArray &newKey, std::int64_t recNo) override
    {
        ++hooks;
        entries.erase({oldKey, recNo});
        return entries.insert({newKey, recNo}).second;
    }
    bool rebuild(KeyList all) override
    {
        entries.clear();
        for (qsizetype i = 0; i < all.size(); ++i)
            entries.insert({all.key(i).toByteArray(), all.recNo(i)});
        ++rebuilds;
        return true;
    }

    std::set<std::pair<QByteArray, std::int64_t>> entries;
    int hooks = 0;
    int rebuilds = 0;

private:
    OrderPosition at(std::set<std::pair<QByteArray, std::int64_t>>::iterator it) const
    {
        return it == entries.end() ? OrderPosition{} : OrderPosition{it->first, it->second};
    }
    QString name_;
    KeyFn key_;
    int width_;
};

}  // namespace xbase_test
