#pragma once
// PM_MENU: the context menu of a project page's file list, shared by the
// drawings page and the file pages. Its file commands go to the page's
// PB_BEARBEITEN, PB_NEU and PB_LOESCHEN; its views to the page's methods
// VIEWICONS, VIEWSMALLICONS, VIEWLIST and VIEWDETAIL by name.

#include "platform/gui/menu.h"

namespace platform::gui {
class Window;
}

namespace vandrel {

class ProjectPage;

class PM_MENU : public platform::gui::Menu {
    Q_OBJECT
public:
    static constexpr int kPopup = 16504;
    static constexpr int kBearbeiten = 16505;
    static constexpr int kNeu = 16507;
    static constexpr int kLoeschen = 16509;
    static constexpr int kAnsicht = 16511;
    static constexpr int kGrosseSymbole = 16512;
    static constexpr int kKleineSymbole = 16513;
    static constexpr int kListe = 16514;
    static constexpr int kDetails = 16515;

    // window and page are the same project page; the menu is the window's.
    PM_MENU(platform::gui::Window &window, ProjectPage &page);
};

}  // namespace vandrel
