#pragma once
// The registry tree of one root and its text form, the REGEDIT4 (.reg)
// format: a "REGEDIT4" line, then one "[ROOT\path]" section per key with
// "name"="text", "name"=dword:hhhhhhhh or "name"=hex(t):bb,bb lines; "@"
// names the default value. The file is Windows-1252; names and string data
// are kept as the bytes the ANSI registry functions see.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform::registry {

using DWORD = std::uint32_t;

struct RegValue {
    QString name;     // as first written; "" is the key's default value
    DWORD type = 0;   // REG_SZ, REG_DWORD, ...
    QByteArray data;  // raw data (REG_SZ: cp1252 bytes with their closing zero)
};

struct RegKey {
    QString name;                 // as first written
    std::vector<RegValue> values; // in the order they were created
    // Keyed by the upper-cased name, which is also the order Windows enumerates in.
    std::map<QString, std::unique_ptr<RegKey>> subKeys;

    RegKey *subKey(const QString &name) const;
    // The sub-key of that name, created when missing (created tells which).
    RegKey &subKeyOrNew(const QString &name, bool *created = nullptr);
    bool removeSubKey(const QString &name);
    RegValue *value(const QString &name);
    const RegValue *value(const QString &name) const;
    // Sets a value; false when it already held exactly that type and data.
    bool setValue(const QString &name, DWORD type, const QByteArray &data);
    bool removeValue(const QString &name);
};

// The folding by which key and value names are compared.
QString foldName(const QString &name);

struct ParsedRegFile {
    std::unique_ptr<RegKey> root;  // never null; holds whatever could be read
    int errorLine = 0;             // first line that could not be read (1-based), 0 when none
    QString error;                 // what was wrong with it
    bool damaged() const { return errorLine != 0; }
};

// Reads a .reg file of the named root (e.g. "HKEY_CURRENT_USER"). A damaged
// file still gives every section and value that could be read; values of a
// section whose header is damaged are skipped with it.
ParsedRegFile parseRegFile(const QByteArray &bytes, const QString &rootName);
QByteArray writeRegFile(const RegKey &root, const QString &rootName);

}  // namespace platform::registry
