#pragma once
// The schema page of the balance window ("Schematische Darstellung
// Flächen"): the drawing's area rows summed along a chosen balance schema and
// shown as a tree of the top, its groups and the measured areas, with the
// number of rows the schema does not hold. On a window on top with AutoZoom
// a selected area makes the CAD host zoom to its object. The tree is printed
// through "FlBilSch.rpt" and written as sheet 4 of the window's workbook.

#include "tolvadb/dbflbil.h"
#include "vandrel/balances/balancehost.h"
#include "vexaclas/mydatawindow.h"

#include <QList>
#include <cstdint>
#include <memory>

#include "ui_wdtaflbilschema_vo.h"

namespace tolvadb {
class FLSERVER;
}

namespace vandrel {

using tolvadb::FLSERVER;

class WDTAFLBILSCHEMA_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    WDTAFLBILSCHEMA_VO(Window *owner, int controlId);

    Ui::WDTAFLBILSCHEMA_VO ui;
};

// One node of the last build: a balance row (kind 1), a group or the top
// (kind 0, the top is always the last node).
struct SchemaNode {
    QString name;      // the row's designation without trailing blanks; group and top: the name in upper case
    QString code;      // the row's code without trailing blanks; "" for groups
    int kind = 0;      // 1 area, 0 group
    QString parent;    // the schema row's parent name; "ROOT" for the top
    std::int64_t units = 0;  // area or sum in whole units of the area field's last decimal place
    QString objectId;  // the row's object id as stored; "" for groups
};

// One line of the printout and the sheet: the node's tree text, its name and
// its depth (1 for the top).
struct SchemaPrintEntry {
    QString text;
    QString name;
    int level = 1;
};

class WDTAFLBILSCHEMA : public WDTAFLBILSCHEMA_VO {
    Q_OBJECT
public:
    WDTAFLBILSCHEMA(Window *owner, int controlId);
    ~WDTAFLBILSCHEMA() override;

    const platform::gui::Handlers &handlers() const override;
    // False when a schema table could not be opened (a box said why).
    bool opened() const { return oFlBil_->Used() && oFlBilDef_->Used(); }

    void FILLSCHEMATA();
    void BUILDTREEVIEWITEMS();
    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e) override;
    void Destroy() override;

    // The tree as lines: each node followed by its members, depth first, in
    // the order the tree shows them; empty without nodes.
    QList<SchemaPrintEntry> GETPRINTARRAY() const;
    // Prints the tree through "FlBilSch.rpt" from a work table FLPR.DBF in a
    // folder of its own, removed afterwards; beeps and shows nothing when
    // that table cannot be written. False when nothing was shown.
    bool PBDRUCKEN();
    // Writes sheet 4 "Flächenbilanzschema" of the window's workbook, bringing
    // the workbook to four sheets; nothing without nodes.
    void PBEXCEL();

    const QList<SchemaNode> &aItems() const { return aItems_; }
    // The decimals of the area field: areas and sums are shown with them.
    int decimals() const { return decimals_; }
    // The text of a node's area or sum.
    QString areaText(const SchemaNode &node) const;
    // The text of a node's tree item and print line.
    QString itemText(const SchemaNode &node) const;

private:
    BalanceHost *host() const { return BalanceHost::of(*this); }

    FLSERVER *area_ = nullptr;
    std::unique_ptr<tolvadb::dbFlBil> oFlBil_;
    std::unique_ptr<tolvadb::dbFlBilDef> oFlBilDef_;
    QList<SchemaNode> aItems_;
    // Each node's parent node in aItems_ (-1 for the top), as the tree links them.
    QList<qsizetype> parentOf_;
    // Each node's text, as its item shows it.
    QStringList texts_;
    int decimals_ = 0;
};

// Registers the page as the window class "WDTAFLBILSCHEMA", which the balance
// window shows as its first page.
void registerBalanceSchemaPage();

}  // namespace vandrel
