#include "vandrel/base/programglobals.h"

#include "outside/vexanet/computername.h"
#include "outside/vexaserv/autoinc.h"
#include "outside/vexastd/inifilespec.h"
#include "outside/vexastd/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/gui/brush.h"
#include "platform/gui/font.h"
#include "platform/xbase/table.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/desktopopener.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/base/services.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"
#include "vexaclas/fontpersist.h"

#include <QDir>

#include <algorithm>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

// The edit backgrounds: focused edits light yellow, the others white.
const QColor kFocusColour(255, 255, 192);
const QColor kNoFocusColour(255, 255, 255);

void openCounterTable(ProgramGlobals &g)
{
    auto counter = std::make_shared<outside::vexaserv::dbAutoInc>();
    // dbAutoInc builds the order "AUTOINC" on UPPER(SEARCHKEY) when its file is missing.
    if (!counter->Init(g.programDirectory + QLatin1String("AUTOINC.DBF"), true, false, QStringLiteral("DBFNTX")))
        return;  // not reported here; callers that draw numbers get 0
    // Project numbers start past 1000, and past every number the register
    // already holds.
    // Added only where the table says it has no such row: a second row of
    // the key would hand out its numbers again.
    const outside::vexaserv::CheckedLook row =
        outside::vexaserv::lookFor(*counter, [&] { return counter->Seek(Value(QStringLiteral("P_NR"))); });
    if (row.unreadable.isEmpty() && !row.found) {
        const std::optional<long> inUse = tolvadb::highestCounterNumber(QStringLiteral("P_NR"), g.programDirectory);
        if (inUse && counter->AppendDeferred()) {
            counter->FieldPut(Symbol("SEARCHKEY"), Value(QStringLiteral("P_NR")));
            counter->FieldPut(Symbol("COUNTER"), Value(qint64(std::max(1000L, *inUse))));
            counter->Commit();
        }
    }
    g.counter = counter;
    vexaclas::SetGlobal(Symbol("DBZAEHLER"), Value(std::static_pointer_cast<platform::Object>(counter)));
}

void setEditFont(ProgramGlobals &g)
{
    const QString root = QString::fromLatin1(kRegistryRoot);
    const Value cu(Symbol("CU"));
    if (vexaclas::RegistryReadString(cu, root + QLatin1String("\\Extras\\Fonts"), QStringLiteral("EditFont")).isEmpty())
        return;
    const int kind = vexaclas::RegistryReadInt(cu, root + QLatin1String("\\Extras"), QStringLiteral("Allgemein-EditFont"));
    std::shared_ptr<platform::gui::Font> font;
    if (kind == 2) {
        platform::gui::LogFont lf;
        lf.faceName = QStringLiteral("Courier");
        lf.width = 10;
        lf.height = 10;
        font = std::make_shared<platform::gui::Font>(lf);
    } else if (kind == 3 && g.ini) {
        font = std::make_shared<platform::gui::Font>();
        vexaclas::GetIni(*font, g.ini.get(), QStringLiteral("Fonts"), QStringLiteral("EditFont"));
    }
    if (font)
        vexaclas::SetGlobal(Symbol("EDITFONT"), Value(std::static_pointer_cast<platform::Object>(font)));
}

}  // namespace

ProgramGlobals &programGlobals()
{
    static ProgramGlobals globals;
    return globals;
}

void INITGLOBALS()
{
    using vexaclas::SetGlobal;
    ProgramGlobals &g = programGlobals();
    // 1. Folders.
    g.programDirectory = programDirectory();
    g.sysFolder = derivedFolder(g.programDirectory, QStringLiteral("SYS"));
    g.prgFolder = derivedFolder(g.programDirectory, QStringLiteral("PRG"));
    g.gfkFolder = derivedFolder(g.programDirectory, QStringLiteral("GFK"));
    g.dgmFolder = derivedFolder(g.programDirectory, QStringLiteral("DGM"));
    SetGlobal(Symbol("CGFKPATH"), Value(g.gfkFolder));
    SetGlobal(Symbol("CDBKPATH"), Value(g.programDirectory));
    SetGlobal(Symbol("CDGMPATH"), Value(g.dgmFolder));
    // 2. INI object.
    g.ini = std::make_shared<outside::vexastd::IniFileSpec>(g.programDirectory + QLatin1String("Plandora.INI"));
    SetGlobal(Symbol("OINI"), Value(std::static_pointer_cast<platform::Object>(g.ini)));
    // 3., 4. Computer name and log.
    g.computerName = outside::vexanet::ComputerName();
    g.log.reset();
    if (g.ini->GetInt(QStringLiteral("System"), QStringLiteral("Logging")) == 1) {
        // The log lives beside the program-wide tables (the program never
        // changes its current directory).
        auto log = std::make_shared<outside::vexastd::LogFile>(g.programDirectory + g.computerName +
                                                               QLatin1String(".LOG"));
        if (log->isOpen())
            g.log = log;
    }
    // 5.-7. Host window, system folders (there is no Windows folder), start folder.
    g.hostDrawingWindow = 0;
    g.windowsFolder.clear();
    g.windowsSystemFolder.clear();
    g.startDrive.clear();
    g.startDirectory = platform::folderValue(QDir::currentPath());
    // 8. Counter table.
    openCounterTable(g);
    // 9. Error handlers: errors are results here; the handler value only
    // records that the program's own is prepared.
    g.standardErrorHandler = Value::block([](const std::vector<Value> &) { return Value(); },
                                          QStringLiteral("{|e| standard}"));
    SetGlobal(Symbol("BSTDERROR"), g.standardErrorHandler);
    g.programErrorHandler = Value::block([](const std::vector<Value> &) { return Value(); },
                                         QStringLiteral("{|e| OLEERROR(e)}"));
    // 10. CAD host.
    if (services().hostStarter)
        services().hostStarter();
    else
        LOGGING(QStringLiteral("AutoCAD Map wird nicht gestartet: keine Verbindung zum CAD-Programm eingerichtet."));
    // 11. Edit brushes.
    SetGlobal(Symbol("GOBRUSHFOCUS"),
              Value(std::static_pointer_cast<platform::Object>(std::make_shared<platform::gui::Brush>(kFocusColour))));
    SetGlobal(Symbol("GOBRUSHNOTFOCUS"), Value(std::static_pointer_cast<platform::Object>(
                                             std::make_shared<platform::gui::Brush>(kNoFocusColour))));
    SetGlobal(Symbol("GLEDITSELECTALL"), Value(true));
    // 12. Edit font.
    setEditFont(g);
}

void DESTROYGLOBALS()
{
    ProgramGlobals &g = programGlobals();
    g.programDirectory.clear();
    g.ini.reset();
    if (g.counter) {
        g.counter->Close();
        g.counter.reset();
    }
    g.hostDrawingWindow = 0;
    if (g.log) {
        logOpenerOutput();
        LOGGING(QStringLiteral("Ende..."));
        g.log->Close();
        g.log.reset();
    }
    vexaclas::AxitGlobal();
}

bool LOGGING(const QString &message)
{
    const ProgramGlobals &g = programGlobals();
    if (!g.log)
        return false;
    // The log is in cp1252 and refuses a line it cannot hold whole; a path or
    // name with another character is logged with '?' in its place instead.
    QString line = g.computerName + QLatin1Char('\t') + message;
    for (QChar &c : line)
        if (!platform::isCp1252(c))
            c = u'?';
    return g.log->WriteDateTime(line);
}

}  // namespace vandrel
