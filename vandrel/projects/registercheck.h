#pragma once
// The check both registers run: the table of the program directory is created
// from its field list when missing, and its index files are built, all of
// them, when one is missing or the table was just created. An existing table
// is never altered.

#include "outside/vexaserv/servers.h"

#include <vector>

namespace vandrel {

struct RegisterIndex {
    QString file;  // in the program directory, with ".NTX"
    QString key;
};

// True when the table exists afterwards and opens, shared and writable, with
// its index files; otherwise reason (when given) says why not.
bool checkRegister(const QString &table, const outside::vexaserv::FieldList &fields,
                   const std::vector<RegisterIndex> &indexes, QString *reason = nullptr);

}  // namespace vandrel
