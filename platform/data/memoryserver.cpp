#include "memoryserver.h"

#include <algorithm>

namespace platform::data {

MemoryServer::MemoryServer(FieldList fields) : fields_(std::move(fields)) {}

Value MemoryServer::FieldGet(Symbol field) const
{
    const int i = FieldIndex(field);
    if (i < 0 || EoF())
        return {};
    return rows_[size_t(recno_ - 1)][size_t(i)];
}

bool MemoryServer::FieldPut(Symbol field, const Value &value)
{
    const int i = FieldIndex(field);
    if (i < 0 || EoF())
        return false;
    rows_[size_t(recno_ - 1)][size_t(i)] = value;
    changed_ = true;
    ++puts_;
    return true;
}

void MemoryServer::moveTo(long record, bool bof)
{
    recno_ = std::clamp(record, 1L, RecCount() + 1);
    bof_ = bof || rows_.empty();
    NotifyClients(kNotifyRecordChange);
}

bool MemoryServer::GoTo(long record)
{
    const bool ok = record >= 1 && record <= RecCount();
    moveTo(ok ? record : RecCount() + 1);
    return ok;
}

bool MemoryServer::GoTop()
{
    moveTo(1);
    return !rows_.empty();
}

bool MemoryServer::GoBottom()
{
    moveTo(rows_.empty() ? 1 : RecCount());
    return !rows_.empty();
}

bool MemoryServer::Skip(long count)
{
    const long target = recno_ + count;
    if (target < 1) {
        moveTo(1, true);
        return false;
    }
    moveTo(target);
    return !EoF();
}

long MemoryServer::Append(std::vector<Value> values)
{
    values.resize(fields_.size());
    rows_.push_back(std::move(values));
    NotifyClients(kNotifyFileChange);
    moveTo(RecCount());
    return recno_;
}

}  // namespace platform::data
