/*
 * Binds the form's key number and description edits to their field descriptions, and caps each
 * edit's input at its field's stored length.
 */
#include "wdtafestsetz_vo.h"

namespace vandrel {

WDTAFESTSETZ_VO::WDTAFESTSETZ_VO(Window *owner) : MyDataWindow(owner)
{
    UseLayout(ui);
    for (vexaclas::sleStandard *edit : {ui.CODE_NR, ui.BESCHREIBU})
        if (const auto *spec = fieldSpec(edit->objectName())) {
            edit->SetFieldSpec(spec->field);
            edit->setMaxLength(spec->field.length);
        }
}

const tolvadb::dbFestsetz_VO_FieldSpec *WDTAFESTSETZ_VO::fieldSpec(const QString &edit)
{
    // Only these two edit names are looked up; any other name answers nullptr without searching
    // the descriptions.
    if (edit != u"CODE_NR" && edit != u"BESCHREIBU")
        return nullptr;
    for (const auto &desc : tolvadb::dbFestsetz_VO::FieldDesc())
        if (desc.name == edit)
            return desc.spec;
    return nullptr;
}

}  // namespace vandrel
