#pragma once
// The generated server of the older, fixed catalogue layout: "Zemt.dbf" with
// 17 character fields, each described by a field specification and reached
// through an access and an assign of its own name. Nothing in the program
// creates it; the live catalogue uses dbFestsetz with the dictionary layout.

#include "outside/vexaserv/servers.h"

#include <optional>
#include <vector>

namespace tolvadb {

using outside::vexaserv::MyServer;
using platform::Symbol;
using platform::Value;

// One field's specification: its label (name, caption, description,
// help context) and its type; no picture, range, validation or required flag.
struct dbFestsetz_VO_FieldSpec {
    QString className;  // "dbFestsetz_VO_" + field name
    QString name;
    QString caption;
    QString description;
    QString helpContext;
    platform::xbase::FieldDef field;
};

struct dbFestsetz_VO_FieldDesc {
    Symbol symbol;
    QString name;
    const dbFestsetz_VO_FieldSpec *spec;
};

#define VANDREL_FESTSETZ_VO_FIELDS(X)                                                                              \
    X(CODE_NR) X(BESCHREIBU) X(LAY_G_NAM) X(LAY_G_FAR) X(LAY_G_LTP) X(LAY_S_NAM) X(LAY_S_FAR) X(LAY_S_LTP)        \
        X(LAY_F_NAM) X(LAY_F_FAR) X(LAY_F_LTP) X(LAY_N_NAM) X(LAY_N_FAR) X(LAY_N_LTP) X(SYM) X(BEFEHL_FLA)      \
            X(BEFEHL_SYM)

class dbFestsetz_VO : public MyServer {
public:
    Symbol className() const override { return Symbol("dbFestsetz_VO"); }

    // Arguments left out keep the class fields below.
    bool Init(const std::optional<QString> &cDBF = {}, std::optional<bool> lShare = {},
              std::optional<bool> lReadOnly = {}, const std::optional<QString> &driver = {});

    static const std::vector<dbFestsetz_VO_FieldDesc> &FieldDesc();
    static std::vector<QString> IndexList() { return {}; }
    // The server's label: name, caption, description and help context.
    static QString Label() { return QStringLiteral("dbFestsetz_VO"); }

#define VANDREL_FESTSETZ_VO_ACCESS(F)                                                                              \
    Value F() const { return FieldGet(Symbol(#F)); }                                                               \
    bool F(const Value &value) { return FieldPut(Symbol(#F), value); }
    VANDREL_FESTSETZ_VO_FIELDS(VANDREL_FESTSETZ_VO_ACCESS)
#undef VANDREL_FESTSETZ_VO_ACCESS

    QString cDBFPath;
    QString cName = QStringLiteral("Zemt.dbf");
    QString xDriver = QStringLiteral("DBFCDX");
    bool lReadOnlyMode = false;
    std::optional<bool> lSharedMode;
    int nOrder = 0;

protected:
    virtual void PreInit() {}
    virtual void PostInit() {}
};

}  // namespace tolvadb
