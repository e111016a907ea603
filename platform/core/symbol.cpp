#include "symbol.h"

#include "cp1252.h"

#include <QHash>
#include <memory>
#include <mutex>

namespace platform {

namespace {
struct InternTable {
    std::mutex mutex;
    QHash<QString, const QString *> entries;
};

InternTable &table()
{
    // Never destroyed: symbols may be compared during static destruction.
    static InternTable *t = new InternTable;
    return *t;
}

const QString &emptyName()
{
    static const QString empty;
    return empty;
}
}  // namespace

Symbol::Symbol(const QString &name)
{
    if (name.isEmpty())
        return;
    const QString upper = upperCp1252(name);
    InternTable &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.constFind(upper);
    if (it != t.entries.constEnd()) {
        entry_ = it.value();
        return;
    }
    entry_ = new QString(upper);
    t.entries.insert(upper, entry_);
}

qsizetype Symbol::internedCount()
{
    InternTable &t = table();
    std::lock_guard lock(t.mutex);
    return t.entries.size();
}

const QString &Symbol::name() const
{
    return entry_ ? *entry_ : emptyName();
}

}  // namespace platform
