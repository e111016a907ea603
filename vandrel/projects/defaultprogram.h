#pragma once
// The desktop's default program for a file type, as the XDG MIME-apps lists
// name it: mimeapps.list in the XDG config folders, then in the data
// folders' "applications", then mimeinfo.cache there. The program comes as
// the desktop entry's Exec line, split by the entry's quoting rules, with
// its field codes (%f, %U, ...) removed: a command that starts the program
// without a document.

#include <QString>
#include <QStringList>

namespace vandrel {

// The MIME type of a file: by content and name for an existing file, by
// name alone for a name not yet made.
QString mimeTypeOfFile(const QString &path);

// The command (program, then arguments) of the default program for the
// type or, failing that, for the types it derives from; empty without one.
// A program that runs in a terminal comes inside "x-terminal-emulator -e";
// without that terminal it counts as none.
QStringList defaultProgramFor(const QString &mimeType);

// Splits a desktop entry's Exec value into words and drops the field codes
// ("%%" stays a "%"); empty for an unbalanced quote.
QStringList execWords(const QString &exec);

}  // namespace vandrel
