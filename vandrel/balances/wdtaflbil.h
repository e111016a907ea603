#pragma once
// The balance window WDTAFLBIL ("Bilanz"): the balance tables of one drawing
// (areas, lines, quantities), one tab page per table with rows. Opened on top
// of all windows for the CAD add-on (with the AutoZoom box), else as an MDI
// child of its owner.

#include "tolvadb/balancetables.h"
#include "vandrel/balances/balancehost.h"
#include "vexaclas/mydatawindow.h"

#include <QList>
#include <memory>
#include <optional>

#include "ui_wdtaflbildata_vo.h"

namespace vandrel {

// The registry key of the AutoZoom setting (value "QuickZoom").
inline constexpr const char *kBalanceSettingsKey = "SOFTWARE\\Norvane\\Vandrel2000\\Projekt";

// The balance tables of a drawing that the balance window shows, opened
// before the window is built: the area table when it opened (the window's
// own server, with rows or without), the line and quantity tables only when
// they hold rows.
struct BalanceTables {
    QString areaPath;
    std::unique_ptr<FLSERVER> area;
    bool areaRows = false;
    std::unique_ptr<FLSERVER> lines;
    std::unique_ptr<FLSERVER> quantities;
};

// Opens the tables of areaPath's drawing (folder + "FL_" + drawing + ".DBF";
// need not exist). A table that cannot be read as a balance is named in a
// box and left out. When none holds rows, nullopt after the box "Keine
// Bilanzdaten vorhanden!" (none when a damaged table was named already).
// owner: the boxes' owner.
std::optional<BalanceTables> openBalanceTables(const QString &areaPath, QWidget *owner);

class WDTAFLBILDATA_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    WDTAFLBILDATA_VO(Window *owner, platform::gui::Placement placement);
    bool CHKZOOM() const { return ui.CHKZOOM->isChecked(); }
    void setCHKZOOM(bool on) { ui.CHKZOOM->setChecked(on); }

    Ui::WDTAFLBILDATA_VO ui;
};

class WDTAFLBIL : public WDTAFLBILDATA_VO, public BalanceHost {
    Q_OBJECT
public:
    // Builds the pages on tables of which one at least holds rows
    // (openBalanceTables); counts itself open with the application object
    // (LFLBILOPEN) until it is destroyed.
    WDTAFLBIL(Window *owner, BalanceTables tables, bool onTop = false);
    ~WDTAFLBIL() override;

    const platform::gui::Handlers &handlers() const override;

    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    void PBABBRUCH() { EndWindow(); }
    // Writes every page's sheet into one workbook (EXCEL holds it meanwhile),
    // saves it as "Bilanz " + drawing + ".xlsx" in a new folder under the
    // temporary folder and opens it with the desktop's program.
    void PBEXCEL();
    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void Destroy() override;

    const QString &DATEINAME() const override { return cDateiname_; }
    platform::Value EXCEL() const override { return oExcel_; }
    void setEXCEL(const platform::Value &excel) override { oExcel_ = excel; }
    bool ONTOP() const override { return lOnTop_; }
    bool QUICKZOOM() const override { return CHKZOOM(); }

    // The pages in the order they were added, by tab name.
    QList<platform::Symbol> pageNames() const { return pageNames_; }
    QList<Window *> pages() const { return pages_; }
    FLSERVER *areaTable() const override { return area_.get(); }
    FLSERVER *lineTable() const { return lines_.get(); }

private:
    void addPage(platform::Symbol name, const QString &caption, Window *page);

    std::unique_ptr<FLSERVER> area_;
    std::unique_ptr<FLSERVER> lines_;
    std::unique_ptr<FLSERVER> quantities_;
    QString cDateiname_;
    platform::Value oExcel_;
    QList<platform::Symbol> pageNames_;
    QList<Window *> pages_;
    bool lOnTop_ = false;
    bool counted_ = false;
};

// The balance window on the tables of areaPath's drawing: on top as a window
// of its own, else as an MDI child of owner. Not shown; the caller shows it.
// nullptr, after the boxes of openBalanceTables, when it would show nothing.
WDTAFLBIL *openBalanceWindow(platform::gui::Window *owner, const QString &areaPath, bool onTop = false);

}  // namespace vandrel
