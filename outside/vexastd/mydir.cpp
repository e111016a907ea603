#include "mydir.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"

#include <QDir>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace outside::vexastd {

namespace {

// The mask in the form the Windows file search works with: "*" before a dot
// stops at the name's last dot, "?" may stand for nothing at a dot or at the
// end, a dot before a wildcard or at the end may stand for the end of the name.
enum class Tok { Literal, Star, StarToLastDot, QuestionMark, DotOrEnd };
struct Token {
    Tok kind;
    QChar c;
};

std::vector<Token> compileMask(const QString &mask)
{
    std::vector<Token> out;
    if (mask == QLatin1String("*.*")) {
        out.push_back({Tok::Star, {}});
        return out;
    }
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        const QChar next = i + 1 < mask.size() ? mask[i + 1] : QChar();
        if (c == QLatin1Char('*'))
            out.push_back({next == QLatin1Char('.') ? Tok::StarToLastDot : Tok::Star, {}});
        else if (c == QLatin1Char('?'))
            out.push_back({Tok::QuestionMark, {}});
        else if (c == QLatin1Char('.') && (next.isNull() || next == QLatin1Char('*') || next == QLatin1Char('?')))
            out.push_back({Tok::DotOrEnd, {}});
        else
            out.push_back({Tok::Literal, platform::upperCp1252(c)});
    }
    return out;
}

bool matchFrom(const std::vector<Token> &pat, size_t p, const QString &name, qsizetype n, qsizetype lastDot)
{
    while (p < pat.size()) {
        const Token &t = pat[p];
        switch (t.kind) {
        case Tok::Star:
            for (qsizetype k = name.size(); k >= n; --k)
                if (matchFrom(pat, p + 1, name, k, lastDot))
                    return true;
            return false;
        case Tok::StarToLastDot: {
            const qsizetype limit = lastDot >= n ? lastDot : name.size();
            for (qsizetype k = limit; k >= n; --k)
                if (matchFrom(pat, p + 1, name, k, lastDot))
                    return true;
            return false;
        }
        case Tok::QuestionMark:
            if (n < name.size() && name[n] != QLatin1Char('.')) {
                ++n;
                ++p;
            } else {
                while (p < pat.size() && pat[p].kind == Tok::QuestionMark)
                    ++p;
            }
            break;
        case Tok::DotOrEnd:
            if (n < name.size() && name[n] == QLatin1Char('.'))
                ++n;
            else if (n != name.size())
                return false;
            ++p;
            break;
        case Tok::Literal:
            if (n >= name.size() || platform::upperCp1252(name[n]) != t.c)
                return false;
            ++n;
            ++p;
            break;
        }
    }
    return n == name.size();
}

bool isDotEntry(const QString &name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

bool isRemote(const QByteArray &folder)
{
    struct statfs fs;
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs and friends)
        return true;
    default:
        return false;
    }
}

QDateTime localTime(const struct statx_timestamp &t)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

bool readEntry(const QByteArray &path, const QString &name, DirEntry &e)
{
    struct statx st;
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(AT_FDCWD, path.constData(), AT_STATX_SYNC_AS_STAT, mask, &st) != 0 &&
        ::statx(AT_FDCWD, path.constData(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, mask, &st) != 0)
        return false;  // vanished meanwhile
    e.name = name;
    e.isDir = S_ISDIR(st.stx_mode);
    e.size = e.isDir ? 0 : qint64(st.stx_size);
    e.written = localTime(st.stx_mtime);
    e.born = (st.stx_mask & STATX_BTIME) ? localTime(st.stx_btime) : QDateTime();
    e.hidden = name.startsWith(QLatin1Char('.')) && !isDotEntry(name);
    e.readOnly = (st.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    e.compressed = (st.stx_attributes_mask & STATX_ATTR_COMPRESSED) && (st.stx_attributes & STATX_ATTR_COMPRESSED);
    return true;
}

}  // namespace

bool MatchesWildcard(const QString &name, const QString &mask)
{
    return matchFrom(compileMask(mask), 0, name, 0, name.lastIndexOf(QLatin1Char('.')));
}

void SplitMask(const QString &path, QString &folder, QString &mask)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    folder = path.left(slash + 1);
    mask = path.mid(slash + 1);
    if (mask.isEmpty())
        mask = QStringLiteral("*.*");
}

std::vector<DirEntry> ListDirectory(const QString &folder, const QString &mask, ListOptions options)
{
    std::vector<DirEntry> out;
    const QString dir = folder.isEmpty() ? QStringLiteral(".") : platform::resolvePath(folder);
    const QByteArray native = platform::nativePath(dir);
    DIR *d = ::opendir(native.constData());
    if (!d)
        return out;
    const std::vector<Token> pattern = compileMask(mask);
    const bool remote = isRemote(native);
    const bool root = QDir(dir).isRoot();
    while (const dirent *de = ::readdir(d)) {
        const QString name = QString::fromUtf8(de->d_name);
        if ((isDotEntry(name) && (root || !options.folders)) ||
            !matchFrom(pattern, 0, name, 0, name.lastIndexOf(QLatin1Char('.'))))
            continue;
        DirEntry e;
        if (!readEntry(platform::nativePath(platform::joinPath(dir, name)), name, e))
            continue;
        if ((e.isDir && !options.folders) || (e.hidden && !options.hidden))
            continue;
        e.remote = remote;
        out.push_back(std::move(e));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const DirEntry &a, const DirEntry &b) {
        if (isDotEntry(a.name) != isDotEntry(b.name))
            return isDotEntry(a.name);
        if (isDotEntry(a.name))
            return a.name.size() < b.name.size();
        return platform::upperCp1252(a.name) < platform::upperCp1252(b.name);
    });
    return out;
}

platform::Value MyDir(const QString &pathWithMask)
{
    QString folder, mask;
    SplitMask(pathWithMask, folder, mask);
    platform::Array rows;
    for (const DirEntry &e : ListDirectory(folder, mask)) {
        QString attributes;
        if (e.readOnly)
            attributes += QLatin1Char('R');
        if (e.compressed)
            attributes += QLatin1Char('C');
        attributes += QLatin1Char('A');
        rows.push_back(platform::Value::array({e.name, e.size, e.written.date(),
                                               e.written.time().toString(QStringLiteral("HH:mm:ss")), attributes}));
    }
    return platform::Value::array(std::move(rows));
}

}  // namespace outside::vexastd
