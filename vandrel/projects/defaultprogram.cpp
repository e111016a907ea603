/*
 * Finds the desktop's default program for a MIME type by reading the XDG key files on every call,
 * with no state kept between calls. defaultProgramFor tries the type and then its ancestors, and
 * commandForType tries each type in turn. For each type, commandForType walks the mimeapps.list
 * files in precedence order and then mimeinfo.cache. commandOf turns a desktop entry id into a
 * runnable command, and execWords splits its Exec line after unescapeValue has undone the value
 * escapes. readGroup is the one parser shared by all these files.
 */
#include "vandrel/projects/defaultprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace vandrel {

namespace {

// The entries of one group of a desktop-style file: key -> raw value.
QHash<QString, QString> readGroup(const QString &file, const QString &group)
{
    // A file that cannot be opened yields an empty hash, so a missing list simply contributes
    // nothing.
    QHash<QString, QString> entries;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Each header switches the group, so only lines under an exact "[group]" header (after
            // trimming) are taken; a later repeat of the same header is read again.
            inGroup = line == u'[' + group + u']';
            continue;
        }
        // eq > 0 drops lines without "=" and lines starting with it; "text/plain = a.desktop"
        // gives key "text/plain", value "a.desktop".
        const qsizetype eq = line.indexOf(u'=');
        // The first occurrence of a key counts.
        if (inGroup && eq > 0 && !entries.contains(line.left(eq).trimmed()))
            entries.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return entries;
}

QStringList idsOf(const QString &value)
{
    // "a.desktop;b.desktop;" gives ["a.desktop", "b.desktop"]; the trailing ";" adds no empty id.
    return value.split(u';', Qt::SkipEmptyParts);
}

// The folders "applications" of the XDG data folders, the user's first.
QStringList applicationFolders()
{
    QStringList out;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        out << QDir(data).filePath(QStringLiteral("applications"));
    return out;
}

// The mimeapps.list files in the order they count.
QStringList mimeappsLists()
{
    QStringList desktops;
    for (const QString &d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << d.toLower() + QStringLiteral("-mimeapps.list");
    desktops << QStringLiteral("mimeapps.list");
    QStringList out;
    // Config folders come before the application folders, and within each folder the
    // desktop-specific lists precede mimeapps.list.
    for (const QString &config : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        for (const QString &name : desktops)
            out << QDir(config).filePath(name);
    for (const QString &apps : applicationFolders())
        for (const QString &name : desktops)
            out << QDir(apps).filePath(name);
    return out;
}

// The command of an installed desktop entry id, empty when there is none
// or it cannot be run.
QStringList commandOf(const QString &id)
{
    for (const QString &apps : applicationFolders()) {
        QString file = QDir(apps).filePath(id);
        // "vendor-app.desktop" may also live as vendor/app.desktop.
        if (!QFileInfo(file).isFile() && id.contains(u'-'))
            file = QDir(apps).filePath(QString(id).replace(id.indexOf(u'-'), 1, u'/'));
        if (!QFileInfo(file).isFile())
            continue;
        // The first folder that holds the entry decides, even when that entry is hidden or
        // unusable; later folders are not searched.
        const QHash<QString, QString> entry = readGroup(file, QStringLiteral("Desktop Entry"));
        if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
            return {};
        const QStringList words = execWords(entry.value(QStringLiteral("Exec")));
        // Returns the words unchanged, even when empty, for a non-terminal entry.
        if (words.isEmpty() || entry.value(QStringLiteral("Terminal")) != QLatin1String("true"))
            return words;
        // A terminal program started without a terminal runs unseen and
        // ends at once: it needs the desktop's terminal, else it cannot run.
        const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty())
            return {};
        return QStringList{terminal, QStringLiteral("-e")} + words;
    }
    return {};
}

QStringList commandForType(const QString &type)
{
    QSet<QString> removed;
    QStringList added;
    // Within one list, Default Applications are tried first and Added Associations collected next.
    // Removed Associations then apply only to lists read later and to mimeinfo.cache, never to ids
    // already collected from higher-precedence lists.
    for (const QString &list : mimeappsLists()) {
        for (const QString &id : idsOf(readGroup(list, QStringLiteral("Default Applications")).value(type)))
            if (!removed.contains(id))
                if (const QStringList command = commandOf(id); !command.isEmpty())
                    return command;
        for (const QString &id : idsOf(readGroup(list, QStringLiteral("Added Associations")).value(type)))
            if (!removed.contains(id))
                added << id;
        for (const QString &id : idsOf(readGroup(list, QStringLiteral("Removed Associations")).value(type)))
            removed.insert(id);
    }
    // Added associations are tried only after every list's defaults failed, in the order they were
    // collected.
    for (const QString &id : added)
        if (const QStringList command = commandOf(id); !command.isEmpty())
            return command;
    for (const QString &apps : applicationFolders())
        for (const QString &id :
             idsOf(readGroup(QDir(apps).filePath(QStringLiteral("mimeinfo.cache")), QStringLiteral("MIME Cache"))
                       .value(type)))
            if (!removed.contains(id))
                if (const QStringList command = commandOf(id); !command.isEmpty())
                    return command;
    return {};
}

// The general escapes of a desktop entry's string value.
QString unescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value is kept as is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Only these are the value's escapes; any other backslash belongs to
        // the quoting of the Exec line.
        static const QString from = QStringLiteral("sntr\\"), to = QStringLiteral(" \n\t\r\\");
        // "a\sb" becomes "a b". "\\" becomes one backslash, so the Exec quoting "\\\\" reaches
        // execWords as "\\" and ends up as a single backslash.
        if (const qsizetype k = from.indexOf(value[i + 1]); k >= 0) {
            out += to[k];
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

QString mimeTypeOfFile(const QString &path)
{
    const QMimeDatabase db;
    const QFileInfo info(path);
    // A name not yet on disk is matched by its extension only; whatever the database returns when
    // nothing matches is passed on as is.
    return (info.isFile() ? db.mimeTypeForFile(info) : db.mimeTypeForFile(path, QMimeDatabase::MatchExtension)).name();
}

QStringList defaultProgramFor(const QString &mimeType)
{
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeType);
    // An unknown type name is still searched as given, but without ancestors.
    QStringList types{type.isValid() ? type.name() : mimeType};
    if (type.isValid())
        types += type.allAncestors();
    // Types are tried in order, so a type without a program of its own falls back to a parent
    // type.
    for (const QString &t : types)
        if (QStringList command = commandForType(t); !command.isEmpty())
            return command;
    return {};
}

QStringList execWords(const QString &exec)
{
    const QString line = unescapeValue(exec);
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Field codes are handled before the quote state, so "%f" is dropped inside quotes too. A
        // "%" that ends the line is kept as a plain character.
        if (c == u'%' && i + 1 < line.size()) {
            // A field code stands for documents, icons or names: none are given.
            const QChar code = line[++i];
            if (code == u'%')
                word += u'%';
            // Only "%%" starts a word; "app %U" gives ["app"] with no empty word, while "a%fb"
            // gives "ab".
            inWord = inWord || code == u'%';
        } else if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < line.size() && QStringLiteral("\"`$\\").contains(line[i + 1])) {
                word += line[++i];
            } else {
                word += c;
            }
        } else if (c == u'"') {
            // Setting inWord at the opening quote makes '""' yield an empty word.
            quoted = inWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unbalanced quote gives an empty list, which commandOf passes on as no command.
    if (quoted)
        return {};
    if (inWord)
        words << word;
    return words;
}

}  // namespace vandrel
