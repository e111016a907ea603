/*
 * Derives the catalogue window's state from the data server's current record and keeps the
 * two-letter versions value. derive reads CODE_NR, FLAECHE, MODE and the neutral and symbol
 * fields. It hands each two-letter half of MODE to setCodeFlags, which reaches the black-and-white
 * or colour flag of each area code through member pointers. setCFASSUNG swaps single letters in
 * fassung_, one command at a time.
 */
#include "objverwstate.h"

#include "keytree.h"

#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"
#include "platform/data/dataserver.h"

#include <array>

namespace vandrel {

using platform::Symbol;

bool isGroupKey(const QString &key)
{
    // A key counts as a group key exactly when keyLevel gives 2 for it.
    return keyLevel(key) == 2;
}

namespace {

QString text(const platform::data::DataServer &server, const char *field)
{
    return server.FieldGet(Symbol(field)).toString();
}

}  // namespace

void ObjVerwState::setCodeFlags(bool blackAndWhite, const QString &code)
{
    struct Code {
        const char *code;
        // Member pointers let one table serve both halves: sw names the black-and-white flag of
        // the code and colour names its colour flag.
        bool ObjVerwState::*sw;
        bool ObjVerwState::*colour;
    };
    static const std::array<Code, 8> codes = {{
        {"HA", &ObjVerwState::LSWSCHRAFF, &ObjVerwState::LFARBSCHRAFF},
        {"RS", &ObjVerwState::LSWRS, &ObjVerwState::LFARBRS},
        {"PO", &ObjVerwState::LSWPO, &ObjVerwState::LFARBPO},
        {"BS", &ObjVerwState::LSWBS, &ObjVerwState::LFARBBS},
        {"PS", &ObjVerwState::LSWPS, &ObjVerwState::LFARBPS},
        {"US", &ObjVerwState::LSWUS, &ObjVerwState::LFARBUS},
        {"KO", &ObjVerwState::LSWKO, &ObjVerwState::LFARBKO},
        {"UM", &ObjVerwState::LSWUM, &ObjVerwState::LFARBUM},
    }};
    // All eight flags of the chosen half are written, so a code not in the table, such as FL,
    // clears them all; "PO" sets LSWPO and clears the other seven LSW flags.
    for (const Code &c : codes)
        this->*(blackAndWhite ? c.sw : c.colour) = code == QLatin1String(c.code);
}

void ObjVerwState::derive(const platform::data::DataServer &server)
{
    const QString key = platform::AllTrim(text(server, "CODE_NR"));
    NTOPO = int(server.FieldGet(Symbol("FLAECHE")).toNumber());
    // A group key with no kind yet, or a record position off either end of the table, leaves
    // nothing to edit.
    if (NTOPO == 0 && isGroupKey(key))
        NTOPO = kNoEntry;
    if (server.EoF() || server.BoF())
        NTOPO = kNoEntry;

    const QString mode = text(server, "MODE");
    // The black-and-white and colour codes are each two characters of MODE, taken from SubStr
    // positions 1 and 4.
    const QString sw = platform::SubStr(mode, 1, 2);
    const QString colour = platform::SubStr(mode, 4, 2);
    setCodeFlags(true, sw);
    setCodeFlags(false, colour);
    const QString trimmedMode = platform::RTrim(mode);
    // MARKI6 also marks RS in the black-and-white half, on top of whatever setCodeFlags set.
    if (trimmedMode == u"MARKI6")
        LSWRS = true;

    static const std::array<const char *, 4> lineModes = {"MARKI", "MARKI2", "MARKI3", "MARKI6"};
    const QString lineMode = platform::upperCp1252(platform::AllTrim(mode));
    // LINIENTYP is the 1-based place of the trimmed, upper-cased MODE in lineModes, or 0 for none;
    // " marki3 " gives 3.
    LINIENTYP = 0;
    for (size_t i = 0; i < lineModes.size(); ++i)
        if (lineMode == QLatin1String(lineModes[i]))
            LINIENTYP = int(i) + 1;

    LSWNEUTRAL = text(server, "DARST_N_SW") == u"1";
    LFARBNEUTRAL = text(server, "DARST_N_F") == u"1";
    // Only the exact text "1" counts as set, so LNOSYMBOL is true for any other MITSYMB value,
    // empty included.
    LNOSYMBOL = text(server, "MITSYMB") != u"1";
}

void ObjVerwState::setCFASSUNG(const QString &command)
{
    // "+S" turns X into S and "-S" turns S back into X; "+F" and "-F" do the same between Y and F.
    // So "XY" with "+F" becomes "XF".
    if (fassung_.isEmpty())
        fassung_ = QStringLiteral("XY");
    static const std::array<std::pair<const char *, std::pair<QChar, QChar>>, 4> commands = {{
        {"+S", {u'X', u'S'}},
        {"+F", {u'Y', u'F'}},
        {"-S", {u'S', u'X'}},
        {"-F", {u'F', u'Y'}},
    }};
    for (const auto &[name, change] : commands)
        if (command == QLatin1String(name))
            fassung_.replace(change.first, change.second);
}

}  // namespace vandrel
