#pragma once
// The menus of the shell besides the main menu: two generated menus that no
// window attaches. (The record windows' menu is STANDARDSHELLMENU,
// vandrel/base/stddatawindow.h.)

#include "platform/gui/menu.h"

namespace vandrel {

// Generated menus that nothing attaches to a window.
platform::gui::Menu *MNUPROJEKTMANAGER_VO(platform::gui::Window *owner);
platform::gui::Menu *MNULAYERGRUPPE_VO(platform::gui::Window *owner);

}  // namespace vandrel
