#include "vandrel/representation/winkelcombo.h"

namespace vandrel {

WINKELCOMBO::WINKELCOMBO(QWidget *parent) : ComboBox(parent)
{
    FILLWINKEL();
    SetCurrentItemNo(1);
}

void WINKELCOMBO::FILLWINKEL(int step)
{
    if (step <= 0)
        return;
    std::vector<std::pair<QString, platform::Value>> entries;
    for (int i = 1; i <= 360 / step; ++i) {
        const QString text = QStringLiteral("%1").arg((i - 1) * step, 3);
        entries.emplace_back(text, platform::Value(text));
    }
    FillUsing(entries);
}

}  // namespace vandrel
