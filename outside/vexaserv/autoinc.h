#pragma once
// The counter table AUTOINC.DBF: one row per key (SEARCHKEY, COUNTER) with
// the order "UPPER(SEARCHKEY)". NewID hands out numbers under the file lock,
// so two servers (in one process or several) never get the same number.

#include "outside/vexaserv/servers.h"

namespace outside::vexaserv {

class dbAutoInc : public MyServer {
public:
    Symbol className() const override { return Symbol("dbAutoInc"); }

    // Opens the counter table (bare name "AUTOINC" unless given), creating it
    // and its order when they are missing.
    bool Init(const QString &file = QStringLiteral("AUTOINC"), std::optional<bool> shared = {},
              bool readOnly = false, const QString &driver = {}) override;

    // The next number under key (matched without regard to case; a new key
    // starts at 1); 0 when no number could be drawn.
    long NewID(const QString &key);

    static FieldList fieldList();
};

}  // namespace outside::vexaserv
