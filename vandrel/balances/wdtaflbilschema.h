#pragma once
// The schema page of the balance window ("Schematische Darstellung
// Flächen"): the drawing's area rows summed along a chosen balance schema and
// shown as a tree of the top, its groups and the measured areas, with the
// number of rows the schema does not hold. On a window on top with AutoZoom
// a selected area makes the CAD host zoom to its object.

#include "tolvadb/dbflbil.h"
#include "vexaclas/mydatawindow.h"

#include <QList>
#include <cstdint>
#include <memory>

#include "ui_wdtaflbilschema_vo.h"

namespace vandrel {

class WDTAFLBIL;
class FLSERVER;

class WDTAFLBILSCHEMA_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    WDTAFLBILSCHEMA_VO(Window *owner, int controlId);

    Ui::WDTAFLBILSCHEMA_VO ui;
};

// One node of the last build: a balance row (kind 1), a group or the top
// (kind 0, the top is always the last node).
struct SchemaNode {
    QString name;      // the row's designation as stored; group and top: the name in upper case
    QString code;      // the row's code without trailing blanks; "" for groups
    int kind = 0;      // 1 area, 0 group
    QString parent;    // the schema row's parent name; "ROOT" for the top
    std::int64_t units = 0;  // area or sum in whole units of the area field's last decimal place
    QString objectId;  // the row's object id as stored; "" for groups
};

class WDTAFLBILSCHEMA : public WDTAFLBILSCHEMA_VO {
    Q_OBJECT
public:
    WDTAFLBILSCHEMA(Window *owner, int controlId);
    ~WDTAFLBILSCHEMA() override;

    void FILLSCHEMATA();
    void BUILDTREEVIEWITEMS();
    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e) override;
    void Destroy() override;

    const QList<SchemaNode> &aItems() const { return aItems_; }
    // The decimals of the area field: areas and sums are shown with them.
    int decimals() const { return decimals_; }
    // The text of a node's area or sum.
    QString areaText(const SchemaNode &node) const;

private:
    WDTAFLBIL *owner() const;

    FLSERVER *area_ = nullptr;
    std::unique_ptr<tolvadb::dbFlBil> oFlBil_;
    std::unique_ptr<tolvadb::dbFlBilDef> oFlBilDef_;
    QList<SchemaNode> aItems_;
    int decimals_ = 0;
};

// Registers the page as the window class "WDTAFLBILSCHEMA", which the balance
// window shows as its first page.
void registerBalanceSchemaPage();

}  // namespace vandrel
