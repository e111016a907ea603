/*
 * Shows the drawing-choice dialog over the given folders and returns its DWG() result once Show
 * returns.
 */
#include "vandrel/representation/wdlgdwgchoice.h"
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"

namespace vandrel {

QString DWGSEARCH(platform::gui::Window *owner, const QStringList &folders)
{
    WDLGDWGCHOICE dialog(owner, folders);
    dialog.Show();
    return dialog.DWG();
}

}  // namespace vandrel
