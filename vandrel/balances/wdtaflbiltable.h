#pragma once
// The table pages of the balance window: the area, line or quantity table of
// a drawing in a list, one row per measured object. A click on a row selects
// its object (and zooms the CAD host to it when the window is on top with
// AutoZoom on); "&Zeigen..." zooms on demand. The outputs put the table out
// as a detail and a per-key cumulated statement.

#include "tolvadb/balancetables.h"
#include "vandrel/balances/balancehost.h"
#include "vandrel/balances/balanceoutput.h"
#include "vexaclas/mydatawindow.h"

#include "ui_wdtaflbiltable_vo.h"

namespace vandrel {

class WDTAFLBILTABLE_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    WDTAFLBILTABLE_VO(Window *owner, int controlId);

    Ui::WDTAFLBILTABLE_VO ui;
};

class WDTAFLBILTABLE : public WDTAFLBILTABLE_VO {
    Q_OBJECT
public:
    // kind: what the table holds, which decides the columns and the
    // converted value. table: the balance table, handed over standing on its
    // first row; nullptr takes the owner's server.
    WDTAFLBILTABLE(Window *owner, int controlId, FLSERVER *table, BalanceKind kind);

    const platform::gui::Handlers &handlers() const override;

    void BUILDLISTVIEWCOLUMNS(BalanceKind kind);
    void BUILDLISTVIEWITEMS(BalanceKind kind);
    void ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e) override;
    void CHKPBZEIGEN();
    void PBZEIGEN();
    void AUTOSIZE();

    // Copies the table to the clipboard as tab-separated text; confirm shows
    // the information box afterwards.
    virtual void PBKOPIEREN(bool confirm = true);
    virtual void PBDRUCKEN();
    virtual void PBEXCEL();

    const QString &COBJID() const { return cObjId_; }
    FLSERVER *table() const { return table_; }
    vexaclas::MyListView *list() const { return ui.LVBILANZ; }

    // The clipboard text of a table in its current order; the table ends on
    // its first row.
    static QString clipboardText(FLSERVER &table, BalanceKind kind);

protected:
    BalanceHost *host() const { return BalanceHost::of(*this); }
    // Print and spreadsheet output of the page's table as the kind.
    void printTable(BalanceKind kind);
    void exportTable(BalanceKind kind);
    void copyToClipboard(BalanceKind kind, bool confirm);

    FLSERVER *table_ = nullptr;

private:
    QString cObjId_;
};

class WDTALINEBILTABLE : public WDTAFLBILTABLE {
    Q_OBJECT
public:
    using WDTAFLBILTABLE::WDTAFLBILTABLE;
    void PBKOPIEREN(bool confirm = true) override;
    void PBDRUCKEN() override;
    void PBEXCEL() override;
};

class WDTAMENGBILTABLE : public WDTAFLBILTABLE {
    Q_OBJECT
public:
    using WDTAFLBILTABLE::WDTAFLBILTABLE;
    void PBKOPIEREN(bool confirm = true) override;
    void PBDRUCKEN() override;
    void PBEXCEL() override;
};

}  // namespace vandrel
