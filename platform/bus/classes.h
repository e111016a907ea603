#pragma once
// Automation class registrations under HKEY_CLASSES_ROOT of the registry store:
//   <ProgID>\CLSID              default value: the class id
//   <ProgID>\CurVer             default value: the versioned ProgID
//   CLSID\{class id}\LocalServer32   default value: the server command
// and the server command itself: the program path, possibly followed by
// switches ("/opt/vandrel/bin/vandrel /Automation").

#include "classid.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform::bus {

// The default value of a key under HKEY_CLASSES_ROOT, trailing blanks removed;
// empty when the key or value is missing or not a string.
QString classesRootDefault(const QString &keyPath);

// Creates a key under HKEY_CLASSES_ROOT (with the keys along its path) and,
// when a value is given, sets its default value; false when a step failed.
bool setClassesRootDefault(const QString &keyPath, const std::optional<QString> &value);
// Deletes a key that has no sub-keys; false when it failed.
bool deleteClassesRootKey(const QString &keyPath);

// Registers progId as served by command: <ProgID> (default: itself),
// <ProgID>\CLSID, CLSID\{id} (default: the ProgID) and its LocalServer32.
bool registerLocalServer(const QString &progId, const ClassId &clsid, const QString &command);
// Removes those keys of progId and of the class id it names; true when the
// ProgID is not registered afterwards (also when it was not before).
bool unregisterLocalServer(const QString &progId);

// The class id of a ProgID (its CLSID key, else that of its CurVer); the null
// id when the ProgID is not registered or not a plain name.
ClassId clsidFromProgId(const QString &progId);
// The server command registered for a class id; empty when none.
QString localServerCommand(const ClassId &clsid);

struct ServerCommand {
    QString program;
    QStringList arguments;
};
// Splits a server command without a shell. Words are separated by blanks; a
// part in double quotes belongs to its word, and inside it two double quotes
// stand for one. A program path in double quotes is the first word. An
// unquoted path may hold blanks: the program is the longest run of words from
// the start that names an existing file (so "/opt/my app/vandrel /Automation"
// works, and a shorter prefix never wins); when none does, the first word. The
// remaining words are the arguments.
ServerCommand parseServerCommand(const QString &command,
                                 const std::function<bool(const QString &)> &isFile = {});
// One word of a server command as parseServerCommand() gives it back: as it
// is when it is not empty and holds no blank and no double quote, else in
// double quotes with each double quote inside doubled.
QString quoteCommandWord(const QString &word);
// Whether a path names an existing regular file (names found without case).
bool isExistingFile(const QString &path);

}  // namespace platform::bus
