#include "regfile.h"

#include "platform/core/cp1252.h"

#include <QList>

namespace platform::registry {

namespace {
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray &line)
{
    qsizetype b = 0, e = line.size();
    while (b < e && isBlank(line[b]))
        ++b;
    while (e > b && isBlank(line[e - 1]))
        --e;
    return line.mid(b, e - b);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted text starting at pos (at the opening quote), with \\ and \"
// escapes; pos moves behind the closing quote. False when it is not closed.
bool readQuoted(const QByteArray &s, qsizetype &pos, QByteArray &out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"')
            return true;
        if (c == '\\') {
            if (pos >= s.size())
                return false;
            out.append(s[pos++]);
        } else {
            out.append(c);
        }
    }
    return false;
}

bool parseHexList(const QByteArray &text, QByteArray &out)
{
    out.clear();
    const QByteArray t = trimmed(text);
    if (t.isEmpty())
        return true;
    for (const QByteArray &item : t.split(',')) {
        const QByteArray b = trimmed(item);
        if (b.size() != 2 || hexDigit(b[0]) < 0 || hexDigit(b[1]) < 0)
            return false;
        out.append(char(hexDigit(b[0]) * 16 + hexDigit(b[1])));
    }
    return true;
}

bool parseData(const QByteArray &text, DWORD &type, QByteArray &data)
{
    const QByteArray t = trimmed(text);
    if (t.startsWith('"')) {
        qsizetype pos = 0;
        if (!readQuoted(t, pos, data) || pos != t.size())
            return false;
        data.append('\0');
        type = kRegSz;
        return true;
    }
    const QByteArray lower = t.toLower();
    if (lower.startsWith("dword:")) {
        const QByteArray digits = t.mid(6);
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        DWORD v = 0;
        for (char c : digits) {
            if (hexDigit(c) < 0)
                return false;
            v = v * 16 + DWORD(hexDigit(c));
        }
        type = kRegDword;
        data = QByteArray(4, '\0');
        for (int i = 0; i < 4; ++i)
            data[i] = char((v >> (8 * i)) & 0xFF);
        return true;
    }
    if (lower.startsWith("hex:")) {
        type = kRegBinary;
        return parseHexList(t.mid(4), data);
    }
    if (lower.startsWith("hex(")) {
        const qsizetype close = t.indexOf("):");
        if (close < 5 || close > 12)
            return false;
        DWORD v = 0;
        for (qsizetype i = 4; i < close; ++i) {
            if (hexDigit(t[i]) < 0)
                return false;
            v = v * 16 + DWORD(hexDigit(t[i]));
        }
        type = v;
        return parseHexList(t.mid(close + 2), data);
    }
    return false;
}

QByteArray encodeName(const QString &name)
{
    // Names were checked when they were created; the fallback only guards.
    return toCp1252(name).value_or(name.toLatin1());
}

QByteArray quoted(const QByteArray &s)
{
    QByteArray out("\"");
    for (char c : s) {
        if (c == '\\' || c == '"')
            out.append('\\');
        out.append(c);
    }
    out.append('"');
    return out;
}

// A REG_SZ can be written as a quoted text when it is one line ending in
// exactly one zero; anything else is written as hex(1) so no byte is lost.
bool plainText(const QByteArray &data)
{
    if (data.isEmpty() || data.back() != '\0')
        return false;
    for (qsizetype i = 0; i + 1 < data.size(); ++i)
        if (data[i] == '\0' || data[i] == '\n' || data[i] == '\r')
            return false;
    return true;
}

QByteArray hexList(const QByteArray &data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i)
            out.append(',');
        out.append(QByteArray::number(uchar(data[i]), 16).rightJustified(2, '0'));
    }
    return out;
}

void writeKey(const RegKey &key, const QByteArray &path, QByteArray &out)
{
    out += '[' + path + "]\n";
    for (const RegValue &v : key.values) {
        out += v.name.isEmpty() ? QByteArray("@") : quoted(encodeName(v.name));
        out += '=';
        if (v.type == kRegSz && plainText(v.data)) {
            out += quoted(v.data.left(v.data.size() - 1));
        } else if (v.type == kRegDword && v.data.size() == 4) {
            DWORD d = 0;
            for (int i = 3; i >= 0; --i)
                d = (d << 8) | uchar(v.data[i]);
            out += "dword:" + QByteArray::number(d, 16).rightJustified(8, '0');
        } else if (v.type == kRegBinary) {
            out += "hex:" + hexList(v.data);
        } else {
            out += "hex(" + QByteArray::number(v.type, 16) + "):" + hexList(v.data);
        }
        out += '\n';
    }
    out += '\n';
    for (const auto &[folded, sub] : key.subKeys)
        writeKey(*sub, path + '\\' + encodeName(sub->name), out);
}
}  // namespace

QString foldName(const QString &name)
{
    return upperCp1252(name);
}

RegKey *RegKey::subKey(const QString &name) const
{
    const auto it = subKeys.find(foldName(name));
    return it == subKeys.end() ? nullptr : it->second.get();
}

RegKey &RegKey::subKeyOrNew(const QString &name, bool *created)
{
    auto &slot = subKeys[foldName(name)];
    if (created)
        *created = !slot;
    if (!slot) {
        slot = std::make_unique<RegKey>();
        slot->name = name;
    }
    return *slot;
}

bool RegKey::removeSubKey(const QString &name)
{
    return subKeys.erase(foldName(name)) > 0;
}

RegValue *RegKey::value(const QString &name)
{
    for (RegValue &v : values)
        if (equalsIgnoreCase(v.name, name))
            return &v;
    return nullptr;
}

const RegValue *RegKey::value(const QString &name) const
{
    return const_cast<RegKey *>(this)->value(name);
}

bool RegKey::setValue(const QString &name, DWORD type, const QByteArray &data)
{
    if (RegValue *v = value(name)) {
        if (v->type == type && v->data == data)
            return false;
        v->type = type;
        v->data = data;
        return true;
    }
    values.push_back({name, type, data});
    return true;
}

bool RegKey::removeValue(const QString &name)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (equalsIgnoreCase(it->name, name)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

ParsedRegFile parseRegFile(const QByteArray &bytes, const QString &rootName)
{
    ParsedRegFile result;
    result.root = std::make_unique<RegKey>();
    result.root->name = rootName;
    auto fail = [&result](int line, const QString &what) {
        if (!result.errorLine) {
            result.errorLine = line;
            result.error = what;
        }
    };

    const QList<QByteArray> raw = bytes.split('\n');
    bool headerSeen = false;
    RegKey *current = nullptr;
    bool skipSection = false;  // values under a damaged header are dropped with it
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const int lineNo = int(i) + 1;
        QByteArray line = raw[i];
        if (line.endsWith('\r'))
            line.chop(1);
        line = trimmed(line);
        // Long hex lists continue on the next line after a trailing backslash.
        while (line.endsWith('\\') && i + 1 < raw.size()) {
            QByteArray next = raw[++i];
            if (next.endsWith('\r'))
                next.chop(1);
            line = line.left(line.size() - 1) + trimmed(next);
        }
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (!headerSeen) {
            headerSeen = true;
            if (line == "REGEDIT4")
                continue;
            fail(lineNo, QStringLiteral("Kopfzeile REGEDIT4 fehlt"));
        }
        if (line.startsWith('[')) {
            const qsizetype close = line.lastIndexOf(']');
            const QString path = close > 0 ? fromCp1252(line.mid(1, close - 1)) : QString();
            const QStringList parts = path.split(QLatin1Char('\\'));
            bool ok = close == line.size() - 1 && equalsIgnoreCase(parts.first(), rootName);
            for (qsizetype p = 1; ok && p < parts.size(); ++p)
                ok = !parts[p].isEmpty();
            if (!ok) {
                fail(lineNo, QStringLiteral("ungültiger Schlüssel"));
                current = nullptr;
                skipSection = true;
                continue;
            }
            current = result.root.get();
            for (qsizetype p = 1; p < parts.size(); ++p)
                current = &current->subKeyOrNew(parts[p]);
            skipSection = false;
            continue;
        }
        if (skipSection)
            continue;
        QByteArray name;
        qsizetype pos = 0;
        if (line.startsWith('@')) {
            pos = 1;
        } else if (!readQuoted(line, pos, name)) {
            fail(lineNo, QStringLiteral("unlesbare Zeile"));
            continue;
        }
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        DWORD type = 0;
        QByteArray data;
        if (!current) {
            fail(lineNo, QStringLiteral("Wert ohne Schlüssel"));
        } else if (pos >= line.size() || line[pos] != '=' || !parseData(line.mid(pos + 1), type, data)) {
            fail(lineNo, QStringLiteral("unlesbarer Wert"));
        } else {
            current->setValue(fromCp1252(name), type, data);
        }
    }
    return result;
}

QByteArray writeRegFile(const RegKey &root, const QString &rootName)
{
    QByteArray out("REGEDIT4\n\n");
    writeKey(root, encodeName(rootName), out);
    return out;
}

}  // namespace platform::registry
