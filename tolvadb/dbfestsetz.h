#pragma once
// The catalogue table server: every reader of a profile's catalogue opens
// one. Opening also repairs the catalogue: the standard profile's table is
// made from the template ZEMT.DBF when missing, the layout is brought up to
// the data dictionary entry "ZEMT", line weights of new fields are filled, a
// missing bag is rebuilt and duplicate keys are then removed.

#include "outside/vexaserv/servers.h"

#include <functional>

namespace tolvadb {

using outside::vexaserv::MyServer;
using platform::Symbol;

class dbFestsetz : public MyServer {
public:
    Symbol className() const override { return Symbol("dbFestsetz"); }

    // cFile: the table's base name, default the current profile's.
    bool Init(const QString &cFile = {}, bool lShared = true, bool lReadOnly = false);
    // Reuses a blank (deleted) record when the first in key order is one.
    bool Append() override;
    // Blanks the record, then deletes it.
    bool Delete() override;
    // Line weights of the three layer sets from their colour numbers.
    dbFestsetz &SetDefaults();
    // The same; true when every weight was written.
    bool fillLineWeights();
    // Deletes every record whose key equals the one before it in key order
    // and packs the table when it can have it exclusively.
    void ChkForDoubles(const QString &cFile);
    // Builds the orders when the bag is missing; true when "CODE_NR" was
    // built just now.
    bool CheckIndex(const QString &cFile);
    // Makes ZEMTSTD.DBF (under the name ZEMTSTD~ until it is whole) and its
    // profile row when the table is missing; adds the row when the table is
    // there without it.
    void ChkStdDBF();

    // Where the standard-catalogue check shows its progress texts (the
    // status bar of the program); without one they are not shown.
    using StatusReport = std::function<void(const QString &text)>;
    static void setStatusReport(StatusReport report);

    // Line weight of colour numbers 1 to 9 (0 for others).
    static int lineWeight(int colour);
};

}  // namespace tolvadb
