// Key expressions are evaluated once per record when an index is built, so
// their evaluation is on the hot path of building indexes of 100,000 keys.
#include "platform/xbase/expr.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace platform;
using namespace platform::xbase;

namespace {

class Schema final : public ExprSchema {
public:
    int fieldIndex(const QString &name) const override
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    const FieldDef &field(int index) const override { return fields.at(size_t(index)); }
    FieldList fields{{"P_NR", 'N', 8, 0}, {"Z_NAME", 'C', 100, 0}, {"D_BEARB", 'D', 8, 0}, {"CODE_NR", 'C', 5, 0}};
};

class Record final : public ExprRecord {
public:
    Value fieldValue(int index) const override { return values.at(size_t(index)); }
    bool isDeleted() const override { return false; }
    std::int64_t recNo() const override { return 1; }
    std::vector<Value> values{Value(12345),
                              Value(QStringLiteral("Straßenverkehrsfläche öffentlich").leftJustified(100)),
                              Value(QDate(2024, 3, 7)), Value(QStringLiteral("ab1  "))};
};

void evaluate(benchmark::State &state, const char *text)
{
    const Schema schema;
    Record record;
    const ExpressionRef x = Expression::compile(QString::fromLatin1(text), &schema);
    if (!x) {
        state.SkipWithError("does not compile");
        return;
    }
    for (auto _ : state) {
        Value v = x->evaluate(record);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}

void compile(benchmark::State &state, const char *text)
{
    const Schema schema;
    for (auto _ : state) {
        ExpressionRef x = Expression::compile(QString::fromLatin1(text), &schema);
        benchmark::DoNotOptimize(x);
    }
}

}  // namespace

BENCHMARK_CAPTURE(evaluate, StrUpperDtos, "STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)");
BENCHMARK_CAPTURE(evaluate, UpperCode, "UPPER(CODE_NR)");
BENCHMARK_CAPTURE(evaluate, Filter, "UPPER(CODE_NR) = 'AB' .AND. P_NR > 100 .AND. D_BEARB >= CTOD('01.01.2024')");
BENCHMARK_CAPTURE(compile, StrUpperDtos, "STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)");
