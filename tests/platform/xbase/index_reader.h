#pragma once
// An independent reader of index files: XBase::Index from libdbd-xbase-perl
// (index_keys.pl beside this file), written apart from our engine, walks an
// NTX file or one tag of a CDX bag as it is on disk.

#include "tests/platform/testtime.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <ostream>
#include <gtest/gtest.h>
#include <vector>

namespace xbase_test {

struct IndexEntry {
    QByteArray key;
    std::int64_t recNo;
    bool operator==(const IndexEntry &) const = default;
    bool operator<(const IndexEntry &o) const { return key != o.key ? key < o.key : recNo < o.recNo; }
};
using IndexEntries = std::vector<IndexEntry>;

inline void PrintTo(const IndexEntry &e, std::ostream *os)
{
    *os << e.recNo << " [" << e.key.toStdString() << "]";
}

// What the reader finds in an NTX file, or in one tag of a bag, in the order
// of its walk: record number and key as the script prints them (type: see
// index_keys.pl). A file it cannot read or walk whole fails the test.
inline IndexEntries perlLines(const QString &file, const QString &tag = {}, const QString &type = {})
{
    QProcess p;
    QStringList args{QStringLiteral(VANDREL_SOURCE_DIR "/tests/platform/xbase/index_keys.pl"), file};
    if (!tag.isEmpty())
        args << tag;
    if (!type.isEmpty())
        args << type;
    p.start(QStringLiteral("/usr/bin/perl"), args);
    const bool ok = p.waitForFinished(testtime::ms(60000)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) {
        ADD_FAILURE() << "XBase::Index cannot read " << file.toStdString() << " " << tag.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    IndexEntries out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            out.push_back({line.mid(space + 1), line.left(space).toLongLong()});
    }
    return out;
}

// The same with the keys as bytes (character keys).
inline IndexEntries perlWalk(const QString &file, const QString &tag = {})
{
    IndexEntries out = perlLines(file, tag);
    for (IndexEntry &e : out)
        e.key = QByteArray::fromHex(e.key);
    return out;
}

}  // namespace xbase_test
