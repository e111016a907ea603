#pragma once
// Directory listings with the rules of the Windows file search: masks match
// without case; "*" is any run of characters, "?" one character (at the end
// of the name or before its dot it may also stand for none), "*.*" is every
// name and a mask ending in ".*" also takes names without a dot, while one
// ending in "." takes only names without a dot ("*." lists names without an
// extension). There are no 8.3 names: a mask never matches a long name through
// its short form.

#include "platform/core/value.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace outside::vexastd {

bool MatchesWildcard(const QString &name, const QString &mask);

// One entry of a folder, with what the listings need of it.
struct DirEntry {
    QString name;
    qint64 size = 0;           // 0 for a folder
    QDateTime written;         // last change, local time
    QDateTime born;            // creation time where the file system keeps it, else invalid
    bool isDir = false;
    bool hidden = false;       // a name starting with "." (other than "." and "..")
    bool readOnly = false;     // nobody may write it (no write permission bit)
    bool compressed = false;   // the file system compresses it
    bool remote = false;       // it lies on a network file system
};

struct ListOptions {
    bool folders = false;   // include folders ("." and ".." too, below the root)
    bool hidden = false;    // include hidden entries
};

// The entries of folder whose names match mask, ordered by name without case
// ("." and ".." first). The folder is found without regard to case; a missing
// folder gives an empty list.
std::vector<DirEntry> ListDirectory(const QString &folder, const QString &mask, ListOptions options = {});
// Splits "folder/mask" (the mask is the part behind the last "/"; an empty
// or folder-only path gives the mask "*.*").
void SplitMask(const QString &path, QString &folder, QString &mask);

// The files (not folders, not hidden files) matching a path with a mask, one
// row {name, size, date, time "hh:mm:ss", attributes} per file, in name
// order; an empty array when nothing matches.
platform::Value MyDir(const QString &pathWithMask);

}  // namespace outside::vexastd
