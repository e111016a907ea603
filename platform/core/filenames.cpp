/*
 * Maps Windows-style names onto a case-sensitive file system. resolveWith walks a path component
 * by component, keeping each part that exists as written and otherwise taking the first
 * case-insensitive match from its folder's listing, which resolveAll caches per folder. The
 * existence tests, realPath and listFiles go through that resolver. The other helpers split and
 * join paths as plain strings.
 */
#include "filenames.h"

#include "cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <sys/stat.h>

namespace platform {

QByteArray nativePath(const QString &path)
{
    return path.toUtf8();
}

bool hasNativeForm(const QString &path)
{
    return QString::fromUtf8(nativePath(path)) == path;
}

namespace {
bool existsExactly(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a link that leads nowhere still counts as existing under its
    // own name.
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

// The entries of folders read so far, by the folder as the resolver names it.
using Listings = QHash<QString, QStringList>;

// The entry of dir whose name equals name without case, or empty. listings,
// when given, keeps the folders read for the next name.
QString matchInDir(const QString &dir, const QString &name, Listings *listings = nullptr)
{
    const auto read = [&dir] {
        return QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    QStringList once;
    const QStringList *entries = &once;
    // Without a cache the folder is read for this name alone. With one, the first read of dir
    // serves every later name, so entries created after that read are not seen.
    if (!listings)
        once = read();
    else if (const auto it = listings->constFind(dir); it != listings->cend())
        entries = &it.value();
    else
        entries = &listings->insert(dir, read()).value();
    for (const QString &e : *entries)
        if (equalsIgnoreCase(e, name))
            return e;
    return {};
}

QString resolveWith(const QString &path, Listings *listings)
{
    // A path that exists exactly as written is returned untouched, without reading any folder.
    if (path.isEmpty() || existsExactly(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool matching = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty()) {
            continue;  // leading "/" or doubled separators
        }
        QString next = part;
        // Once a component has no match, the rest is kept as written, since nothing beneath it can
        // exist; "." and ".." pass through unmatched. Example: with dir/file.DBF on disk,
        // "dir/FILE.dbf" yields "dir/file.DBF".
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString candidate = current + part;
            if (!existsExactly(candidate)) {
                const QString found = matchInDir(current, part, listings);
                if (found.isEmpty())
                    matching = false;
                else
                    next = found;
            }
        }
        current += next;
        // Separators are added only between parts, so doubled ones collapse ("a//b" gives "a/b")
        // while a trailing one stays ("a/" stays "a/").
        if (i + 1 < parts.size())
            current += QLatin1Char('/');
    }
    return current;
}
}  // namespace

QString resolvePath(const QString &path)
{
    return resolveWith(path, nullptr);
}

QStringList resolveAll(const QStringList &paths)
{
    Listings listings;
    QStringList out;
    out.reserve(paths.size());
    for (const QString &path : paths)
        out << resolveWith(path, &listings);
    return out;
}

QStringList existingOf(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : resolveAll(paths))
        if (!p.isEmpty() && existsExactly(p))
            out << p;
    return out;
}

QString resolveIn(const QString &folder, const QString &name)
{
    return resolvePath(joinPath(folder, name));
}

bool fileExists(const QString &path)
{
    const QString p = resolvePath(path);
    struct stat st;
    // stat follows links, so only a regular file, or a link to one, counts.
    return !p.isEmpty() && ::stat(nativePath(p).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dirExists(const QString &path)
{
    const QString p = resolvePath(path);
    struct stat st;
    return !p.isEmpty() && ::stat(nativePath(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString findExisting(const QString &path)
{
    const QString p = resolvePath(path);
    return (!p.isEmpty() && existsExactly(p)) ? p : QString();
}

QString realPath(const QString &path)
{
    const QString p = resolvePath(path);
    if (p.isEmpty())
        return {};
    const QFileInfo info(p);
    // exists() follows links: a link to an existing target yields the target's canonical path, and
    // a dangling one falls through and gives empty.
    if (info.exists())
        return info.canonicalFilePath();
    if (info.isSymLink())
        return {};
    // For a name not yet there, this is the canonical folder plus the name. An absent folder has
    // an empty canonical path and so gives empty.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : joinPath(folder, info.fileName());
}

bool staysInFolder(const QString &path)
{
    const QString p = resolvePath(path);
    const QFileInfo info(p);
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString real = realPath(p);
    const QString folder = realPath(info.absolutePath());
    // Example: data/x.dbf linking to /other/x.dbf has the folder part "/other/", which differs
    // from the real data folder plus "/", so the result is false.
    return !real.isEmpty() && !folder.isEmpty() && folderPart(real) == folderValue(folder);
}

QString folderValue(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString n = name;
    // Leading slashes of name are dropped, so joinPath("/a", "/b") gives "/a/b" and not a path
    // from the root.
    while (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return folderValue(folder) + n;
}

QString fileNamePart(const QString &path)
{
    // Without a slash, lastIndexOf gives -1, so the whole path is the name (and folderPart is
    // empty).
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString withoutExtension(const QString &path)
{
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot inside the name part counts: "v1.0/data" has none and is returned whole, while
    // "a.b.dbf" loses only ".dbf".
    return dot < 0 ? path : path.left(path.size() - (name.size() - dot));
}

QStringList listFiles(const QString &folder, const QString &pattern)
{
    const QString dir = resolvePath(folder);
    // The wildcard pattern becomes an expression matched against each whole entry name without
    // regard to case; folders are not listed.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QStringList entries = QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
                                    .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &e : entries)
        if (re.match(e).hasMatch())
            out << e;
    return out;
}

QString tempNameFor(const QString &target, const QString &tag)
{
    // Example: "x.dbf" with tag "new" gives "x.dbf.~new".
    return target + QStringLiteral(".~") + tag;
}

}  // namespace platform
