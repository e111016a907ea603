#include "inifilespec.h"

#include "platform/core/atomicfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"

#include <QFile>

namespace outside::vexastd {

namespace {

QString g_defaultFolder;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// The lines of the file and the line end it uses.
struct IniText {
    QStringList lines;
    QString eol = QStringLiteral("\r\n");  // a new file is a Windows text file
};

IniText readIni(const QString &path)
{
    IniText t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    const QString text = platform::fromCp1252(f.readAll());
    if (text.isEmpty())
        return t;
    if (!text.contains(QStringLiteral("\r\n")))
        t.eol = QStringLiteral("\n");
    t.lines = text.split(QLatin1Char('\n'));
    if (t.lines.last().isEmpty())
        t.lines.removeLast();  // the line end of the last line
    for (QString &l : t.lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return t;
}

// A section header "[name]": its trimmed name.
bool sectionLine(const QString &line, QString &name)
{
    const QString t = trimBlanks(line);
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    name = trimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

// A "key=value" line: its trimmed key; comment lines are none.
bool keyLine(const QString &line, QString &key, QString *value = nullptr)
{
    const QString t = trimBlanks(line);
    if (t.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    key = trimBlanks(t.left(eq));
    if (value) {
        QString v = trimBlanks(t.mid(eq + 1));
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return !key.isEmpty();
}

// Line numbers of one section: header, and the end (one behind its last line).
struct SectionSpan {
    qsizetype header = -1;
    qsizetype end = -1;
};

std::vector<SectionSpan> sectionsNamed(const QStringList &lines, const QString &section)
{
    std::vector<SectionSpan> out;
    QString name;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!sectionLine(lines[i], name))
            continue;
        if (!out.empty() && out.back().end < 0)
            out.back().end = i;
        if (platform::equalsIgnoreCase(name, section))
            out.push_back({i, -1});
    }
    if (!out.empty() && out.back().end < 0)
        out.back().end = lines.size();
    return out;
}

// The line of the key in the section (first match), or -1.
qsizetype findKey(const QStringList &lines, const QString &section, const QString &key, QString *value = nullptr)
{
    QString k;
    for (const SectionSpan &s : sectionsNamed(lines, section))
        for (qsizetype i = s.header + 1; i < s.end; ++i)
            if (keyLine(lines[i], k, value) && platform::equalsIgnoreCase(k, key))
                return i;
    return -1;
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 99;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

// The form in which a value reads back exactly as given.
QString storedValue(const QString &value)
{
    const bool outerBlank = !value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quotedAlready = value.size() >= 2 &&
                               (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
                               value.back() == value.front();
    return (outerBlank || quotedAlready) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

}  // namespace

IniFileSpec::IniFileSpec(const QString &fileName) : fileName_(fileName) {}

void IniFileSpec::SetDefaultFolder(const QString &folder)
{
    g_defaultFolder = folder;
}

QString IniFileSpec::DefaultFolder()
{
    return g_defaultFolder;
}

QString IniFileSpec::FullPath() const
{
    const QString name = fileName_.contains(QLatin1Char('/')) || g_defaultFolder.isEmpty()
                             ? fileName_
                             : platform::joinPath(g_defaultFolder, fileName_);
    return platform::resolvePath(name);
}

QString IniFileSpec::GetString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const IniText t = readIni(FullPath());
    QString value;
    return findKey(t.lines, trimBlanks(section), trimBlanks(key), &value) < 0 ? defaultValue : value;
}

int IniFileSpec::GetInt(const QString &section, const QString &key, int defaultValue) const
{
    const QString s = trimBlanks(GetString(section, key));
    if (s.isEmpty())
        return defaultValue;
    qsizetype i = 0;
    bool negative = false;
    if (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))
        negative = s[i++] == QLatin1Char('-');
    int base = 10;
    if (i + 1 < s.size() && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    quint32 n = 0;  // wraps like the 32-bit original
    for (; i < s.size(); ++i) {
        const int d = digitValue(s[i]);
        if (d >= base)
            break;
        n = n * quint32(base) + quint32(d);
    }
    return int(negative ? 0u - n : n);
}

bool IniFileSpec::WriteString(const QString &section, const QString &key, const QString &value)
{
    return update(section, key, &value);
}

bool IniFileSpec::WriteInt(const QString &section, const QString &key, int value)
{
    const QString text = QString::number(value);
    return update(section, key, &text);
}

bool IniFileSpec::DeleteKey(const QString &section, const QString &key)
{
    return update(section, key, nullptr);
}

bool IniFileSpec::DeleteSection(const QString &section)
{
    return update(section, {}, nullptr);
}

// Writes (value given), deletes a key (no value) or a section (no key either).
bool IniFileSpec::update(const QString &sectionIn, const QString &keyIn, const QString *value)
{
    error_.clear();
    const QString section = trimBlanks(sectionIn);
    const QString key = trimBlanks(keyIn);
    const bool keyWanted = value || !keyIn.isEmpty();
    if (section.isEmpty() || hasLineBreak(section) || section.contains(QLatin1Char(']')) ||
        (keyWanted && (key.isEmpty() || hasLineBreak(key) || key.contains(QLatin1Char('=')) ||
                       key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('[')))) ||
        (value && hasLineBreak(*value))) {
        error_ = QStringLiteral("Ungültiger Abschnitt, Schlüssel oder Wert für %1.").arg(fileName_);
        return false;
    }
    const QString line = value ? key + QLatin1Char('=') + storedValue(*value) : QString();
    if (platform::firstNonCp1252(section + line) >= 0) {
        error_ = QStringLiteral("Der Text enthält Zeichen, die in %1 nicht gespeichert werden können.").arg(fileName_);
        return false;
    }

    const QString path = FullPath();
    platform::FileUpdateLock lock(path);
    if (!lock.locked()) {
        error_ = QStringLiteral("Die Datei %1 kann nicht gesperrt werden.").arg(path);
        return false;
    }
    IniText t = readIni(path);
    if (!value && !keyWanted) {
        const std::vector<SectionSpan> spans = sectionsNamed(t.lines, section);
        if (spans.empty())
            return true;
        for (auto it = spans.rbegin(); it != spans.rend(); ++it)
            t.lines.remove(it->header, it->end - it->header);
    } else if (const qsizetype at = findKey(t.lines, section, key); at >= 0) {
        if (!value) {
            t.lines.removeAt(at);
        } else {
            QString written;
            keyLine(t.lines[at], written);
            t.lines[at] = written + QLatin1Char('=') + storedValue(*value);  // the key keeps its spelling
        }
    } else if (!value) {
        return true;
    } else if (const std::vector<SectionSpan> spans = sectionsNamed(t.lines, section); !spans.empty()) {
        // After the last non-blank line of the section, before the blank lines that part it from the next.
        qsizetype at = spans.front().end;
        while (at > spans.front().header + 1 && trimBlanks(t.lines[at - 1]).isEmpty())
            --at;
        t.lines.insert(at, line);
    } else {
        if (!t.lines.isEmpty() && !trimBlanks(t.lines.last()).isEmpty())
            t.lines << QString();
        t.lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
    }
    QString text = t.lines.join(t.eol);
    if (!t.lines.isEmpty())
        text += t.eol;
    const platform::FileResult r = platform::writeFileAtomically(path, *platform::toCp1252(text));
    error_ = r.message;
    return r.ok();
}

}  // namespace outside::vexastd
