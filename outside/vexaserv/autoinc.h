#pragma once
// The counter table AUTOINC.DBF: one row per key (SEARCHKEY, COUNTER) with
// the order "UPPER(SEARCHKEY)". NewID hands out numbers under the file lock,
// so two servers (in one process or several) never get the same number.

#include "outside/vexaserv/servers.h"

#include <functional>
#include <optional>

namespace outside::vexaserv {

class dbAutoInc : public MyServer {
public:
    Symbol className() const override { return Symbol("dbAutoInc"); }

    // Opens the counter table (bare name "AUTOINC" unless given), creating it
    // and its order when they are missing.
    bool Init(const QString &file = QStringLiteral("AUTOINC"), std::optional<bool> shared = {},
              bool readOnly = false, const QString &driver = {}) override;

    // The highest number already in use under a key (in the table the key
    // numbers), or nothing when that cannot be read.
    using HighestInUse = std::function<std::optional<long>()>;

    // The next number under key (matched without regard to case): past both
    // the counter and the highest number in use, which is asked under the
    // lock at every draw (0 when nothing is given), so a counter behind its
    // table catches up. A key not in the table yet starts there. 0 when no
    // number could be drawn, also when the numbers in use cannot be read.
    long NewID(const QString &key, const HighestInUse &highestInUse = {});

    static FieldList fieldList();
};

}  // namespace outside::vexaserv
