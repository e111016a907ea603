#include "cataloguetable.h"

#include "heldtable.h"
#include "tolvadb.h"

#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/indexorder.h"

namespace tolvadb::catalogue {

using platform::Symbol;

const QString kDriver = QStringLiteral("DBFCDX");

namespace {
const QString kCodeOrder = QStringLiteral("CODE_NR");

// A damage is told once; another program's hold at every open it refuses,
// since it passes and a later open may succeed.
void reportUnusable(const MyServer &server, const QString &path)
{
    if (server.table().openRefusedInUse())
        reportOpenFailure(server, path);
    else
        warnOnceAbout(path, QStringLiteral("SYSTEMFEHLER"), openFailureText(path, server.lastError()));
}
}  // namespace

bool openCatalogue(MyServer &server, const QString &file, bool shared, bool readOnly)
{
    const QString path = platform::xbase::Table::resolveTableName(file);
    // Another workstation that rebuilds or replaces the catalogue holds it
    // until the new one is in place: that one is opened.
    if (openWaitingWhileHeld(path, [&] { return server.Init(file, shared, readOnly, kDriver); })) {
        // Damaged, it opened read-only: readable, but nothing can be added.
        if (const QString warning = server.table().openWarning(); !warning.isEmpty())
            warnOnceAbout(path, QStringLiteral("SYSTEMFEHLER"), warning);
        return true;
    }
    if (platform::fileExists(path))
        reportUnusable(server, path);
    return false;
}

bool selectCodeOrder(MyServer &server, const QString &file)
{
    const QString bag = platform::xbase::indexPath(server.table(), file, QStringLiteral(".CDX"));
    if (server.SetIndex(bag) && server.SetOrder(kCodeOrder))
        return true;
    // Without its order a seek finds nothing. A damaged table was named
    // already; its bag's orders are left out because of it.
    if (server.table().openWarning().isEmpty())
        reportUnusable(server, bag);
    return false;
}

bool checkIndex(MyServer &server, const QString &file, bool withAltCode)
{
    bool built = false;
    const QString bag = platform::xbase::indexPath(server.table(), file, QStringLiteral(".CDX"));
    if (!platform::fileExists(bag)) {
        built = server.CreateOrder(kCodeOrder, file, QStringLiteral("upper(code_nr)"));
        if (withAltCode && server.FieldPos(Symbol("ALT_CODE")) > 0)
            server.CreateOrder(QStringLiteral("ALT_CODE"), file, QStringLiteral("upper(alt_code)"));
        server.ClearIndex();
    }
    selectCodeOrder(server, file);
    return built;
}

bool appendReusingBlank(MyServer &server)
{
    const std::optional<bool> hidden = server.table().deletedHiddenSetting();
    server.SetDeleted(false);
    server.GoTop();
    bool ok;
    if (!server.EoF() && platform::AllTrim(server.FieldGet(Symbol("CODE_NR")).toString()).isEmpty())
        ok = server.table().deferredAppend() || server.RecallRecord();
    else
        ok = server.dbGeneralDBServer::Append();
    server.SetDeleted(hidden);
    return ok;
}

bool deleteBlanking(MyServer &server)
{
    return server.EmptyRecord() && server.SaveRecord() && server.dbGeneralDBServer::Delete();
}

}  // namespace tolvadb::catalogue
