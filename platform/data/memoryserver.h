#pragma once
// A table server over rows held in memory: for tests, and for windows that
// show data that no table holds. Values are stored as given.

#include "platform/data/dataserver.h"

#include <vector>

namespace platform::data {

class MemoryServer : public DataServer {
public:
    explicit MemoryServer(FieldList fields);

    const FieldList &Fields() const override { return fields_; }
    Value FieldGet(Symbol field) const override;
    bool FieldPut(Symbol field, const Value &value) override;

    long RecNo() const override { return recno_; }
    long RecCount() const override { return long(rows_.size()); }
    bool GoTo(long record) override;
    bool GoTop() override;
    bool GoBottom() override;
    bool Skip(long count = 1) override;
    bool EoF() const override { return recno_ > RecCount(); }
    bool BoF() const override { return bof_; }

    // Appends a record (nil fields unless given in field order) and stands on it.
    long Append(std::vector<Value> values = {});

    // Set by every FieldPut; only the test or the owner clears it.
    bool Changed() const { return changed_; }
    void ResetChanged() { changed_ = false; }
    int PutCount() const { return puts_; }

private:
    void moveTo(long record, bool bof = false);

    FieldList fields_;
    std::vector<std::vector<Value>> rows_;
    long recno_ = 1;
    bool bof_ = false;
    bool changed_ = false;
    int puts_ = 0;
};

}  // namespace platform::data
