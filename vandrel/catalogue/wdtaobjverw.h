#pragma once
// The catalogue window WDTAOBJVERW ("Objektverwaltung"): the current
// profile's catalogue as a tree by key number and the current entry on
// eleven tab pages, of which only the shown one is linked to the window's
// own catalogue server. Once a second it rechecks its Apply button and the
// tab images (red: nothing to edit on the page, green: something).
//
// The pages are created by class name (platform::gui::WindowClasses); a page
// class not registered yet is stood in for by a page without controls.

#include "vandrel/catalogue/mytabcontrol.h"
#include "vandrel/catalogue/objverwpage.h"
#include "vexaclas/mydatawindow.h"

#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>

#include "ui_wdtaobjverw_vo.h"

class QProgressBar;

namespace tolvadb {
class dbObjVerw;
}

namespace vandrel {

class ApplicationDdeServer;

// One page of the catalogue window: tab symbol, caption, tool tip, page class.
struct ObjVerwTab {
    const char *symbol;
    const char *caption;
    const char *toolTip;
    const char *pageClass;
};
inline constexpr int kObjVerwPages = 11;
extern const std::array<ObjVerwTab, kObjVerwPages> kObjVerwTabs;

// The generated layout: caption, controls, and the catalogue server (the
// given one or a dbObjVerw of its own).
class WDTAOBJVERW_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    WDTAOBJVERW_VO(Window *owner, int controlId = 0, tolvadb::dbObjVerw *server = nullptr,
                   const platform::Value &extra = {});
    ~WDTAOBJVERW_VO() override;

    tolvadb::dbObjVerw *catalogue() const { return server_; }
    platform::Value CODE_NR() const;
    void setCODE_NR(const platform::Value &v);
    platform::Value TYPUS() const;
    void setTYPUS(const platform::Value &v);

    Ui::WDTAOBJVERW_VO ui;

protected:
    std::unique_ptr<tolvadb::dbObjVerw> ownServer_;
    tolvadb::dbObjVerw *server_ = nullptr;
};

class WDTAOBJVERW : public WDTAOBJVERW_VO, public ObjVerwHost {
    Q_OBJECT
public:
    // Timer of the Apply-button and tab-image check.
    static constexpr int kCheckTimer = 1;

    explicit WDTAOBJVERW(Window *owner);
    // False when the catalogue table could not be opened (its server warned);
    // such a window is not shown.
    bool opened() const;

    const platform::gui::Handlers &handlers() const override;

    // ---- The page protocol's window side. ----
    ObjVerwState &STATE() override { return state_; }
    platform::data::DataServer *SERVER() const override { return Server(); }
    QList<ObjVerwPage *> ATABS() const override { return pages_; }
    const QStringList &SUPPORTPATH() const override { return supportPath_; }
    const QStringList &LINETYPES() const override { return lineTypes_; }
    MYTABCONTROL *TABCONTROL() const { return ui.TABOBJVERW; }
    platform::gui::TreeView *TVFESTSETZ() const { return ui.TVFESTSETZ; }

    bool LGEAENDERT() const { return changed_; }
    bool LBAUMNEU() const { return treeChanged_; }
    int NAKTTAB() const { return current_; }

    void INITTREEVIEW();
    void INITDATA();
    void UNLINKALLTABS();
    void LINKCURRENTTAB();
    void CHKPBSAVE();
    void CHKIMAGES();
    void SETIMAGE(platform::Symbol tab, int image);
    // The save question: true when the caller may leave the entry.
    bool SAVERECORD();
    void PBABBRUCH() { EndWindow(); }

    // ---- Record commands (objverwcommands.cpp). ----
    // "Neu...": the save question, the key from the input dialog, NEWENTRY.
    void PBNEU();
    // Takes a typed key: a valid, new key becomes a new entry (with the
    // values of AKOPIE when it holds a copy); then page 1 is shown.
    void NEWENTRY(const QString &typed);
    void PBCOPY();
    void PBLOESCHEN();
    // "Übernehmen": writes the entry, rebuilding the tree when it is new or
    // its text was typed in; tells the DDE server and RURADuve.
    void PBSAVE();
    void PBSUCHEN();
    void PBSUCHENAME();
    void PBZURUECK();
    void PBVOR();
    // Draws the current entry in the CAD host.
    virtual void PBDRAW();
    // Tells "RURADuve.Application": REFRESHLIST or RECORDCHANGE.
    void CHKRURADUVE(platform::Symbol action);
    void EditChange(const platform::gui::ControlEvent &e) override;
    const platform::Value &AKOPIE() const { return copy_; }

    void Notify(int code, const platform::Value &description = {}) override;
    bool Dispatch(QEvent *event) override;
    void TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e) override;
    void TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e) override;
    void TabSelect(const platform::gui::TabSelectEvent &e) override;
    bool QueryClose() override;
    void Destroy() override;

private:
    // Unlinks page NAKTTAB, links page index and has it reload.
    void switchLinkedPage(int index);
    // Shows page 1 ("Topologie") as the linked page.
    void showFirstPage();
    // Marks the record as changed by the user, where the table has USERMOD.
    void markUserModified();
    // Writes the current record; a refusal (another station's lock) is
    // told and leaves the changes in the buffer.
    bool writeRecord();
    void writeRefused();
    // The owner's application DDE server; nullptr without one.
    ApplicationDdeServer *ddeServer() const;
    // Selects the current entry's item in the tree (nothing at end of file).
    void selectCurrentItem();
    // The catalogue's rows changed as a whole (its table opened again on new
    // files): the tree is built from them anew, and the window stays on its
    // entry where the rows still have it, else goes to the first.
    void renewTree();
    // Search dialog over the catalogue with the fields of one line.
    void search(const QStringList &fields);
    bool hasCurrentRecord() const;
    void writeNewEntryValues();

    void createPages(const std::function<void()> &step);
    ObjVerwPage *createPage(const char *pageClass);
    // Repaints what changed (the progress bar) without taking user input.
    static void repaint();
    void setStatusText(const QString &text);
    QProgressBar *progressBar() const;
    tolvadb::dbObjVerw *catalogueServer() const;

    ObjVerwState state_;
    QList<ObjVerwPage *> pages_;
    QStringList supportPath_;
    QStringList lineTypes_;
    platform::Value copy_;  // AKOPIE
    bool changed_ = false;
    bool treeChanged_ = false;
    int current_ = 1;
    bool building_ = false;
    bool reselecting_ = false;
};

// Registers WDTAOBJVERW under its name for the main menu.
void registerCatalogueWindow();

}  // namespace vandrel
