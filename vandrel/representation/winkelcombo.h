#pragma once
// The angle combo box of the hatch and symbol pages: its entries are angles
// in whole degrees, each right-aligned in three characters (" 15"), the text
// being also the value.

#include "platform/gui/controls.h"

namespace vandrel {

class WINKELCOMBO : public platform::gui::ComboBox {
    Q_OBJECT
public:
    // Filled with the default step, entry 1 selected.
    explicit WINKELCOMBO(QWidget *parent = nullptr);

    // Replaces the entries by 0, step, 2*step ... below 360.
    void FILLWINKEL(int step = 30);
};

}  // namespace vandrel
