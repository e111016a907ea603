/*
 * Describes the 17 character fields of the older catalogue layout and opens its table. FieldDesc
 * builds a list of specifications once, plus a row per field that points into it. Init merges its
 * optional arguments into the class fields, then opens the file between the PreInit and PostInit
 * hooks.
 */
#include "dbfestsetz_vo.h"

#include "platform/core/filenames.h"

namespace tolvadb {

namespace {
// Makes a character field of the given length with no decimals; class name and help context are
// both "dbFestsetz_VO_" plus the name, e.g. dbFestsetz_VO_CODE_NR.
dbFestsetz_VO_FieldSpec spec(const char *name, const char *caption, int length)
{
    const QString n = QLatin1String(name);
    const QString cls = QStringLiteral("dbFestsetz_VO_") + n;
    return {cls, n, QLatin1String(caption), QString(), cls, {n, 'C', length, 0}};
}
}  // namespace

const std::vector<dbFestsetz_VO_FieldDesc> &dbFestsetz_VO::FieldDesc()
{
    static const std::vector<dbFestsetz_VO_FieldSpec> specs = {
        spec("CODE_NR", "Code Nr", 6),        spec("BESCHREIBU", "Beschreibu", 61),
        spec("LAY_G_NAM", "Lay G Nam", 11),   spec("LAY_G_FAR", "Lay G Far", 11),
        spec("LAY_G_LTP", "Lay G Ltp", 10),   spec("LAY_S_NAM", "Lay S Nam", 11),
        spec("LAY_S_FAR", "Lay S Far", 10),   spec("LAY_S_LTP", "Lay S Ltp", 10),
        spec("LAY_F_NAM", "Lay F Nam", 10),   spec("LAY_F_FAR", "Lay F Far", 10),
        spec("LAY_F_LTP", "Lay F Ltp", 10),   spec("LAY_N_NAM", "Lay N Nam", 10),
        spec("LAY_N_FAR", "Lay N Far", 10),   spec("LAY_N_LTP", "Lay N Ltp", 10),
        spec("SYM", "Sym", 8),                spec("BEFEHL_FLA", "Befehl Fla", 12),
        spec("BEFEHL_SYM", "Befehl Sym", 13),
    };
    // Each row points into specs; both are built once per process, so the pointers stay valid.
    static const std::vector<dbFestsetz_VO_FieldDesc> rows = [] {
        std::vector<dbFestsetz_VO_FieldDesc> r;
        for (const auto &s : specs)
            r.push_back({Symbol(s.name), s.name, &s});
        return r;
    }();
    return rows;
}

bool dbFestsetz_VO::Init(const std::optional<QString> &cDBF, std::optional<bool> lShare,
                         std::optional<bool> lReadOnly, const std::optional<QString> &driver)
{
    if (cDBF)
        cName = *cDBF;
    // An absent lShare keeps a shared mode set earlier and falls back to the platform default only
    // when none was set.
    if (lShare)
        lSharedMode = lShare;
    else if (!lSharedMode)
        lSharedMode = platform::xbase::sharedDefault();
    if (lReadOnly)
        lReadOnlyMode = *lReadOnly;
    if (driver)
        xDriver = *driver;
    PreInit();
    // With a path set, cName is joined under it; otherwise cName is opened as given.
    const QString file = cDBFPath.isEmpty() ? cName : platform::joinPath(cDBFPath, cName);
    const bool opened = MyServer::Init(file, lSharedMode, lReadOnlyMode, xDriver);
    if (opened) {
        // Order 0 selects none; PostInit runs even when opening failed.
        if (nOrder > 0)
            SetOrder(nOrder);
        GoTop();
    }
    PostInit();
    return opened;
}

}  // namespace tolvadb
