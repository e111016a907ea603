#pragma once
// The catalogue and auxiliary table servers of the program.

#include <QString>
#include <optional>
#include <functional>

namespace tolvadb {

// Name of the library, for diagnostics.
const char *libraryName();

// A file of the program directory, found without regard to case (the name as
// given when there is none yet). Every server tests, creates and opens its
// files through this one path, so a test can never miss a table that a later
// create would overwrite.
QString programFile(const QString &name);

// The next number of the counter table under key: the program's counter
// table (the named global DBZAEHLER), or, before the program globals exist,
// AUTOINC.DBF opened for the call; 0 when no number could be drawn. Every
// draw is past highestCounterNumber too, so a counter behind its table (or
// missing) continues past the numbers in use.
long newCounterNumber(const QString &key);

// The highest number in use under a counter key: the largest value of the
// field its table numbers (P_NR: P_NR of PROJEKTE.DBF, BIL_NR: BIL_NR of
// FlBil.DBF, LG: LG_NR of LayGp.DBF, OBJPROF: NR of ObjProf.DBF; deleted rows
// count too) in folder, the program directory when empty. Read through the
// table's number order where it has one (PROJ_NR.NTX, the tags BIL_NR and
// NR), else from every record. 0 for a missing or empty table and for a key
// that numbers no table; nothing when the table cannot be read.
std::optional<long> highestCounterNumber(const QString &key, const QString &folder = {});

// Where the servers write their log lines: the program's log once the
// program hands it over, nowhere before.
void setLogSink(std::function<void(const QString &line)> sink);
void writeLog(const QString &line);

// A warning box about the file at path, shown once per path and process:
// every reader of a damaged table would otherwise repeat it.
void warnOnceAbout(const QString &path, const QString &caption, const QString &text);
// Whether a table file is one the program itself keeps and no peer may
// replace: the program-wide tables of the program directory (those of the
// default installation, the data dictionary, the registers), every table the
// dictionary lists, every profile catalogue of OBJPROF and the _New tables of
// their upgrades. Compared by real path (case ignored, links resolved), so no
// other spelling or link reaches them. When the dictionary or OBJPROF cannot
// be read, every existing table of the program directory counts as kept.
bool isProgramTable(const QString &path);

}  // namespace tolvadb

#include "outside/vexaserv/servers.h"

#include <vector>

class QObject;

namespace tolvadb {

// One tag of a bag: name and key text.
struct OrderDef {
    QString tag;
    QString key;
};

// Creates the orders in bag on the server's open table, in the given order;
// answers whether the first one was built (a later failure is not reported).
bool createOrders(outside::vexaserv::dbGeneralDBServer &server, const QString &bag,
                  const std::vector<OrderDef> &orders);

// Builds the orders in bag through a temporary server of its own on table,
// so that the caller's own open finds the finished bag.
bool createOrdersApart(const QString &table, const QString &driver, const QString &bag,
                       const std::vector<OrderDef> &orders);

// The box about a table or index file at path that a server could not open:
// caption "SYSTEMFEHLER", "Ich konnte die Datei NAME nicht öffnen!" and the
// server's reason as its last line. A window whose table it is shows it at
// each open that fails, as another program's hold passes and the next open
// may succeed.
QString openFailureText(const QString &path, const QString &reason);
void reportOpenFailure(const outside::vexaserv::dbGeneralDBServer &server, const QString &path,
                       QObject *owner = nullptr);

}  // namespace tolvadb
