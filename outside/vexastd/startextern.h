#pragma once
// Starting outside programs and writing trace lines.

#include <QString>
#include <QStringList>

namespace outside::vexastd {

// Starts a program detached, in the given working folder (empty: the current
// one), with the arguments handed over one by one. No shell is involved, so
// blanks, quotes or ";" in an argument or a path cannot change what runs. A
// program path is found without regard to case; a bare name is searched in
// PATH. False when the program or the folder does not exist or the start
// failed.
bool StartExtern(const QString &program, const QString &workingFolder = {}, const QStringList &arguments = {},
                 qint64 *pid = nullptr);

// Writes one trace line as a debug message of the logging category
// "vandrel.trace", which is off by default; QT_LOGGING_RULES switches it on.
void debug(const QString &text);

}  // namespace outside::vexastd
