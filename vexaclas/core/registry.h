#pragma once
// Registry access for the whole system: a registry object holds a root key,
// an optional working sub-key put in front of every path, and the Win32 result
// of its last call. Every operation opens its key, does one job and closes it
// again; nothing raises or shows a message. Failures come back as Win32 codes
// and empty results (the empty string, 0, an empty list).

#include "platform/core/object.h"
#include "platform/core/value.h"
#include "platform/registry/registry.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vexaclas {

using platform::registry::HKEY;

class _Class_Registry : public platform::Object {
public:
    _Class_Registry() { _Class_Registry::Init(); }
    platform::Symbol className() const override;

    // Root HKEY_LOCAL_MACHINE, empty working sub-key and key class, LastError 0.
    virtual void Init();

    virtual QString Working_SubKey() const { return workingSubKey_; }
    // Stores the path without outer blanks and outer "\" (a lone "\" stays).
    virtual QString Working_SubKey(const QString &path);
    virtual HKEY hKey() const { return hKey_; }
    // Accepts the six predefined roots; anything else (HKEY_PERFORMANCE_DATA
    // included) gives HKEY_LOCAL_MACHINE. Returns the root now in force.
    virtual HKEY hKey(HKEY root);
    virtual std::int32_t LastError() const { return lastError_; }
    virtual std::int32_t LastError(std::int32_t code) { return lastError_ = code; }

    // The working sub-key and the trimmed sub-key joined by "\".
    virtual QString Build_Full_SubKey(const QString &subKey) const;
    // A REG_SZ value without trailing blanks (read into 2048 bytes); "" when
    // missing, of another type or too long (LastError then 234).
    virtual QString GetString(const QString &subKey, const QString &valueName);
    // A REG_DWORD value; 0 when missing or of another type.
    virtual std::int32_t GetInt(const QString &subKey, const QString &valueName);
    virtual std::int32_t CreateKey(const QString &subKey);
    virtual std::int32_t CreateSubKey(const QString &subKey);
    // Writes at most the first 2046 characters, creating missing keys. Text
    // outside cp1252 is refused with ERROR_INVALID_PARAMETER.
    virtual std::int32_t WriteString(const QString &subKey, const QString &valueName, const QString &value);
    virtual std::int32_t WriteInt(const QString &subKey, const QString &valueName, std::int32_t value);
    // The names of the sub-keys (not of the values), in the registry's order.
    virtual QStringList Get_SubKey_ValueNames(const QString &subKey);
    virtual std::int32_t DeleteValue(const QString &subKey, const QString &valueName);
    virtual std::int32_t DeleteValueName(const QString &subKey, const QString &valueName);
    // Deletes a key without sub-keys (5 when it has some).
    virtual std::int32_t DeleteSubKey(const QString &subKey);
    virtual std::int32_t Flush();

    static constexpr int kReadBufferBytes = 2048;
    static constexpr int kMaxWriteChars = 2046;

protected:
    void setRoot(HKEY root) { hKey_ = root; }

private:
    QString workingSubKey_;
    QString keyClass_;  // passed when keys are created; nothing sets it
    std::int32_t lastError_ = 0;
    HKEY hKey_ = platform::registry::HKEY_LOCAL_MACHINE;
};

// A registry object whose root cannot be changed: hKey assign keeps it.
class FixedRootRegistry : public _Class_Registry {
public:
    void Init() override;
    using _Class_Registry::hKey;
    HKEY hKey(HKEY) override { return hKey(); }

protected:
    explicit FixedRootRegistry(HKEY root) : root_(root) { setRoot(root); }

private:
    HKEY root_;
};

class Class_HKLM : public FixedRootRegistry {
public:
    Class_HKLM() : FixedRootRegistry(platform::registry::HKEY_LOCAL_MACHINE) {}
    platform::Symbol className() const override;
};

class Class_HKCU : public FixedRootRegistry {
public:
    Class_HKCU() : FixedRootRegistry(platform::registry::HKEY_CURRENT_USER) {}
    platform::Symbol className() const override;
};

class Class_HKCR : public FixedRootRegistry {
public:
    Class_HKCR() : FixedRootRegistry(platform::registry::HKEY_CLASSES_ROOT) {}
    platform::Symbol className() const override;
};

// One-call functions over a new registry object. The root symbol CU selects
// HKEY_CURRENT_USER, CR HKEY_CLASSES_ROOT, anything else HKEY_LOCAL_MACHINE.
QString RegistryReadString(const platform::Value &root, const QString &keyPath, const QString &valueName);
std::int32_t RegistryReadInt(const platform::Value &root, const QString &keyPath, const QString &valueName);
// Writes a string as REG_SZ and an integer (of 32 bits) as REG_DWORD; any
// other value is not written. True when the registry answered 0.
bool RegistryWrite(const platform::Value &root, const QString &keyPath, const QString &valueName,
                   const platform::Value &value);
bool RegistryCUWrite(const QString &keyPath, const QString &valueName, const QString &value);
bool RegistryCRWrite(const QString &keyPath, const QString &valueName, const QString &value);
// The string (type symbol STRING) or integer (INT) under HKEY_CURRENT_USER;
// nil for any other type symbol. The third argument is not used.
platform::Value RegistryCURead(const QString &keyPath, const QString &valueName, const platform::Value &unused,
                               const platform::Value &type);

}  // namespace vexaclas
