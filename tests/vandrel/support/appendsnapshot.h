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

class AppendSnapshot {
public:
    // Catches the first Append to the table of that base name (any case)
    // and copies its files into folder.
    AppendSnapshot(const QString &baseName, const QString &folder)
    {
        state().base = baseName.toUpper();
        state().folder = folder;
        state().copy.clear();
        QDir().mkpath(folder);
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
        const QFileInfo dbf(table.FileSpec());
        if (!s.copy.isEmpty() || dbf.completeBaseName().toUpper() != s.base)
            return;
        for (const QFileInfo &f : dbf.dir().entryInfoList(QDir::Files))
            if (f.completeBaseName().toUpper() == s.base)
                QFile::copy(f.filePath(), s.folder + "/" + f.fileName());
        s.copy = s.folder + "/" + dbf.fileName();
    }
};

}  // namespace appendsnapshot
