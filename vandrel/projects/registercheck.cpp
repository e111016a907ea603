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
    return platform::fileExists(tolvadb::programFile(table));
}

}  // namespace vandrel
