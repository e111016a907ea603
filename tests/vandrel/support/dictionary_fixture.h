#pragma once
// Small data dictionaries and tables made by the tests in a temporary
// program directory.

#include "platform/core/value.h"
#include "platform/xbase/table.h"

#include <QFile>
#include <QString>
#include <csignal>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <vector>

namespace dictionary_fixture {

using platform::Value;
using platform::xbase::FieldList;
using platform::xbase::Table;

struct DicField {
    QString name;
    char type;
    int length;
    int decimals;
    QString defaultValue;
};

struct DicIndex {
    QString bag, order, key;
};

inline void appendRow(const QString &table, const std::vector<std::pair<QString, Value>> &values)
{
    Table t;
    ASSERT_TRUE(t.Open(table, false, false, "DBFCDX")) << t.lastError().toStdString();
    ASSERT_TRUE(t.Append());
    for (const auto &[name, value] : values)
        ASSERT_TRUE(t.FieldPut(name, value)) << name.toStdString();
    ASSERT_TRUE(t.Close());
}

// Adds an entry to the dictionary of the program directory, creating its
// three tables (without bags) on first use. Rows are written in the order
// given, so the reader's order by name is its own doing.
inline void addEntry(int nr, const QString &name, const std::vector<DicField> &fields,
                     const std::vector<DicIndex> &indexes = {})
{
    if (!QFile::exists(Table::resolveTableName("DATABASE"))) {
        ASSERT_TRUE(Table::Create("DATABASE", {{"NR", 'N', 4, 0}, {"NAME", 'C', 20, 0}}, "DBFCDX"));
        ASSERT_TRUE(Table::Create("STRUCTURE",
                                  {{"NR", 'N', 4, 0}, {"NAME", 'C', 10, 0}, {"TYPE", 'C', 1, 0},
                                   {"LENGTH", 'N', 4, 0}, {"DECS", 'N', 2, 0}, {"DEFAULT", 'C', 40, 0}},
                                  "DBFCDX"));
        ASSERT_TRUE(Table::Create("INDEX",
                                  {{"NR", 'N', 4, 0}, {"FILENAME", 'C', 12, 0}, {"INDEXNAME", 'C', 10, 0},
                                   {"INDEXKEY", 'C', 60, 0}},
                                  "DBFCDX"));
    }
    appendRow("DATABASE", {{"NR", nr}, {"NAME", name}});
    for (const auto &f : fields)
        appendRow("STRUCTURE", {{"NR", nr},
                                {"NAME", f.name},
                                {"TYPE", QString(QLatin1Char(f.type))},
                                {"LENGTH", f.length},
                                {"DECS", f.decimals},
                                {"DEFAULT", f.defaultValue}});
    for (const auto &i : indexes)
        appendRow("INDEX", {{"NR", nr}, {"FILENAME", i.bag}, {"INDEXNAME", i.order}, {"INDEXKEY", i.key}});
}

// A table with the given fields and rows (values by field position).
inline void makeTable(const QString &name, const FieldList &fields, const std::vector<std::vector<Value>> &rows,
                      const QString &driver = "DBFCDX")
{
    ASSERT_TRUE(Table::Create(name, fields, driver));
    Table t;
    ASSERT_TRUE(t.Open(name, false, false, driver));
    for (const auto &row : rows) {
        ASSERT_TRUE(t.Append());
        for (size_t i = 0; i < row.size(); ++i)
            ASSERT_TRUE(t.FieldPut(int(i + 1), row[i]));
    }
    ASSERT_TRUE(t.Close());
}

// Sets a file-size limit for this process while it lives: writes past it
// fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace dictionary_fixture
