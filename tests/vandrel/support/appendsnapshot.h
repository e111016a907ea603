#pragma once
// The files of a table as a writer killed right after its Append leaves
// them: copied at that moment by the table engine's append hook, for the test
// to open once the writer is done. A kill loses only what the writer holds in
// memory, so the copies are what a reader finds after it; no process is
// forked (a forked copy of a GUI test process can hang on threads it lacks).

#include "platform/core/filenames.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace appendsnapshot {

// Copies the files of table (its DBF and every file of the same base name)
// into folder; answers the copy of the DBF.
inline QString copyTableFiles(const platform::xbase::Table &table, const QString &folder)
{
    const QFileInfo dbf(table.FileSpec());
    const QString base = dbf.completeBaseName().toUpper();
    QDir().mkpath(folder);
    for (const QFileInfo &f : dbf.dir().entryInfoList(QDir::Files))
        if (f.completeBaseName().toUpper() == base)
            QFile::copy(f.filePath(), folder + "/" + f.fileName());
    return folder + "/" + dbf.fileName();
}

class AppendSnapshot {
public:
    // Catches the first Append to the table of that base name (any case)
    // and copies its files into folder.
    AppendSnapshot(const QString &baseName, const QString &folder)
    {
        state().base = baseName.toUpper();
        state().folder = folder;
        state().copy.clear();
        platform::xbase::setAppendHook(&take);
    }
    ~AppendSnapshot() { platform::xbase::setAppendHook(nullptr); }
    AppendSnapshot(const AppendSnapshot &) = delete;
    AppendSnapshot &operator=(const AppendSnapshot &) = delete;

    // The copy of the table's DBF; empty when no Append was caught.
    QString copy() const { return state().copy; }

private:
    struct State {
        QString base, folder, copy;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static void take(const platform::xbase::Table &table)
    {
        State &s = state();
        if (!s.copy.isEmpty() || QFileInfo(table.FileSpec()).completeBaseName().toUpper() != s.base)
            return;
        s.copy = copyTableFiles(table, s.folder);
    }
};

// The files of a table as a writer killed at the first value it puts into a
// record leaves them: copied when the table tells its clients of that put.
// It catches a writer that makes a record current without an Append (one
// that reuses a deleted record).
class FirstPutSnapshot final : public platform::xbase::TableClient {
public:
    FirstPutSnapshot(platform::xbase::Table &table, const QString &folder) : table_(table), folder_(folder)
    {
        table_.bindClient(this);
    }
    ~FirstPutSnapshot() override { table_.unbindClient(this); }
    FirstPutSnapshot(const FirstPutSnapshot &) = delete;
    FirstPutSnapshot &operator=(const FirstPutSnapshot &) = delete;

    // The copy of the table's DBF; empty when nothing was put.
    QString copy() const { return copy_; }

    platform::Value Notify(int code, const platform::Value &) override
    {
        if (code == platform::xbase::kNotifyFieldChange && copy_.isEmpty())
            copy_ = copyTableFiles(table_, folder_);
        return {};
    }

private:
    platform::xbase::Table &table_;
    QString folder_, copy_;
};

}  // namespace appendsnapshot
