#include "cataloguetable.h"

#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/indexorder.h"

namespace tolvadb::catalogue {

using platform::Symbol;

const QString kDriver = QStringLiteral("DBFCDX");

namespace {
const QString kCodeOrder = QStringLiteral("CODE_NR");
}

bool selectCodeOrder(MyServer &server, const QString &file)
{
    const QString bag = platform::xbase::indexPath(server.table(), file, QStringLiteral(".CDX"));
    return server.SetIndex(bag) && server.SetOrder(kCodeOrder);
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
        ok = server.RecallRecord();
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
