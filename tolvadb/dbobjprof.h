#pragma once
// The profile table OBJPROF.DBF (one row per object profile: NR, NAME,
// DATEI, INFO) and the lookup of the current profile's catalogue file.

#include "outside/vexaserv/servers.h"

namespace tolvadb {

using outside::vexaserv::MyServer;
using platform::Symbol;

class dbObjProf : public MyServer {
public:
    Symbol className() const override { return Symbol("dbObjProf"); }

    // Opens "ObjProf" shared, creating OBJPROF.DBF in the program directory
    // when it is missing.
    bool Init();
    static bool CreateObjProf();
    static platform::xbase::FieldList fieldList();
};

// The base name of the current profile's catalogue file (no folder, no
// extension); never empty. The profile name comes from the registry, else the
// INI object OINI, else "ZEMTSTD"; the profile row must carry exactly that
// name (trailing blanks aside). A row whose file is missing gives a warning
// and the standard profile.
QString GetCurrentProfile();

// The registry key and value of the current profile's name.
extern const QString kProfileRegistryKey;
extern const QString kProfileRegistryValue;

}  // namespace tolvadb
