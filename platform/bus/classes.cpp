#include "classes.h"

#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/registry/registry.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace platform::bus {

namespace reg = platform::registry;

QString classesRootDefault(const QString &keyPath)
{
    reg::HKEY key = 0;
    if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, keyPath, 0, reg::KEY_QUERY_VALUE, &key) != reg::ERROR_SUCCESS)
        return {};
    reg::DWORD type = 0;
    reg::DWORD size = 0;
    QString text;
    if (reg::RegQueryValueEx(key, QString(), &type, nullptr, &size) == reg::ERROR_SUCCESS && type == reg::REG_SZ) {
        QByteArray data(qsizetype(size), '\0');
        if (reg::RegQueryValueEx(key, QString(), &type, reinterpret_cast<unsigned char *>(data.data()), &size) ==
                reg::ERROR_SUCCESS &&
            type == reg::REG_SZ)
            text = reg::dataString(reinterpret_cast<const unsigned char *>(data.constData()), size);
    }
    reg::RegCloseKey(key);
    return RTrim(text);
}

bool setClassesRootDefault(const QString &keyPath, const std::optional<QString> &value)
{
    reg::HKEY key = 0;
    if (reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, keyPath, 0, QString(), reg::REG_OPTION_NON_VOLATILE,
                            reg::KEY_WRITE, &key) != reg::ERROR_SUCCESS)
        return false;
    bool ok = true;
    if (value) {
        const std::optional<QByteArray> data = reg::stringData(*value);
        ok = data && reg::RegSetValueEx(key, QString(), 0, reg::REG_SZ,
                                        reinterpret_cast<const unsigned char *>(data->constData()),
                                        reg::DWORD(data->size())) == reg::ERROR_SUCCESS;
    }
    reg::RegCloseKey(key);
    return ok;
}

bool deleteClassesRootKey(const QString &keyPath)
{
    return reg::RegDeleteKey(reg::HKEY_CLASSES_ROOT, keyPath) == reg::ERROR_SUCCESS;
}

bool registerLocalServer(const QString &progId, const ClassId &clsid, const QString &command)
{
    const QString clsidKey = QStringLiteral("CLSID\\") + clsid.toString();
    return !progId.trimmed().isEmpty() && !progId.contains(QLatin1Char('\\')) && !clsid.isNull() &&
           setClassesRootDefault(progId, progId) &&
           setClassesRootDefault(progId + QStringLiteral("\\CLSID"), clsid.toString()) &&
           setClassesRootDefault(clsidKey, progId) &&
           setClassesRootDefault(clsidKey + QStringLiteral("\\LocalServer32"), command);
}

bool unregisterLocalServer(const QString &progId)
{
    if (progId.trimmed().isEmpty() || progId.contains(QLatin1Char('\\')))
        return false;
    const ClassId clsid = ClassId::fromString(classesRootDefault(progId + QStringLiteral("\\CLSID")));
    // Missing keys are no failure: the aim is that none is left.
    deleteClassesRootKey(progId + QStringLiteral("\\CLSID"));
    deleteClassesRootKey(progId + QStringLiteral("\\CurVer"));
    deleteClassesRootKey(progId);
    if (!clsid.isNull()) {
        const QString clsidKey = QStringLiteral("CLSID\\") + clsid.toString();
        deleteClassesRootKey(clsidKey + QStringLiteral("\\LocalServer32"));
        deleteClassesRootKey(clsidKey);
    }
    return classesRootDefault(progId + QStringLiteral("\\CLSID")).isEmpty();
}

ClassId clsidFromProgId(const QString &progId)
{
    // A ProgID is one key name; a path would read other keys.
    if (progId.trimmed().isEmpty() || progId.contains(QLatin1Char('\\')))
        return {};
    ClassId id = ClassId::fromString(classesRootDefault(progId + QStringLiteral("\\CLSID")));
    if (id.isNull()) {
        const QString current = classesRootDefault(progId + QStringLiteral("\\CurVer"));
        if (!current.isEmpty() && !current.contains(QLatin1Char('\\')) && current.compare(progId, Qt::CaseInsensitive))
            id = ClassId::fromString(classesRootDefault(current + QStringLiteral("\\CLSID")));
    }
    return id;
}

QString localServerCommand(const ClassId &clsid)
{
    if (clsid.isNull())
        return {};
    return classesRootDefault(QStringLiteral("CLSID\\") + clsid.toString() + QStringLiteral("\\LocalServer32"));
}

bool isExistingFile(const QString &path)
{
    const QString found = findExisting(path);
    return !found.isEmpty() && QFileInfo(found).isFile();
}

namespace {
struct Word {
    qsizetype start;
    qsizetype end;
};

// Words separated by blanks; a double-quoted part belongs to its word.
std::vector<Word> words(const QString &s, qsizetype from)
{
    std::vector<Word> out;
    qsizetype i = from;
    while (i < s.size()) {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        if (i >= s.size())
            break;
        const qsizetype start = i;
        bool quoted = false;
        while (i < s.size() && (quoted || !s.at(i).isSpace())) {
            if (s.at(i) == QLatin1Char('"'))
                quoted = !quoted;
            ++i;
        }
        out.push_back({start, i});
    }
    return out;
}

// A word without its quotes; inside quotes "" is one quote. Both this and
// words() flip the quoted state at every quote, so they agree on where a word
// ends.
QString unquoted(const QString &s)
{
    QString t;
    t.reserve(s.size());
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) != QLatin1Char('"')) {
            t += s.at(i);
        } else if (quoted && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('"')) {
            t += QLatin1Char('"');
            ++i;
        } else {
            quoted = !quoted;
        }
    }
    return t;
}
}  // namespace

ServerCommand parseServerCommand(const QString &command, const std::function<bool(const QString &)> &isFile)
{
    const auto exists = isFile ? isFile : std::function<bool(const QString &)>(&isExistingFile);
    const QString s = command.trimmed();
    ServerCommand result;
    if (s.isEmpty())
        return result;
    const std::vector<Word> all = words(s, 0);
    size_t programWords = 1;
    if (!s.startsWith(QLatin1Char('"'))) {
        for (size_t n = all.size(); n >= 1; --n) {
            if (exists(unquoted(s.mid(0, all[n - 1].end)))) {
                programWords = n;
                break;
            }
        }
    }
    result.program = unquoted(s.mid(0, all[programWords - 1].end));
    for (auto w = all.begin() + qsizetype(programWords); w != all.end(); ++w)
        result.arguments.append(unquoted(s.mid(w->start, w->end - w->start)));
    return result;
}

QString quoteCommandWord(const QString &word)
{
    const bool plain = !word.isEmpty() && !word.contains(QLatin1Char('"')) &&
                       std::none_of(word.begin(), word.end(), [](QChar c) { return c.isSpace(); });
    if (plain)
        return word;
    QString inner = word;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

}  // namespace platform::bus
