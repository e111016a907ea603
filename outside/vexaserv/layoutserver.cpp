#include "layoutserver.h"

#include "platform/core/filenames.h"

namespace outside::vexaserv {

bool LayoutServer::InitLayout(const Value &file, const Value &shared, const Value &readOnly, const Value &driver)
{
    if (file.isString())
        CNAME = file.toString();
    if (shared.isLogic())
        LSHAREDMODE = shared;
    else if (!LSHAREDMODE.isLogic())
        LSHAREDMODE = platform::xbase::sharedDefault();
    if (readOnly.isLogic())
        LREADONLYMODE = readOnly.toLogic();
    if (driver.isString() || driver.isArray())
        XDRIVER = driver;
    PreInit();

    // A driver list names the table driver first.
    QString drv = XDRIVER.toString();
    if (XDRIVER.isArray() && !XDRIVER.toArray()->empty())
        drv = XDRIVER.toArray()->front().toString();
    const QString path = CDBFPATH.isEmpty() ? CNAME : platform::joinPath(CDBFPATH, CNAME);
    const bool opened = MyServer::Init(path, LSHAREDMODE.toLogic(), LREADONLYMODE, drv);
    dataFields_.clear();
    if (opened) {
        for (const FieldDescRow &row : FIELDDESC()) {
            const int pos = FieldPos(Symbol(row.name));
            if (pos > 0)
                dataFields_.push_back({row.symbol, pos, row.spec});
        }
        for (const IndexListRow &row : INDEXLIST()) {
            const QString folder = row.folder.isEmpty() ? CDBFPATH : row.folder;
            SetIndex(folder.isEmpty() ? row.file : platform::joinPath(folder, row.file));
        }
        if (NORDER > 0)
            SetOrder(NORDER);
        GoTop();
    }
    PostInit();
    return opened;
}

const LayoutServer::DataField *LayoutServer::dataField(Symbol field) const
{
    for (const DataField &f : dataFields_)
        if (f.symbol == field)
            return &f;
    return nullptr;
}

Value LayoutServer::Access(Symbol field) const
{
    const DataField *f = dataField(field);
    return f ? FieldGet(f->pos) : Value();
}

bool LayoutServer::Assign(Symbol field, const Value &value)
{
    const DataField *f = dataField(field);
    return f && FieldPut(f->pos, value);
}

}  // namespace outside::vexaserv
