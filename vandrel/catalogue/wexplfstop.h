#pragma once
// The designation tool window: a top-most tool window with the key-number
// tree of the current profile's catalogue, from which the planner draws a
// designation in the CAD host. It belongs to the application DDE server,
// shares that server's catalogue server and tells the server when it goes.

#include "platform/data/filechangewatch.h"
#include "platform/gui/explorerwindow.h"
#include "platform/gui/menu.h"
#include "vandrel/base/services.h"
#include "vandrel/base/applicationdde.h"

#include <QPointer>
#include <functional>

namespace tolvadb {
class dbFestsetz;
}

namespace vandrel {

// Command ids of the context menu.
enum ExplFsTopMenuId : int {
    kIdExplFsTopPopup = 10451,
    kIdExplFsTopAusblenden = 10452,
    kIdExplFsTopZeichnen = 10454,
    kIdExplFsTopObjektverwaltung = 10456,
};

platform::gui::Menu *MNUEXPLFSTOP(platform::gui::Window *owner);

class WEXPLFSTOP : public platform::gui::ExplorerWindow, public FsPopup {
    Q_OBJECT
public:
    // How often the draw command is sent when the send itself fails.
    static constexpr int kDrawAttempts = 3;

    WEXPLFSTOP(platform::gui::Window *owner, tolvadb::dbFestsetz *catalogue, ApplicationDdeServer *ddeServer);
    const platform::gui::Handlers &handlers() const override;

    void INITTREEVIEW();
    // Rebuilds the tree; server replaces the held catalogue server when that
    // one is closed. The tree is built anew as well whenever the catalogue's
    // rows change as a whole (its table opened again on new files).
    void INITDATA(tolvadb::dbFestsetz *server = nullptr) override;
    void SHOW() override;
    void HIDE() override { Hide(); }
    bool VISIBLE() const override { return wanted_; }
    bool isShown() const override { return isVisible(); }
    QString popupCaption() const override { return Caption(); }
    void DESTROY() override { EndWindow(); }

    // Menu commands.
    void AUSBLENDEN();
    void ACADCMD();
    void SHOWOBJEKTVERWALTUNG();

    void TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e) override;
    void TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e) override;
    void Destroy() override;

    platform::gui::Menu *contextMenu() const { return menu_; }
    tolvadb::dbFestsetz *catalogue() const { return catalogue_; }
    platform::gui::TreeViewItem *currentItem() const { return current_; }

private:
    tolvadb::dbFestsetz *catalogue_;
    ApplicationDdeServer *ddeServer_;
    platform::gui::TreeViewItem *current_ = nullptr;
    bool wanted_ = false;
    int timer_ = 0;
    QPointer<platform::gui::Menu> menu_;
    // The tree built anew, the shared catalogue left where it stood.
    void renewTree();
    platform::data::FileChangeWatch catalogueWatch_{[this] { renewTree(); }};
};

// What the application DDE server takes of the catalogue: this tool window.
ApplicationDdeParts catalogueDdeParts();

}  // namespace vandrel
