#pragma once
// The menus of the shell besides the main menu: the record menu of the
// record windows and two generated menus that no window attaches.

#include "platform/gui/menu.h"

namespace vandrel {

// The tool-bar images of the main menu (the strip BMPTB) and the standard
// images of the record menus (the strip BMPTOOLBAR_VO).
platform::gui::ImageListRef mainToolBarImages();
platform::gui::ImageListRef standardToolBarImages();

// The record menu of STDDATAWINDOW, with its tool bar; no accelerators.
platform::gui::Menu *STANDARDSHELLMENU(platform::gui::Window *owner);
// Generated menus that nothing attaches to a window.
platform::gui::Menu *MNUPROJEKTMANAGER_VO(platform::gui::Window *owner);
platform::gui::Menu *MNULAYERGRUPPE_VO(platform::gui::Window *owner);

}  // namespace vandrel
