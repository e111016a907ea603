#pragma once
// German texts for the parts of Qt's own dialogs and menus the program shows:
// the file dialog, the edit fields' context menu, standard buttons, the window
// menu of inner windows, the print preview and print dialogs. Without them a
// German program would offer "Look in:", "Cancel" and "Paste".

namespace platform::gui {

// Installs the texts on the running application; a second call does nothing.
void installGermanQtTexts();

}  // namespace platform::gui
