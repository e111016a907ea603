#include "registercheck.h"

#include "tolvadb/tolvadb.h"

#include "platform/core/filenames.h"

#include <algorithm>

namespace vandrel {

bool checkRegister(const QString &table, const outside::vexaserv::FieldList &fields,
                   const std::vector<RegisterIndex> &indexes)
{
    const QString path = tolvadb::programFile(table);
    bool created = false;
    if (!platform::fileExists(path))
        created = platform::xbase::Table::Create(path, fields);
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
    if (!check.Init(path, true, false) || !check.table().openWarning().isEmpty())
        return false;
    return std::all_of(indexes.begin(), indexes.end(), [&check](const RegisterIndex &i) {
        const QString file = tolvadb::programFile(i.file);
        return check.SetIndex(file) || check.CreateIndex(file, i.key);
    });
}

}  // namespace vandrel
