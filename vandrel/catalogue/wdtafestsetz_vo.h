#pragma once
// The generated layout of the master catalogue's record form: key number and
// description bound to their fields, with the field descriptions of the older
// fixed catalogue layout (tolvadb::dbFestsetz_VO). The master catalogue
// window lays its fields out by itself; nothing creates this layout.

#include "tolvadb/dbfestsetz_vo.h"
#include "vexaclas/mydatawindow.h"

#include "ui_wdtafestsetz_vo.h"

namespace vandrel {

class WDTAFESTSETZ_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    explicit WDTAFESTSETZ_VO(Window *owner);

    // The field description of the field an edit is bound to; nullptr when
    // the layout binds no edit of that name.
    static const tolvadb::dbFestsetz_VO_FieldSpec *fieldSpec(const QString &edit);

    Ui::WDTAFESTSETZ_VO ui;
};

}  // namespace vandrel
