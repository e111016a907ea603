/*
 * Creates, opens and indexes the layer group tables LayGp.DBF and LayGPI.DBF, both through the
 * same two helpers. openWithFreshBag creates a missing table, erases its bag and opens the table
 * shared under DBFCDX. After that, CheckIndex builds the orders NR and NAME on the open server
 * when no bag is left. A dbLGI opens its own dbLG before its own table and closes it first, and
 * its Append copies LG_NR from that group's current row. dbLG's Append numbers each new group from
 * the counter "LG".
 */
#include "dblg.h"

#include "tolvadb.h"

#include "platform/core/filenames.h"
#include "platform/xbase/tablefiles.h"

#include <functional>

namespace tolvadb {

using platform::Symbol;
using platform::Value;
using platform::xbase::Table;

namespace {
const QString kCdx = QStringLiteral("DBFCDX");
const Symbol kLgNr("LG_NR");

// Creates the table when missing, erases its bag (its structural one; not
// while another program has the table or the bag open: it would go on with
// the old one) and opens the table shared.
bool openWithFreshBag(outside::vexaserv::MyServer &server, const QString &table, const std::function<void()> &create)
{
    if (!platform::fileExists(programFile(table)))
        create();
    // Erasing the bag before the open makes the CheckIndex that follows build it anew.
    platform::xbase::TableFiles(programFile(table)).eraseIndex();
    // The qualified call opens through MyServer's own Init, without dispatch to the subclass Init
    // that called here.
    return server.MyServer::Init(programFile(table), true, false, kCdx);
}

void buildBagWhenMissing(outside::vexaserv::MyServer &server, const QString &bag, const QString &field)
{
    if (platform::fileExists(programFile(bag)))
        return;
    // For LG_NR 12 and a name "Wege", NR keys on "  12WEGE" and NAME on "WEGE", padded to the
    // field width, followed by "  12", so the same rows can be read by number or by name.
    createOrders(server, programFile(bag),
                 {{QStringLiteral("NR"), QStringLiteral("STR(LG_NR,4,0)+UPPER(%1)").arg(field)},
                  {QStringLiteral("NAME"), QStringLiteral("UPPER(%1)+STR(LG_NR,4,0)").arg(field)}});
}
}  // namespace

// --- dbLG ------------------------------------------------------------------

outside::vexaserv::FieldList dbLG::fieldList()
{
    return {{QStringLiteral("LG_NR"), 'N', 4, 0}, {QStringLiteral("NAME"), 'C', 30, 0}};
}

bool dbLG::Init()
{
    const bool ok = openWithFreshBag(*this, QStringLiteral("LayGp.DBF"), [this] { CreateDbLayGroup(); });
    if (ok)
        CheckIndex();
    return ok;
}

void dbLG::CreateDbLayGroup()
{
    Table::Create(programFile(QStringLiteral("LayGp.DBF")), fieldList(), kCdx);
}

void dbLG::CheckIndex()
{
    buildBagWhenMissing(*this, QStringLiteral("LayGp.CDX"), QStringLiteral("NAME"));
}

bool dbLG::Append()
{
    if (!MyServer::Append())
        return false;
    FieldPut(kLgNr, Value(newCounterNumber(QStringLiteral("LG"))));
    return true;
}

// --- dbLGI -----------------------------------------------------------------

outside::vexaserv::FieldList dbLGI::fieldList()
{
    return {{QStringLiteral("LG_NR"), 'N', 4, 0}, {QStringLiteral("LAYER"), 'C', 50, 0}};
}

bool dbLGI::Init()
{
    groups_.Init();
    const bool ok = openWithFreshBag(*this, QStringLiteral("LayGPI.DBF"), [this] { CreateDbLGI(); });
    if (ok)
        CheckIndex();
    return ok;
}

bool dbLGI::Close()
{
    groups_.Close();
    return MyServer::Close();
}

void dbLGI::CreateDbLGI()
{
    Table::Create(programFile(QStringLiteral("LayGPI.DBF")), fieldList(), kCdx);
}

void dbLGI::CheckIndex()
{
    buildBagWhenMissing(*this, QStringLiteral("LayGPI.CDX"), QStringLiteral("LAYER"));
}

QString dbLGI::Layergruppe() const
{
    return groups_.FieldGetTrim(Symbol("NAME")).toString();
}

bool dbLGI::Append()
{
    if (!MyServer::Append())
        return false;
    // groups_ must already stand on the wanted group, which a caller arranges through LayerGroups.
    FieldPut(kLgNr, groups_.FieldGet(kLgNr));
    return true;
}

}  // namespace tolvadb
