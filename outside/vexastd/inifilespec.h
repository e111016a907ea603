#pragma once
// An INI file read and written by the Windows profile-string rules: section
// and key names are compared without case (and without surrounding blanks),
// the first match counts, a value is trimmed and loses one pair of enclosing
// quotes, comment lines and the order of everything else stay as they are.
// The file is Windows-1252; every call reads it afresh, and every write
// replaces it atomically under an update lock, so other processes' changes
// are neither missed nor lost. A missing file reads as empty.

#include "platform/core/object.h"

#include <QString>

namespace outside::vexastd {

class IniFileSpec : public platform::Object {
public:
    // A name without a folder is looked up in the default folder (see below).
    explicit IniFileSpec(const QString &fileName);
    platform::Symbol className() const override { return platform::Symbol("IniFileSpec"); }

    // The file as used: existing files are found without regard to case.
    QString FullPath() const;

    // The key's text; defaultValue when the key is missing.
    QString GetString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // The key's number (decimal, or hexadecimal after "0x"; reading stops at
    // the first other character, so text gives 0); defaultValue when the key
    // is missing or empty.
    int GetInt(const QString &section, const QString &key, int defaultValue = 0) const;
    // Sets the key, adding the section at the end and the key at the end of
    // its section when missing. Refused (false, see ErrorText) for names or
    // values that would change the file's structure (line breaks, "]" in a
    // section, "=" in a key, a key starting with ";" or "["), for empty names
    // and for characters outside cp1252. Values with outer blanks or quotes
    // are written in quotes so they read back unchanged.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInt(const QString &section, const QString &key, int value);
    // Removes a key, or a whole section with its keys.
    bool DeleteKey(const QString &section, const QString &key);
    bool DeleteSection(const QString &section);

    // Why the last write failed (German), empty after success.
    QString ErrorText() const { return error_; }

    // Folder for bare file names; the program sets its program directory.
    // Until then bare names are taken relative to the current directory.
    static void SetDefaultFolder(const QString &folder);
    static QString DefaultFolder();

private:
    bool update(const QString &section, const QString &key, const QString *value);

    QString fileName_;
    QString error_;
};

}  // namespace outside::vexastd
