#pragma once
// The balance schema editor ("Flächenbilanzen verwalten"): creates balance
// schemas (FlBil.DBF), builds their trees of a sum, groups and area
// designations of the current profile's catalogue (FlBilDef.DBF) and deletes
// them. The schema balance page of the balance window sums along these trees.

#include "platform/core/clock.h"
#include "platform/data/filechangewatch.h"
#include "platform/gui/menu.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbflbil.h"
#include "vandrel/base/rebuildgate.h"
#include "vexaclas/mydatawindow.h"

#include <QPointer>
#include <QSet>
#include <memory>

#include "ui_wdtaflbildef_vo.h"

namespace platform::gui {
class TreeViewItem;
}

namespace vandrel {

class WDTAFLBILDEF_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    explicit WDTAFLBILDEF_VO(Window *owner);

    QString CMBSCHEMA() const { return ui.CMBSCHEMA->currentText(); }
    void setCMBSCHEMA(const QString &text) { ui.CMBSCHEMA->setEditText(text); }
    platform::Value LSTFLAECHEN() const { return ui.LSTFLAECHEN->CurrentValue(); }
    void setLSTFLAECHEN(const platform::Value &v) { ui.LSTFLAECHEN->SetValue(v); }

    Ui::WDTAFLBILDEF_VO ui;
};

// Command ids of the tree's context menu.
enum FlBilDefMenuId : int {
    kIdFlBilDefPopup = 39402,
    kIdFlBilDefNeueGruppe = 39403,
    kIdFlBilDefLoeschen = 39405,
};

platform::gui::Menu *MNUFLBILDEF(platform::gui::Window *owner);

class WDTAFLBILDEF : public WDTAFLBILDEF_VO {
    Q_OBJECT
public:
    // How long deleting a schema waits for a row that another user holds
    // locked before it leaves that row.
    static constexpr platform::Clock::Duration kRowLockWait{5000};

    explicit WDTAFLBILDEF(Window *owner);
    ~WDTAFLBILDEF() override;

    const platform::gui::Handlers &handlers() const override;
    // False when one of its tables could not be opened (a box said why).
    bool opened() const;

    void PBNEU();
    void PBAPPEND();
    void NEUEGRUPPE();
    void DELETEELEM();
    void PBLOESCHEN();
    void PBABBRUCH() { EndWindow(); }
    void ADDTVITEM(const QString &parentName);
    void FILLSCHEMATA();
    void BUILDTREEVIEWITEMS();
    void SHOWFLBILDEF(int bilNr);
    void EXPANDCOLLAPSEALLCHILDS(bool expand, platform::gui::TreeViewItem *start = nullptr);

    void EditChange(const platform::gui::ControlEvent &e) override;
    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void ListBoxClick(const platform::gui::ControlEvent &e) override;
    void TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e) override;
    void TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e) override;
    bool QueryClose() override;

    platform::gui::Menu *contextMenu() const { return menu_; }
    platform::gui::TreeViewItem *selectedItem() const { return selected_; }

private:
    // The current schema's number; 0 when there is none.
    int schemaNumber() const;
    // Whether a schema name, as it would be stored, names a schema (an empty
    // one counts as taken), or why the schema table cannot say.
    outside::vexaserv::CheckedLook lookUpSchemaName(const QString &typed) const;
    // Whether a typed element name may be stored in the current schema: not
    // "ROOT" and no element of the schema bears it (any case), as far as the
    // definition table can say. Warns when not.
    bool acceptElementName(const QString &name);
    // Positions the definition table on the row of a tree item (order NAME,
    // whole name); false when the schema has no such row.
    bool seekElement(const platform::gui::TreeViewItem *item);
    // Appends and saves a definition row of the current schema under the
    // selected item; false when nothing was written.
    bool appendElement(int art, const QString &name, const QString &code);
    // The current schema's tree and the areas it leaves in the list.
    void showSchema();
    void fillAreaList();
    void removeArea(const QString &code);
    void returnArea(const QString &text, const QString &code);
    // Removes an item from the tree after selecting the item shown above it;
    // false when there is none.
    bool removeItem(platform::gui::TreeViewItem *item);
    void clearTree();
    void deleteSchema(const QString &name);
    static QString lockedRowsMessage(const QStringList &names);
    QSet<int> schemaNumbers();
    void removeOrphanRows();

    // Answers for the editor when one of its tables asks what holds it: a
    // box about a table that another program took names the editor. Made
    // before the tables, which tell it as they go.
    std::unique_ptr<platform::data::DataClient> holder_;
    std::unique_ptr<tolvadb::dbFlBil> oFlBil_;
    std::unique_ptr<tolvadb::dbFlBilDef> oFlBilDef_;
    std::unique_ptr<tolvadb::dbFestsetz> oFestsetz_;
    platform::gui::TreeViewItem *selected_ = nullptr;
    QPointer<platform::gui::Menu> menu_;
    // A catalogue opened again on new files shows anew, but not under a
    // command that asks a question and then goes on with the selected item.
    RebuildGate catalogueGate_{[this] { showSchema(); }};
    platform::data::FileChangeWatch catalogueWatch_{[this] { catalogueGate_.request(); }};
};

// Registers the editor as the window class "WDTAFLBILDEF", which the main
// window's command opens.
void registerBalanceSchemaEditor();

}  // namespace vandrel
