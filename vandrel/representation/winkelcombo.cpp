#include "vandrel/representation/winkelcombo.h"

namespace vandrel {

WINKELCOMBO::WINKELCOMBO(QWidget *parent) : ComboBox(parent)
{
    FILLWINKEL();
    SetCurrentItemNo(1);
}

void WINKELCOMBO::FILLWINKEL(int step)
{
    std::vector<std::pair<QString, platform::Value>> items;
    // Step 15 gives 360 / 15 = 24 entries, 0 to 345; step 7 gives 51 entries, 0 to 350; a step of
    // 0 or less gives none.
    for (int i = 1; step > 0 && i <= 360 / step; ++i) {
        const QString angle = QString::number((i - 1) * step).rightJustified(3, u' ');
        items.emplace_back(angle, platform::Value(angle));
    }
    FillUsing(items);
}

}  // namespace vandrel
