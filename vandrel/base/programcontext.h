#pragma once
// The program directory of this run. The program's seams, the hooks between
// the subsystems, are in services.h.

#include <QString>

namespace vandrel {

// The "ZOD" folder of this run, ending with "/". The start routine sets it
// before anything else runs (also before INITGLOBALS: the start-up checks
// and the table engine need it).
void setProgramDirectory(const QString &directory);
QString programDirectory();

// The two lines of REORG.TXT that the reorganisation and the catalogue update
// leave for the next start's check, each with its CR LF.
inline constexpr char kReorgIndexLines[] = "ZOD\\*.NTX\r\nZOD\\*.CDX\r\n";

}  // namespace vandrel
