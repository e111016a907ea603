#pragma once
// The Windows registry as the system expects it, kept in files. Each
// predefined root is one REGEDIT4 text file in the store folder
// ($VANDREL_REGISTRY, else $XDG_CONFIG_HOME/vandrel/registry, else
// ~/.config/vandrel/registry): hkcr.reg, hkcu.reg, hklm.reg, hku.reg,
// hkcc.reg and hkdd.reg.
//
// The functions follow their Win32 namesakes (ANSI forms): key and value names
// are compared without case and kept as first written, string data is
// Windows-1252 bytes with a closing zero, and results are Win32 codes. Every
// call reads the root's file afresh, so it sees what other processes wrote;
// every change re-reads and rewrites the file under an update lock and
// replaces it atomically, so concurrent writers lose nothing. A damaged file
// is kept aside under a ".damaged-<time>" name, reported through the message
// service and replaced by what could still be read from it.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform::registry {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using REGSAM = DWORD;
using HKEY = std::uintptr_t;  // a predefined root or a handle from open/create

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
constexpr HKEY HKEY_USERS = 0x80000003;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004;  // not a stored root: every call gives ERROR_INVALID_HANDLE
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005;
constexpr HKEY HKEY_DYN_DATA = 0x80000006;

enum : LONG {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,  // also: deleting a key that still has sub-keys, or a root
    ERROR_INVALID_HANDLE = 6,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BAD_PATHNAME = 161,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_REGISTRY_IO_FAILED = 1016,
    ERROR_KEY_DELETED = 1018,
};

enum : DWORD {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

enum : REGSAM {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

enum : DWORD { REG_OPTION_NON_VOLATILE = 0 };
enum : DWORD { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

// Sub-key paths use "\" between names and may end with one "\"; a leading
// "\" or an empty name inside gives ERROR_BAD_PATHNAME. Names longer than 255
// characters or with characters outside cp1252 or line breaks cannot be created
// (ERROR_INVALID_PARAMETER).
LONG RegOpenKeyEx(HKEY key, const QString &subKey, DWORD options, REGSAM access, HKEY *result);
// Creates every missing key along the path. The key class is not kept.
LONG RegCreateKeyEx(HKEY key, const QString &subKey, DWORD reserved, const QString &keyClass, DWORD options,
                    REGSAM access, HKEY *result, DWORD *disposition = nullptr);
LONG RegCloseKey(HKEY key);

// data may be null to ask for the size; a buffer smaller than the data gives
// ERROR_MORE_DATA with the needed size in *cbData.
LONG RegQueryValueEx(HKEY key, const QString &valueName, DWORD *type, unsigned char *data, DWORD *cbData);
LONG RegSetValueEx(HKEY key, const QString &valueName, DWORD reserved, DWORD type, const unsigned char *data,
                   DWORD cbData);
LONG RegDeleteValue(HKEY key, const QString &valueName);
// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKey(HKEY key, const QString &subKey);

// Sub-keys come in alphabetical order without case, values in the order they
// were created. *cchName is the buffer size in characters including the
// closing zero (nullptr: unlimited); too small gives ERROR_MORE_DATA.
LONG RegEnumKeyEx(HKEY key, DWORD index, QString *name, DWORD *cchName = nullptr);
LONG RegEnumValue(HKEY key, DWORD index, QString *name, DWORD *cchName = nullptr, DWORD *type = nullptr,
                  unsigned char *data = nullptr, DWORD *cbData = nullptr);
LONG RegQueryInfoKey(HKEY key, DWORD *subKeys, DWORD *values);
// Changes are on disk when their call returns; this only checks the handle.
LONG RegFlushKey(HKEY key);

// Data helpers for the ANSI forms.
// Text as REG_SZ data (cp1252 with the closing zero); nullopt when the text
// holds a character outside cp1252.
std::optional<QByteArray> stringData(const QString &text);
// The text of REG_SZ data, up to its first zero.
QString dataString(const unsigned char *data, DWORD size);
QByteArray dwordData(DWORD value);

// The folder of the store and the file of a predefined root ("" for none).
QString storeFolder();
QString rootFile(HKEY root);
QString rootName(HKEY root);  // "HKEY_CURRENT_USER", ...

}  // namespace platform::registry
