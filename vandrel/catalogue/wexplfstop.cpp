/*
 * Holds a tool window with the catalogue's key tree, whose selection or double-click sends a draw
 * command for that designation to the CAD host. The constructor builds the tree and the context
 * menu and starts a one-second timer. A selection updates current_ and the drawing item's state.
 * The catalogueWatch_ member rebuilds the tree whenever the catalogue's rows change as a whole,
 * and leaves the shared catalogue on the row it stood on. Destroy stops the timer, tells the DDE
 * server and detaches the watch.
 */
#include "wexplfstop.h"

#include "keytree.h"

#include "platform/core/xbstring.h"
#include "platform/gui/treeview.h"
#include "tolvadb/dbfestsetz.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/addoncommands.h"

namespace vandrel {

using platform::Symbol;

platform::gui::Menu *MNUEXPLFSTOP(platform::gui::Window *owner)
{
    // One popup with three items, each naming the handler it runs.
    auto *menu = new platform::gui::Menu(owner ? owner->widget() : nullptr);
    QMenu *popup = menu->AddPopup(kIdExplFsTopPopup, QStringLiteral("X"));
    menu->AddItem(popup, kIdExplFsTopAusblenden, QStringLiteral("&Ausblenden"), "AUSBLENDEN");
    menu->AddSeparator(popup);
    menu->AddItem(popup, kIdExplFsTopZeichnen, QStringLiteral("&Zeichnen"), "ACADCMD");
    menu->AddSeparator(popup);
    menu->AddItem(popup, kIdExplFsTopObjektverwaltung, QStringLiteral("&Objektverwaltung..."), "SHOWOBJEKTVERWALTUNG");
    menu->SetOwner(owner);
    return menu;
}

WEXPLFSTOP::WEXPLFSTOP(platform::gui::Window *owner, tolvadb::dbFestsetz *catalogue,
                       ApplicationDdeServer *ddeServer)
    : ExplorerWindow(owner, false, {}, {}, platform::gui::Placement::Tool),
      catalogue_(catalogue),
      ddeServer_(ddeServer)
{
    SetOrigin(QPoint(10, 10));
    SetSize(QSize(300, 500));
    SetCaption(QStringLiteral("Plandora Vandrel Festsetzungen"));
    INITTREEVIEW();
    INITDATA();
    menu_ = MNUEXPLFSTOP(this);
    TreeView()->SetContextMenu(menu_);
    // The timer id is kept so that Destroy can stop it.
    timer_ = startTimer(1000);
}

const platform::gui::Handlers &WEXPLFSTOP::handlers() const
{
    static const platform::gui::Handlers table(ExplorerWindow::handlers(), {
                                                                               VANDREL_HANDLER(WEXPLFSTOP, AUSBLENDEN),
                                                                               VANDREL_HANDLER(WEXPLFSTOP, ACADCMD),
                                                                               VANDREL_HANDLER(WEXPLFSTOP, SHOWOBJEKTVERWALTUNG),
                                                                               VANDREL_HANDLER(WEXPLFSTOP, SHOW),
                                                                           });
    return table;
}

void WEXPLFSTOP::INITTREEVIEW()
{
    TreeView()->SetLabelEditing(false);
    TreeView()->SetImageList(keyTreeImages());
}

void WEXPLFSTOP::INITDATA(tolvadb::dbFestsetz *server)
{
    // The new server is taken only when no catalogue is held or the held one is no longer in use.
    if ((!catalogue_ || !catalogue_->Used()) && server)
        catalogue_ = server;
    // The old tree items go away when the tree is rebuilt, so the held item is dropped first.
    current_ = nullptr;
    catalogueWatch_.watch(catalogue_);
    if (!catalogue_) {
        TreeView()->DeleteAll();
        return;
    }
    buildKeyTree(*TreeView(), *catalogue_);
}

void WEXPLFSTOP::renewTree()
{
    // The record number is 0 when there is no catalogue or it stands at end of file; in that case
    // no GoTo follows the rebuild.
    const long at = catalogue_ && !catalogue_->EoF() ? catalogue_->RecNo() : 0;
    INITDATA();
    if (catalogue_ && at > 0)
        catalogue_->GoTo(at);
}

void WEXPLFSTOP::SHOW()
{
    // Shown where and as large as it was, the tree over the whole width.
    const QPoint origin = Origin();
    // Origin and size are read before Show and applied again after it.
    const QSize size = widget()->size();
    wanted_ = true;
    Show();
    SetPaneSize(size, 1);
    SetTopMost(true);
    SetOrigin(origin);
    widget()->resize(size);
    widget()->raise();
    widget()->activateWindow();
}

void WEXPLFSTOP::AUSBLENDEN()
{
    Hide();
    wanted_ = false;
}

void WEXPLFSTOP::ACADCMD()
{
    if (!catalogue_)
        return;
    const QString key = current_ ? current_->Name() : QString();
    // With no current item this seeks an empty key, and the fields below come from whichever row
    // the seek leaves the catalogue on.
    catalogue_->Seek(platform::Value(key));
    const int kind = int(catalogue_->FieldGet(Symbol("FLAECHE")).toNumber());
    const QString command =
        addon::drawDesignation(kind, platform::AllTrim(catalogue_->FieldGet(Symbol("CODE_NR")).toString()));
    if (command.isEmpty())
        return;
    // The host functions catch the host's errors themselves; a failure that
    // still escapes is tried again a few times, never without end.
    for (int attempt = 0; attempt < kDrawAttempts; ++attempt) {
        // The first send that does not throw ends the loop; after kDrawAttempts failures the
        // command is dropped without a message.
        try {
            if (const auto &send = services().toolWindowCommands)
                send(command);
            else
                vandrel::ACADCMD(command);
            return;
        } catch (...) {
        }
    }
}

void WEXPLFSTOP::SHOWOBJEKTVERWALTUNG()
{
    if (ddeServer_ && ddeServer_->OWNER())
        ddeServer_->OWNER()->DispatchCommand(Symbol("EXTRASOBJEKTVERWALTUNG"));
}

void WEXPLFSTOP::TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e)
{
    // A change with no new item keeps the previous current_.
    if (e.newItem)
        current_ = e.newItem;
    ExplorerWindow::TreeViewSelectionChanged(e);
    const QString name = current_ ? current_->Name() : QString();
    if (menu_) {
        // The draw item is disabled for keys whose three characters from position 3 read "000".
        if (platform::SubStr(name, 3, 3) == u"000")
            menu_->DisableItem(kIdExplFsTopZeichnen);
        else
            menu_->EnableItem(kIdExplFsTopZeichnen);
    }
}

void WEXPLFSTOP::TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e)
{
    if (!e.item)
        return;
    ExplorerWindow::TreeViewMouseButtonDoubleClick(e);
    // A double-click draws at once, without the "000" test that only governs the menu item.
    current_ = e.item;
    ACADCMD();
}

void WEXPLFSTOP::Destroy()
{
    SetCaption(QString());
    if (timer_)
        killTimer(timer_);
    timer_ = 0;
    if (ddeServer_)
        ddeServer_->KILLFSPOPUP();
    current_ = nullptr;
    // Detaching the watch stops renewTree from running on a window that is going away.
    catalogueWatch_.watch(nullptr);
    ExplorerWindow::Destroy();
}

ApplicationDdeParts catalogueDdeParts()
{
    ApplicationDdeParts parts;
    // The server hands itself over, and the window keeps that pointer to call KILLFSPOPUP when it
    // is destroyed.
    parts.newFsPopup = [](ApplicationDdeServer &server, platform::gui::Window *application,
                          tolvadb::dbFestsetz *catalogue) -> FsPopup * {
        return new WEXPLFSTOP(application, catalogue, &server);
    };
    return parts;
}

}  // namespace vandrel
