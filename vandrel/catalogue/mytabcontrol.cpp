/*
 * Wraps the base tab control's AppendTab so that each appended page and name symbol is kept in two
 * parallel lists.
 */
#include "mytabcontrol.h"

namespace vandrel {

MYTABCONTROL::MYTABCONTROL(QWidget *parent) : TabControl(parent) {}

bool MYTABCONTROL::APPENDTAB(platform::Symbol symTabName, const QString &cCaption, QWidget *oPage, int nImage)
{
    const bool appended = AppendTab(symTabName, cCaption, oPage, nImage);
    pages_.append(oPage);
    names_.push_back(symTabName);
    return appended;
}

}  // namespace vandrel
