#pragma once
// A class id: the GUID under which an automation class is registered and
// served. Its registry text form is the GUID in upper case with braces.

#include <QString>
#include <QUuid>

namespace platform::bus {

class ClassId {
public:
    ClassId() = default;  // the null id
    explicit ClassId(const QUuid &uuid) : uuid_(uuid) {}
    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, any
    // case, blanks around ignored); the null id when the text is no GUID.
    static ClassId fromString(const QString &text);

    bool isNull() const { return uuid_.isNull(); }
    const QUuid &uuid() const { return uuid_; }
    // "{6B1E2F40-7C3A-4D8E-9A51-3F2C8D0E4B17}"
    QString toString() const;
    // The 32 hex digits, upper case, without separators.
    QString hex() const;
    // Where the class is served (see names.h); empty for the null id.
    QString busName() const;
    QString objectPath() const;

    friend bool operator==(const ClassId &a, const ClassId &b) { return a.uuid_ == b.uuid_; }
    friend bool operator!=(const ClassId &a, const ClassId &b) { return !(a == b); }

private:
    QUuid uuid_;
};

}  // namespace platform::bus
