#include "registercheck.h"

#include "tolvadb/tolvadb.h"

#include "platform/core/filenames.h"

#include <algorithm>

namespace vandrel {

namespace {

bool refused(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

}  // namespace

bool checkRegister(const QString &table, const outside::vexaserv::FieldList &fields,
                   const std::vector<RegisterIndex> &indexes, QString *reason)
{
    const QString path = tolvadb::programFile(table);
    QString why;
    bool created = false;
    if (!platform::fileExists(path))
        created = platform::xbase::Table::Create(path, fields, {}, &why);
    const bool indexMissing = std::any_of(indexes.begin(), indexes.end(), [](const RegisterIndex &i) {
        return !platform::fileExists(tolvadb::programFile(i.file));
    });
    if (created || indexMissing) {
        outside::vexaserv::MyServer server;
        if (server.Init(path)) {
            for (const RegisterIndex &i : indexes)
                server.CreateIndex(tolvadb::programFile(i.file), i.key);
            server.Close();
        }
    }
    // A table that is there but cannot be opened for writing (cut, empty, of
    // another format, read-only, or damaged so that the engine opens it
    // read-only with rows hidden) is no usable register: the caller must not
    // go on with an empty one. An index file that cannot be read is built
    // anew from the table.
    outside::vexaserv::MyServer check;
    if (!check.Init(path, true, false))
        return refused(reason, why.isEmpty() ? check.lastError() : why);
    if (const QString warning = check.table().openWarning(); !warning.isEmpty())
        return refused(reason, warning);
    for (const RegisterIndex &i : indexes) {
        const QString file = tolvadb::programFile(i.file);
        if (!check.SetIndex(file) && !check.CreateIndex(file, i.key))
            return refused(reason, check.lastError());
    }
    return true;
}

}  // namespace vandrel
