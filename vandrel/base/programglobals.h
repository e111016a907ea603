#pragma once
// The program globals: folders, the INI object on "Plandora.INI", the program
// log, the counter table, the edit brushes and font. INITGLOBALS sets them up
// once during start-up from the program directory (programcontext.h),
// DESTROYGLOBALS releases them at exit, LOGGING writes one line to the log
// when logging is on.

#include "platform/core/value.h"
#include "vandrel/base/programcontext.h"

#include <QString>
#include <functional>
#include <memory>

namespace outside::vexastd {
class IniFileSpec;
class LogFile;
}  // namespace outside::vexastd
namespace outside::vexaserv {
class dbAutoInc;
}

namespace vandrel {

// The per-user registry root of the program under HKEY_CURRENT_USER.
inline constexpr char kRegistryRoot[] = "SOFTWARE\\Norvane\\Vandrel2000";

struct ProgramGlobals {
    QString programDirectory;  // the "ZOD" folder, ending with "/"
    QString sysFolder, prgFolder, gfkFolder, dgmFolder;
    QString windowsFolder, windowsSystemFolder;  // no Windows folder here: both empty
    QString startDrive;      // no drives here: empty
    QString startDirectory;  // the current directory at set-up, ending with "/"
    QString computerName;
    std::shared_ptr<outside::vexastd::IniFileSpec> ini;
    std::shared_ptr<outside::vexastd::LogFile> log;
    std::shared_ptr<outside::vexaserv::dbAutoInc> counter;
    platform::Value standardErrorHandler;
    platform::Value programErrorHandler;
    long hostDrawingWindow = 0;
};

// The globals of this run (empty before INITGLOBALS and after DESTROYGLOBALS).
ProgramGlobals &programGlobals();

void INITGLOBALS();
void DESTROYGLOBALS();
// Writes computer name + tab + message as one log line; false when logging is off.
bool LOGGING(const QString &message);

}  // namespace vandrel
