#include "dbobjverw.h"

#include "cataloguetable.h"
#include "dbobjprof.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/gui/window.h"

namespace tolvadb {

bool dbObjVerw::Init()
{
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

platform::gui::Window *dbObjVerw::Owner() const
{
    return ownerWidget_ ? owner_ : nullptr;
}

void dbObjVerw::Owner(platform::gui::Window *owner)
{
    owner_ = owner;
    ownerWidget_ = owner ? owner->widget() : nullptr;
}

platform::Value dbObjVerw::Notify(int code, const platform::Value &arg)
{
    const platform::Value answer = MyServer::Notify(code, arg);
    static const Symbol save("CHKPBSAVE");
    if (code == -1)
        if (platform::gui::Window *owner = Owner(); owner && owner->hasMethod(save))
            owner->callMethod(save);
    return answer;
}

}  // namespace tolvadb
