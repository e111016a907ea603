#include "vandrel/representation/wdtaobjverwdarstellungbs.h"

namespace vandrel {

// Until the block chooser is built nothing can be chosen.
QString DWGSEARCH(platform::gui::Window *, const QStringList &)
{
    return {};
}

}  // namespace vandrel
