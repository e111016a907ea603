/*
 * Defines the drawing register and the layout of the drawing table. VANDREL_DBZEICHNUNG_FIELDS is
 * expanded twice here, once for the per-field FIELDSPEC classes and once for the FIELDDESC rows,
 * so both come from one table. fieldLabel gives every field the same label shape.
 */
#include "drawingregister.h"

#include "registercheck.h"

#include "tolvadb/dbzeichn.h"

namespace vandrel {

using outside::vexaserv::FieldDescRow;
using outside::vexaserv::FIELDSPEC;
using outside::vexaserv::IndexListRow;
using platform::data::HyperLabel;

namespace {
// For PROJEKT the label has symbol PROJEKT, caption "Projekt" and the name
// "DBZEICHNUNG_VO_PROJEKT", the same name as its generated class.
HyperLabel fieldLabel(const char *field, const char *caption)
{
    return {Symbol(field), QString::fromUtf8(caption), {},
            QStringLiteral("DBZEICHNUNG_VO_") + QString::fromLatin1(field)};
}
}  // namespace

// The register's layout and key are the drawing register server's, so the
// two creators of the register cannot drift apart.
bool CHKZEICHNUNGSDB()
{
    checkRegister(QStringLiteral("ZEICHN.DBF"), tolvadb::dbZeichn::fieldList(),
                  {{QStringLiteral("ZEICHN.NTX"), tolvadb::dbZeichn::keyExpression()}});
    return true;
}

// Each field class passes its label, type and length with 0 decimals; for example, NAME becomes
// 'C' and 150.
#define VANDREL_DEFINE_DBZEICHNUNG_SPEC(field, type, length, caption)                                                \
    DBZEICHNUNG_VO_##field::DBZEICHNUNG_VO_##field() : FIELDSPEC(fieldLabel(#field, caption), type, length, 0) {}
VANDREL_DBZEICHNUNG_FIELDS(VANDREL_DEFINE_DBZEICHNUNG_SPEC)
#undef VANDREL_DEFINE_DBZEICHNUNG_SPEC

DBZEICHNUNG_VO::DBZEICHNUNG_VO()
{
    // The defaults that Init passes to InitLayout when called without arguments: ACADDWG.DBF,
    // driver DBFNTX, exclusive, order 0.
    CNAME = QStringLiteral("ACADDWG.DBF");
    XDRIVER = QStringLiteral("DBFNTX");
    LSHAREDMODE = false;
    NORDER = 0;
    setLabel(HyperLabel{Symbol("DBZEICHNUNG_VO"), QStringLiteral("DBZEICHNUNG_VO"), {},
                        QStringLiteral("DBZEICHNUNG_VO")});
}

std::vector<FieldDescRow> DBZEICHNUNG_VO::FIELDDESC() const
{
    std::vector<FieldDescRow> rows;
// Each call builds fresh plain FIELDSPEC objects, one per field in table order, rather than
// instances of the generated classes.
#define VANDREL_DBZEICHNUNG_ROW(field, type, length, caption)                                                        \
    rows.push_back({Symbol(#field), QStringLiteral(#field),                                                         \
                    std::make_shared<FIELDSPEC>(fieldLabel(#field, caption), type, length, 0)});
    VANDREL_DBZEICHNUNG_FIELDS(VANDREL_DBZEICHNUNG_ROW)
#undef VANDREL_DBZEICHNUNG_ROW
    return rows;
}

std::vector<IndexListRow> DBZEICHNUNG_VO::INDEXLIST() const
{
    return {{QStringLiteral("ACADDWG.NTX"), {}, {{QStringLiteral("ACADDWG"), QStringLiteral("UPPER(PROJEKT)+UPPER(NAME)")}}}};
}

}  // namespace vandrel
