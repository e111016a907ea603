#include "projectregister.h"

#include "registercheck.h"

#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"

namespace vandrel {

using outside::vexaserv::FieldDescRow;
using outside::vexaserv::IndexListRow;
using platform::data::HyperLabel;

namespace {
const QString kNameKey = QStringLiteral("UPPER(NAME)");
const QString kNumberKey = QStringLiteral("STR(P_NR,8,0)");
}  // namespace

#define VANDREL_DEFINE_PM_DB_SPEC(field, type, length, caption)                                                      \
    PM_DB_VO_##field::PM_DB_VO_##field()                                                                             \
        : FIELDSPEC(HyperLabel{Symbol(#field), QStringLiteral(caption), {}, QStringLiteral("pm_db_VO_" #field)},     \
                    type, length, 0)                                                                                 \
    {                                                                                                                \
    }
VANDREL_PM_DB_FIELDS(VANDREL_DEFINE_PM_DB_SPEC)
#undef VANDREL_DEFINE_PM_DB_SPEC

long findProjectRecord(outside::vexaserv::MyServer &server, const QString &upperName, long except)
{
    if (upperName.isEmpty())
        return 0;
    // The seek matches the beginning of a key: walk the names that begin
    // with the wanted one until one is that name exactly.
    for (bool found = server.Seek(upperName); found && !server.EoF(); server.Skip(1)) {
        const QString name = platform::upperCp1252(platform::RTrim(server.FieldGet(Symbol("NAME")).toString()));
        if (!name.startsWith(upperName))
            break;
        if (name == upperName && server.RecNo() != except)
            return server.RecNo();
    }
    if (server.IndexOrd() == 0)
        return 0;
    // An index that another program left behind the names (a name changed
    // without it) misses the record: read the names themselves.
    const int order = server.IndexOrd();
    server.SetOrder(0);
    long record = 0;
    for (server.GoTop(); !server.EoF(); server.Skip(1)) {
        const QString name = platform::upperCp1252(platform::RTrim(server.FieldGet(Symbol("NAME")).toString()));
        if (name == upperName && server.RecNo() != except) {
            record = server.RecNo();
            break;
        }
    }
    server.SetOrder(order);
    return record;
}

bool CHKPROJEKTDB(QString *reason)
{
    return checkRegister(QStringLiteral("PROJEKTE.DBF"), projectFieldList(),
                         {{QStringLiteral("PROJEKTE.NTX"), kNameKey}, {QStringLiteral("PROJ_NR.NTX"), kNumberKey}},
                         reason);
}

// --- PM_DB_VO, PM_DB ---------------------------------------------------------

PM_DB_VO::PM_DB_VO()
{
    CNAME = QStringLiteral("Projekte.dbf");
    XDRIVER = QStringLiteral("DBFNTX");
    NORDER = 1;
    setLabel(HyperLabel{Symbol("PM_DB_VO"), QStringLiteral("pm_db_VO"), QStringLiteral("pm_db_VO"),
                        QStringLiteral("pm_db_VO")});
}

std::vector<FieldDescRow> PM_DB_VO::FIELDDESC() const
{
#define VANDREL_PM_DB_ROW(field) {Symbol(#field), QStringLiteral(#field), std::make_shared<PM_DB_VO_##field>()}
    return {VANDREL_PM_DB_ROW(P_NR),       VANDREL_PM_DB_ROW(NAME),       VANDREL_PM_DB_ROW(INFO),
            VANDREL_PM_DB_ROW(VERZEICHN),  VANDREL_PM_DB_ROW(T_PFAD),     VANDREL_PM_DB_ROW(K_PFAD),
            VANDREL_PM_DB_ROW(Z_PFAD),     VANDREL_PM_DB_ROW(S_PFAD),     VANDREL_PM_DB_ROW(R_PFAD),
            VANDREL_PM_DB_ROW(T_EXT),      VANDREL_PM_DB_ROW(K_EXT),      VANDREL_PM_DB_ROW(Z_EXT),
            VANDREL_PM_DB_ROW(S_EXT),      VANDREL_PM_DB_ROW(R_EXT),      VANDREL_PM_DB_ROW(FIRSTTIME),
            VANDREL_PM_DB_ROW(FIRSTWRITE), VANDREL_PM_DB_ROW(LASTTIME),   VANDREL_PM_DB_ROW(LASTWRITE),
            VANDREL_PM_DB_ROW(ERZEUGER),   VANDREL_PM_DB_ROW(BEARBEITER), VANDREL_PM_DB_ROW(INFO_1),
            VANDREL_PM_DB_ROW(INFO_2),     VANDREL_PM_DB_ROW(INFO_3),     VANDREL_PM_DB_ROW(USER),
            VANDREL_PM_DB_ROW(AKT_ZEICH),  VANDREL_PM_DB_ROW(LW),         VANDREL_PM_DB_ROW(ART),
            VANDREL_PM_DB_ROW(M_PFAD),     VANDREL_PM_DB_ROW(M_EXT)};
#undef VANDREL_PM_DB_ROW
}

std::vector<IndexListRow> PM_DB_VO::INDEXLIST() const
{
    return {{QStringLiteral("PROJEKTE.NTX"), {}, {{QStringLiteral("PROJEKTE"), kNameKey}}},
            {QStringLiteral("PROJ_NR.NTX"), {}, {{QStringLiteral("PROJ_NR"), kNumberKey}}}};
}

// The register is shared by every project window and workstation: whatever
// the caller passes, it is opened shared and writable.
bool PM_DB::Init(const Value &file, const Value &, const Value &, const Value &driver)
{
    return InitLayout(file, true, false, driver);
}

}  // namespace vandrel
