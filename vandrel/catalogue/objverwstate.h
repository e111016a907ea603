#pragma once
// The catalogue window's state as its pages see it: what the window derives
// from the current entry on every record change (kind, representation code
// flags, line type, neutral layer sets, symbol), the versions flag CFASSUNG,
// and BUSY. The window holds one; pages read and set it through their owner,
// so a page can be tested with a state of its own.

#include "platform/core/value.h"

#include <QString>
#include <utility>

namespace platform::data {
class DataServer;
}

namespace vandrel {

// Kinds of a trimmed key number (see keyLevel in keytree.h).
bool isGroupKey(const QString &key);

class ObjVerwState {
public:
    // NTOPO: 1 area, 2 line, 3 point, 0 no kind yet, 99 nothing to edit.
    static constexpr int kNoEntry = 99;

    // Derives everything but CFASSUNG and BUSY from the server's current record.
    void derive(const platform::data::DataServer &server);

    // Sets the eight code flags of one version so that only the flag of the
    // code is TRUE (none for FL or a code that is no area code).
    void setCodeFlags(bool blackAndWhite, const QString &code);

    int NTOPO = 0;
    // Representation code flags: black-and-white (LSW) and colour (LFARB) half.
    bool LSWSCHRAFF = false, LFARBSCHRAFF = false;
    bool LSWRS = false, LFARBRS = false;
    bool LSWPO = false, LFARBPO = false;
    bool LSWBS = false, LFARBBS = false;
    bool LSWPS = false, LFARBPS = false;
    bool LSWUS = false, LFARBUS = false;
    bool LSWKO = false, LFARBKO = false;
    bool LSWUM = false, LFARBUM = false;
    bool LSWNEUTRAL = false, LFARBNEUTRAL = false;
    int LINIENTYP = 0;
    bool LNOSYMBOL = false;
    bool BUSY = false;

    // Two letters telling which versions exist; set with "+S", "+F", "-S",
    // "-F" (an empty value first becomes "XY"; other commands change nothing).
    const QString &CFASSUNG() const { return fassung_; }
    void setCFASSUNG(const QString &command);
    bool LSWFASSUNG() const { return fassung_.contains(u'S'); }
    bool LFARBFASSUNG() const { return fassung_.contains(u'F'); }

private:
    QString fassung_;
};

}  // namespace vandrel
