#pragma once
// The start-up checks that run under the splash before the program globals
// exist (the deferred erase list REORG.TXT, the balance schemas' indexes, the
// memory check), and the reorganisation that erases every index file. What
// they open through the table servers is in services.h, the lines of
// REORG.TXT in programcontext.h.

#include "vandrel/base/programcontext.h"

#include <QString>
#include <QStringList>

namespace vandrel {

// The folder REORG.TXT patterns are relative to: the one that holds the
// program directory "ZOD" (case-sensitive; a directory of another name gives
// itself).
QString installationFolder(const QString &programDirectory);

// The patterns of a REORG.TXT text: lines split at CR LF, leading blanks
// removed, empty lines and ";" comments left out.
QStringList reorgPatterns(const QString &text);

// Executes and erases REORG.TXT of the program directory, then opens and
// closes the current profile's catalogue (which rebuilds its indexes).
void CHKREORG();
// Opens and closes the balance schema servers (rebuilding missing bags), then
// MEMCHECK.
void CHKFLBILINDEX();
// The memory check; there is no heap verifier to ask, so it always holds.
bool MEMCHECK();

}  // namespace vandrel
