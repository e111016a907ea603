/*
 * Opens the current profile's catalogue. The file name from GetCurrentProfile is checked against
 * the dictionary entry ZEMT, and a missing table is reported and fails the open. Catalogue helpers
 * open the table, check its index and do Append and Delete, while the owner is kept as a pointer
 * and also registered as a client.
 */
#include "dbobjverw.h"

#include "cataloguetable.h"
#include "dbobjprof.h"
#include "heldtable.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"

namespace tolvadb {

bool dbObjVerw::Init()
{
    const HeldTableNoWait opensAtOnce;
    cFile = GetCurrentProfile();
    CHKSTRUCFROMDIC(cFile, {}, QStringLiteral("ZEMT"), nullptr);
    if (!platform::fileExists(platform::xbase::Table::resolveTableName(cFile))) {
        platform::warningBox(QStringLiteral("SYSTEMFEHLER"), cFile + QStringLiteral(".DBF nicht gefunden!"));
        return false;
    }
    if (!catalogue::openCatalogue(*this, cFile, true, false))
        return false;
    CheckIndex();
    return true;
}

void dbObjVerw::CheckIndex()
{
    catalogue::checkIndex(*this, cFile, false);
}

bool dbObjVerw::Append()
{
    return catalogue::appendReusingBlank(*this);
}

bool dbObjVerw::Delete()
{
    return catalogue::deleteBlanking(*this);
}

platform::data::DataClient *dbObjVerw::Owner() const
{
    return owner_ && HasClient(owner_) ? owner_ : nullptr;
}

void dbObjVerw::Owner(platform::data::DataClient *owner)
{
    owner_ = owner;
    if (owner)
        RegisterClient(owner);
}

}  // namespace tolvadb
