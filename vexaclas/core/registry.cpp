#include "registry.h"

#include "platform/core/xbstring.h"

#include <cstring>
#include <limits>

namespace vexaclas {

namespace reg = platform::registry;
using platform::Symbol;
using platform::Value;
using reg::LONG;

namespace {
// Outer blanks go, then outer backslashes, never below one character.
QString trimKeyPath(const QString &path)
{
    QString s = platform::AllTrim(path);
    while (s.size() >= 2 && s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    while (s.size() >= 2 && s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return s;
}
}  // namespace

Symbol _Class_Registry::className() const
{
    static const Symbol name("_Class_Registry");
    return name;
}

void _Class_Registry::Init()
{
    workingSubKey_.clear();
    keyClass_.clear();
    lastError_ = 0;
    hKey_ = reg::HKEY_LOCAL_MACHINE;
}

QString _Class_Registry::Working_SubKey(const QString &path)
{
    workingSubKey_ = trimKeyPath(path);
    return workingSubKey_;
}

HKEY _Class_Registry::hKey(HKEY root)
{
    switch (root) {
    case reg::HKEY_CLASSES_ROOT:
    case reg::HKEY_CURRENT_USER:
    case reg::HKEY_LOCAL_MACHINE:
    case reg::HKEY_USERS:
    case reg::HKEY_CURRENT_CONFIG:
    case reg::HKEY_DYN_DATA:
        hKey_ = root;
        break;
    default:
        hKey_ = reg::HKEY_LOCAL_MACHINE;
    }
    return hKey_;
}

QString _Class_Registry::Build_Full_SubKey(const QString &subKey) const
{
    QString s = trimKeyPath(subKey);
    if (s == QLatin1String("\\"))
        s.clear();
    const QString working = Working_SubKey();
    if (s.isEmpty())
        return working;
    return working.isEmpty() ? s : working + QLatin1Char('\\') + s;
}

QString _Class_Registry::GetString(const QString &subKey, const QString &valueName)
{
    HKEY key = 0;
    LONG rc = reg::RegOpenKeyEx(hKey(), Build_Full_SubKey(subKey), 0, reg::KEY_QUERY_VALUE, &key);
    QString text;
    if (rc == reg::ERROR_SUCCESS) {
        unsigned char buffer[kReadBufferBytes];
        reg::DWORD size = sizeof buffer;
        reg::DWORD type = reg::REG_NONE;
        rc = reg::RegQueryValueEx(key, valueName, &type, buffer, &size);
        reg::RegCloseKey(key);
        if (rc == reg::ERROR_SUCCESS && type == reg::REG_SZ)
            text = platform::RTrim(reg::dataString(buffer, size));
    }
    LastError(rc);
    return text;
}

std::int32_t _Class_Registry::GetInt(const QString &subKey, const QString &valueName)
{
    HKEY key = 0;
    LONG rc = reg::RegOpenKeyEx(hKey(), Build_Full_SubKey(subKey), 0, reg::KEY_QUERY_VALUE, &key);
    std::int32_t value = 0;
    if (rc == reg::ERROR_SUCCESS) {
        unsigned char buffer[4] = {};
        reg::DWORD size = sizeof buffer;
        reg::DWORD type = reg::REG_NONE;
        rc = reg::RegQueryValueEx(key, valueName, &type, buffer, &size);
        reg::RegCloseKey(key);
        if (rc == reg::ERROR_SUCCESS && type == reg::REG_DWORD)
            value = std::int32_t(std::uint32_t(buffer[0]) | std::uint32_t(buffer[1]) << 8 |
                                 std::uint32_t(buffer[2]) << 16 | std::uint32_t(buffer[3]) << 24);
    }
    LastError(rc);
    return value;
}

namespace {
// Creates or opens the path for writing, as every writing operation does.
LONG createForWrite(HKEY root, const QString &path, HKEY *key)
{
    return reg::RegCreateKeyEx(root, path, 0, QString(), reg::REG_OPTION_NON_VOLATILE,
                               reg::KEY_SET_VALUE | reg::KEY_CREATE_SUB_KEY, key);
}

LONG writeValue(HKEY root, const QString &path, const QString &name, reg::DWORD type, const QByteArray &data)
{
    HKEY key = 0;
    LONG rc = createForWrite(root, path, &key);
    if (rc == reg::ERROR_SUCCESS) {
        rc = reg::RegSetValueEx(key, name, 0, type, reinterpret_cast<const unsigned char *>(data.constData()),
                                reg::DWORD(data.size()));
        reg::RegCloseKey(key);
    }
    return rc;
}
}  // namespace

std::int32_t _Class_Registry::CreateKey(const QString &subKey)
{
    HKEY key = 0;
    const LONG rc = createForWrite(hKey(), Build_Full_SubKey(subKey), &key);
    if (rc == reg::ERROR_SUCCESS)
        reg::RegCloseKey(key);
    return LastError(rc);
}

std::int32_t _Class_Registry::CreateSubKey(const QString &subKey)
{
    return CreateKey(subKey);
}

std::int32_t _Class_Registry::WriteString(const QString &subKey, const QString &valueName, const QString &value)
{
    const std::optional<QByteArray> data = reg::stringData(value.left(kMaxWriteChars));
    if (!data)
        return LastError(reg::ERROR_INVALID_PARAMETER);  // the ANSI registry cannot hold it
    return LastError(writeValue(hKey(), Build_Full_SubKey(subKey), valueName, reg::REG_SZ, *data));
}

std::int32_t _Class_Registry::WriteInt(const QString &subKey, const QString &valueName, std::int32_t value)
{
    return LastError(
        writeValue(hKey(), Build_Full_SubKey(subKey), valueName, reg::REG_DWORD, reg::dwordData(reg::DWORD(value))));
}

QStringList _Class_Registry::Get_SubKey_ValueNames(const QString &subKey)
{
    QStringList names;
    HKEY key = 0;
    LONG rc = reg::RegOpenKeyEx(hKey(), Build_Full_SubKey(subKey), 0, reg::KEY_ENUMERATE_SUB_KEYS, &key);
    if (rc == reg::ERROR_SUCCESS) {
        for (reg::DWORD index = 0;; ++index) {
            QString name;
            reg::DWORD size = kReadBufferBytes;
            rc = reg::RegEnumKeyEx(key, index, &name, &size);
            if (rc == reg::ERROR_SUCCESS)
                names << name;
            else if (rc != reg::ERROR_MORE_DATA)
                break;
        }
        if (rc == reg::ERROR_NO_MORE_ITEMS)
            rc = reg::ERROR_SUCCESS;
        reg::RegCloseKey(key);
    }
    LastError(rc);
    return names;
}

std::int32_t _Class_Registry::DeleteValue(const QString &subKey, const QString &valueName)
{
    HKEY key = 0;
    LONG rc = reg::RegOpenKeyEx(hKey(), Build_Full_SubKey(subKey), 0, reg::KEY_SET_VALUE | reg::KEY_CREATE_SUB_KEY,
                                &key);
    if (rc == reg::ERROR_SUCCESS) {
        rc = reg::RegDeleteValue(key, valueName);
        reg::RegCloseKey(key);
    }
    return LastError(rc);
}

std::int32_t _Class_Registry::DeleteValueName(const QString &subKey, const QString &valueName)
{
    return DeleteValue(subKey, valueName);
}

std::int32_t _Class_Registry::DeleteSubKey(const QString &subKey)
{
    return LastError(reg::RegDeleteKey(hKey(), Build_Full_SubKey(subKey)));
}

std::int32_t _Class_Registry::Flush()
{
    return LastError(reg::RegFlushKey(hKey()));
}

void FixedRootRegistry::Init()
{
    _Class_Registry::Init();
    setRoot(root_);
}

Symbol Class_HKLM::className() const
{
    static const Symbol name("Class_HKLM");
    return name;
}

Symbol Class_HKCU::className() const
{
    static const Symbol name("Class_HKCU");
    return name;
}

Symbol Class_HKCR::className() const
{
    static const Symbol name("Class_HKCR");
    return name;
}

namespace {
// A registry object on the root the symbol names, chosen through hKey assign.
std::shared_ptr<_Class_Registry> registryFor(const Value &root)
{
    auto r = std::make_shared<_Class_Registry>();
    HKEY wanted = reg::HKEY_LOCAL_MACHINE;
    if (root.isSymbol() && root.toSymbol() == Symbol("CU"))
        wanted = reg::HKEY_CURRENT_USER;
    else if (root.isSymbol() && root.toSymbol() == Symbol("CR"))
        wanted = reg::HKEY_CLASSES_ROOT;
    r->hKey(wanted);
    return r;
}
}  // namespace

QString RegistryReadString(const Value &root, const QString &keyPath, const QString &valueName)
{
    return registryFor(root)->GetString(keyPath, valueName);
}

std::int32_t RegistryReadInt(const Value &root, const QString &keyPath, const QString &valueName)
{
    return registryFor(root)->GetInt(keyPath, valueName);
}

bool RegistryWrite(const Value &root, const QString &keyPath, const QString &valueName, const Value &value)
{
    if (value.isString())
        return registryFor(root)->WriteString(keyPath, valueName, value.toString()) == reg::ERROR_SUCCESS;
    if (value.isInteger()) {
        // A 32-bit value, read as signed or unsigned; wider numbers would be cut.
        const std::int64_t n = value.toInteger();
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::uint32_t>::max())
            return false;
        return registryFor(root)->WriteInt(keyPath, valueName, std::int32_t(std::uint32_t(n))) == reg::ERROR_SUCCESS;
    }
    return false;
}

bool RegistryCUWrite(const QString &keyPath, const QString &valueName, const QString &value)
{
    return RegistryWrite(Value(Symbol("CU")), keyPath, valueName, value);
}

bool RegistryCRWrite(const QString &keyPath, const QString &valueName, const QString &value)
{
    return RegistryWrite(Value(Symbol("CR")), keyPath, valueName, value);
}

Value RegistryCURead(const QString &keyPath, const QString &valueName, const Value &, const Value &type)
{
    if (type.isSymbol() && type.toSymbol() == Symbol("STRING"))
        return RegistryReadString(Value(Symbol("CU")), keyPath, valueName);
    if (type.isSymbol() && type.toSymbol() == Symbol("INT"))
        return RegistryReadInt(Value(Symbol("CU")), keyPath, valueName);
    return {};
}

}  // namespace vexaclas
