#pragma once
// The balance tables of a drawing: one table per drawing and kind ("FL"
// areas, "LI" lengths, "ME" counts) in the project's attribute-data folder,
// named kind + "_" + drawing + ".DBF", with a compound index of the orders
// CODE_NR and OBJ_ID. CREATEOBJEKTDB creates (and so empties) one; FLSERVER
// opens one, keeping an order that holds exactly what the rows give and
// building any other afresh from them.
//
// The writers (the project window's automation members and its DDE server)
// make a table anew for their clients through makeBalanceTable, and share
// the checks of what clients send and the writing of one object's row.

#include "outside/vexaserv/servers.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace platform::xbase {
class TableFiles;
}

namespace tolvadb {

inline constexpr int kBalanceMaxDecimals = 10;
inline constexpr int kBalanceObjIdWidth = 10;

// The kinds of balance table, each named by the prefix of its files: "FL"
// areas, "LI" lines (their lengths), "ME" quantities (counts of objects).
enum class BalanceKind { Areas, Lines, Quantities };
inline constexpr std::array<BalanceKind, 3> kBalanceKinds{BalanceKind::Areas, BalanceKind::Lines,
                                                          BalanceKind::Quantities};
// "FL", "LI" or "ME".
QString balanceKindCode(BalanceKind kind);
// The kind a client's text names (trimmed, any case); nullopt for any other.
std::optional<BalanceKind> balanceKindOf(const QString &kind);

// The whole-number value of a decimals text ("" gives 0).
int balanceDecimals(const QString &decimals);

// Why a client's value cannot name a balance table file; nullopt when it can.
// Refused: a drawing name empty after trimming, holding "/", "\" or a
// control character, or one no file name can take (a lone surrogate); a kind other than FL, LI or ME (any case); decimals
// below 0 or above kBalanceMaxDecimals; an empty folder.
std::optional<QString> balanceNameFault(const QString &name);
std::optional<QString> balanceKindFault(const QString &kind);
std::optional<QString> balanceDecimalsFault(const QString &decimals);
std::optional<QString> balanceFolderFault(const QString &folder);

// Creates the table folder + upper-cased kind + "_" + name (both trimmed)
// + ".DBF" (the name kept whole, dots and all) with FLAECHE as N 10+d.d, erasing an existing one. The old index file goes
// with it: its orders describe rows that no longer exist. A failure shows
// the box "Fehler beim Erzeugen der Sachdatenbank!" and answers false.
// status: where the progress text is shown (the status bar of the window
// that asks).
bool CREATEOBJEKTDB(const QString &name, const QString &decimals, const QString &kind, const QString &folder,
                    const std::function<void(const QString &text)> &status = {});

// The balance tables' file names, the one rule for every reader and writer.
// Composed: folderValue(folder) + kind + "_" + drawing + ".DBF", the drawing
// kept whole (dots and all) and a "/" added to a folder that lacks one (a
// final "\" is part of the folder's name here). Taken apart: the file name
// begins after the last "/" or "\" (a Windows peer's path), and its kind
// prefix and ".DBF" ending are read without regard to case.

// The table of kind ("FL", "LI" or "ME", any case) of a drawing; empty when
// the folder or the drawing cannot name one (balanceFolderFault,
// balanceNameFault).
QString balanceTablePath(const QString &folder, const QString &drawing, const QString &kind);
inline QString balanceTablePath(const QString &folder, const QString &drawing, BalanceKind kind)
{
    return balanceTablePath(folder, drawing, balanceKindCode(kind));
}
// The table that CREATEOBJEKTDB makes of these arguments: name and kind
// trimmed.
QString balanceCreatedTablePath(const QString &name, const QString &kind, const QString &folder);
// The table of kind beside a balance table: only the prefix that begins the
// file name changes, so folders and drawings named "FL_..." stay. Empty when
// the file name begins with no kind prefix: such a file has no siblings.
QString balanceSiblingPath(const QString &path, const QString &kind);
inline QString balanceSiblingPath(const QString &path, BalanceKind kind)
{
    return balanceSiblingPath(path, balanceKindCode(kind));
}
// The path without the kind prefix of its file name and without ".DBF":
// folder and drawing, as titles name a balance. A file name without a prefix
// loses only ".DBF".
QString balanceTableStem(const QString &path);
// The drawing a balance table belongs to: the file name of balanceTableStem.
QString balanceDrawing(const QString &path);
// The box text of a table that clients asked to open and that is missing:
// "Datei " + kind + "_" + drawing + " nicht gefunden!", the kind as passed.
QString balanceMissingText(const QString &drawing, const QString &kind);

// Why an open table cannot be read as a balance table, naming its file and
// the field at fault; nullopt when it can. Wanted: CODE_NR, BEZEICHN and
// OBJ_ID as text, FLAECHE numeric with at most kBalanceMaxDecimals decimals
// and no wider than the creator makes it (wider values overflow the sums),
// WERT1 to WERT3 and LFD_NUM numeric where present, and every record the
// file holds counted in its header (uncounted ones would be left out of the
// sums). Every reader checks this before it reads a row.
std::optional<QString> balanceLayoutFault(const outside::vexaserv::dbGeneralDBServer &table);

// Logs a balance table's fault and shows it in a warning box (modal).
void reportBalanceFault(const QString &fault, const QString &caption = QStringLiteral("Achtung"),
                        QObject *owner = nullptr);

// The text of a field the table lacks.
QString missingFieldText(const QString &file, const QString &field);

class FLSERVER : public outside::vexaserv::MyServer {
public:
    // path: the table's file as the rule above names it (balanceTablePath,
    // balanceCreatedTablePath), taken whole. Opens shared with "DBFCDX",
    // keeps or builds both orders and stands on the first row in CODE_NR
    // order. Used() tells whether it worked; when it did not, fault() says
    // why, naming the file (and field). A table or index file that is a link
    // out of its folder is not opened. An index bag that keeps a sound table
    // from opening is erased and built afresh; a table with a damaged layout
    // is closed again (balanceLayoutFault).
    explicit FLSERVER(const QString &path);
    // The table of files, under the names files resolved; files must not be
    // claimed (a bag that has to go is erased through it, claimed for that
    // moment).
    explicit FLSERVER(platform::xbase::TableFiles &files);
    platform::Symbol className() const override { return platform::Symbol("FLSERVER"); }
    const QString &fault() const { return fault_; }

private:
    // files: the owner of the table's files when the caller has one, else
    // nullptr (one is made if the bag has to go).
    void open(const QString &dbf, platform::xbase::TableFiles *files);
    bool openRebuildingBag(const QString &dbf, const QString &bag, platform::xbase::TableFiles *files);
    QString fault_;
};

// A client's request to make a drawing's balance table anew, its values as
// the client sent them.
struct BalanceTableRequest {
    QString name;      // the drawing
    QString decimals;  // of FLAECHE
    QString kind;      // "FL", "LI" or "ME", any case
    QString folder;    // the project's attribute-data folder
};

// What became of such a request.
struct MadeBalanceTable {
    enum class Outcome {
        Refused,     // a value was refused and nothing done; fault says why
        NotCreated,  // the table stays as it was; the failure's box has shown
        NotOpened,   // made anew, but it did not open; fault says why
        Opened,      // made anew and open in the caller's slot
    };
    Outcome outcome = Outcome::Refused;
    // The table as balanceCreatedTablePath names it (empty when refused).
    QString path;
    QString fault;
};

// Makes a drawing's balance table anew for a client and opens it, the way
// every client's request goes. The values are checked first (drawing, kind,
// decimals, folder: the first fault refuses the request). Then letGo runs
// (the caller closes what else of it has the table open) and slot is
// emptied: a table held open there would keep the table from being made
// anew. The table is created as CREATEOBJEKTDB creates it and opened into
// slot, its files resolved once for both. slot is not touched once the
// failure's box has shown: its owner may be gone when a box returns.
// status: as for CREATEOBJEKTDB.
MadeBalanceTable makeBalanceTable(const BalanceTableRequest &request, std::unique_ptr<FLSERVER> &slot,
                                  const std::function<void(const QString &text)> &status = {},
                                  const std::function<void()> &letGo = {});

// Seeks upperKey (trimmed) in the controlling order and stands on the first
// row whose field, trimmed and upper-cased, is the whole key: the seek alone
// also finds longer keys that begin with it. False, at end of file, when no
// row has it.
bool seekWholeKey(outside::vexaserv::MyServer &server, platform::Symbol field, const QString &upperKey);
// Moves on while the row's CODE_NR (the whole stored value) equals the
// current row's, stopping at the end of the table.
void nextCode(outside::vexaserv::MyServer &server);

// Stores one measured object: finds its row by OBJ_ID (as the field stores
// it, upper-cased) or appends one, puts the fields and switches back to the
// CODE_NR order. values: WERT1 to WERT3, or none to leave them. Every value
// is checked against its field first, so a value the field cannot take
// leaves the table untouched. Answers an error text, or nullopt.
struct BalanceRow {
    QString code;
    QString text;
    platform::Value area;
    QString objectId;
    std::optional<std::array<platform::Value, 3>> values;
};
std::optional<QString> writeBalanceRow(outside::vexaserv::MyServer &table, const BalanceRow &row);

}  // namespace tolvadb
