#pragma once
// File names as the system expects them from Windows: existing files are found
// without regard to case and folder values end with "/". What may be done to
// a file that others have open is fileclaims.h; the locks on open files
// filelocks.h.

#include <QString>
#include <QStringList>

namespace platform {

// Finds an existing path whose components match without regard to case
// (the exact spelling wins; among several case variants the first in sorted
// order). When nothing matches from some component on, the rest is kept as
// written, so the result is also the name to create. Relative paths stay
// relative. Empty in, empty out.
QString resolvePath(const QString &path);
// resolvePath() of folder + name.
QString resolveIn(const QString &folder, const QString &name);
// resolvePath() of each path, reading a folder at most once however many of
// its names are not there as written (the files of one table, say).
QStringList resolveAll(const QStringList &paths);
// The resolved paths of those of paths that exist, in their order, found as
// resolveAll finds them.
QStringList existingOf(const QStringList &paths);
// Existence tests through the resolver.
bool fileExists(const QString &path);
bool dirExists(const QString &path);
// The resolved path when it exists, else an empty string.
QString findExisting(const QString &path);

// The real place of a file: resolved without regard to case, then made
// absolute with every symbolic link resolved. A file that does not exist yet
// gets the real path of its folder and its name as written. Empty when the
// folder does not exist or the name is a link that leads nowhere, so that
// confinement by folder can rely on the result.
QString realPath(const QString &path);

// Whether a file really lies in the folder its path names, so that writing it
// stays there: true when nothing is there or a link leads to a file of that
// folder; false for a link that leads out of the folder or nowhere.
bool staysInFolder(const QString &path);

// A folder value: "/" appended when missing (an empty folder stays empty).
QString folderValue(const QString &folder);
// folder + name with exactly one "/" between them.
QString joinPath(const QString &folder, const QString &name);
// The name part and the folder part (with trailing "/") of a path.
QString fileNamePart(const QString &path);
QString folderPart(const QString &path);
// The path without the extension of its name (the last "." and what follows).
QString withoutExtension(const QString &path);
// Names in a folder matching a pattern with * and ? (case-insensitive), sorted.
QStringList listFiles(const QString &folder, const QString &pattern);

QByteArray nativePath(const QString &path);
// Whether nativePath() names exactly this path: a lone UTF-16 surrogate has
// no UTF-8 form, and the file operations would reach different names for it.
bool hasNativeForm(const QString &path);

// The name of a temporary file that is written whole and then moved over
// target: target + ".~" + tag. Files so named beside target (tags "new",
// "cp" or eight hex digits) are this program's own; a write cut short leaves
// them behind (eraseLeftoverTemps, fileclaims.h).
QString tempNameFor(const QString &target, const QString &tag);

}  // namespace platform
