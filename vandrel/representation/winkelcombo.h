#pragma once
// The angle combo box of the hatch and symbol pages: its entries are the
// angles 0, step, 2 * step ... below 360 degrees, each right-aligned in three
// characters (so a chosen entry keeps its leading blanks), its text also its
// value.

#include "platform/gui/controls.h"

namespace vandrel {

class WINKELCOMBO : public platform::gui::ComboBox {
    Q_OBJECT
public:
    // Filled with the default step, the first entry selected.
    explicit WINKELCOMBO(QWidget *parent = nullptr);

    // Replaces the entries by those of the step (degrees, > 0).
    void FILLWINKEL(int step = 30);
};

}  // namespace vandrel
