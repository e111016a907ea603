#include "brush.h"

namespace platform::gui {

Symbol Brush::className() const
{
    static const Symbol name("Brush");
    return name;
}

}  // namespace platform::gui
