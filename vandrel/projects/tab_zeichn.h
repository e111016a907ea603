#pragma once
// The drawings page TAB_ZEICHN of the project window: the files of the
// project's drawings folder for a chosen type, with its own drawing register
// server. A project without an absolute drawings folder lists nothing: an
// empty or relative folder would name the work folder.

#include "vandrel/projects/wdtapm.h"
#include "vexaclas/mydatawindow.h"

#include <chrono>
#include <functional>
#include <memory>

class QButtonGroup;
class QFileSystemWatcher;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tolvadb {
class dbZeichn;
}

namespace vexaclas {
class MyListView;
}

namespace vandrel {

class DWGCTRL;
class PM_MENU;

// The layout TAB_ZEICHNUNGEN: the controls under their names and the page's
// own register server (the given one, else a new one on ZEICHN.DBF).
class TAB_ZEICHNUNGEN : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    TAB_ZEICHNUNGEN(Window *owner, std::shared_ptr<tolvadb::dbZeichn> server = {});
    ~TAB_ZEICHNUNGEN() override;

    tolvadb::dbZeichn *registerServer() const { return register_.get(); }

    vexaclas::MyListView *LV_DATEIEN = nullptr;
    QGroupBox *GRB1 = nullptr;
    QLabel *FTNAME = nullptr;
    QCheckBox *CHKVORANSICHT = nullptr;
    vexaclas::MyListView *LVDATUM = nullptr;
    QButtonGroup *RBGDETAIL = nullptr;
    QRadioButton *RDBDETAIL = nullptr;
    QRadioButton *RDBGESAMT = nullptr;
    QPlainTextEdit *ZINFO = nullptr;
    QPushButton *PB_NEU_ = nullptr;  // the button "PB_NEU"
    QPushButton *PB_BEARBEITEN_ = nullptr;
    QPushButton *PBFLAECHE_ = nullptr;  // the button "PBFLAECHE"
    QGroupBox *GB_TYP = nullptr;
    QComboBox *CB_TYP = nullptr;
    QButtonGroup *RBG_ANSICHT = nullptr;
    QRadioButton *RB_GROSS = nullptr;
    QRadioButton *RB_KLEIN = nullptr;
    QRadioButton *RB_LISTE = nullptr;
    QRadioButton *RB_DETAIL = nullptr;
    DWGCTRL *OCXPREVIEW = nullptr;
    QPushButton *PBZUORDNEN_ = nullptr;  // the button "PBZUORDNEN"

private:
    std::shared_ptr<tolvadb::dbZeichn> register_;
};

class TAB_ZEICHN : public TAB_ZEICHNUNGEN, public ProjectPage {
    Q_OBJECT
public:
    explicit TAB_ZEICHN(Window *owner, std::shared_ptr<tolvadb::dbZeichn> server = {});
    ~TAB_ZEICHN() override;
    const platform::gui::Handlers &handlers() const override;

    // Properties.
    const QString &PFAD() const { return pfad_; }
    void setPFAD(const QString &folder) override { pfad_ = folder; }
    const QString &TYP() const { return typ_; }
    // Also shows the mask in the type combo box.
    void setTYP(const QString &mask) override;
    int ICONINDEX() const { return iconIndex_; }
    void setICONINDEX(int image) override { iconIndex_ = image; }
    void setIMAGELIST(platform::gui::ImageListRef images) override;
    const QString &STARTDATEI() const { return startFile_; }
    void setSTARTDATEI(const QString &file) override { startFile_ = file; }
    // The trimmed S_PFAD of the project record, as SETPATHS read it.
    const QString &attributeFolder() const { return attributeFolder_; }

    void SETPATHS();
    void CREATELISTVIEWCOLUMNS() override;
    void CREATELISTVIEWITEMS() override;
    // Brings the drawing register in step with the drawings in the folder:
    // per drawing one row for each file date seen and one undated row. Names
    // the register cannot hold (too long, outside cp1252) stay unregistered.
    void REFRESHDWGINFO();
    // SETPATHS, CREATELISTVIEWITEMS and REFRESHDWGINFO: what a showing of
    // the page renews (not a paint: widgets may not change while painting).
    // A user writing a note keeps focus, record and cursor.
    void rescan();
    bool LVORANSICHT() const { return preview_; }

    // The commands on drawings (the CAD host, the new-drawing dialog, the
    // balance window). They act only on a listed, selected file and do
    // nothing on a page without an absolute drawings folder.
    // Opens STARTDATEI when it names a drawing of the folder, else the
    // selected drawing; starts the host when it is not running.
    void PB_BEARBEITEN() override;
    // Asks for a name and template and creates (or opens) the drawing.
    void PB_NEU() override;
    // Erases the selected file after a question; the selection goes with it.
    void PB_LOESCHEN() override;
    // The balance window of the selected drawing's area table.
    void PBFLAECHE();
    // Assigns the selected drawing to the host's current project; starts no host.
    void PBZUORDNEN();
    // Loads the raster module the settings name into the host.
    void LOADRASTER();

    void VIEWICONS() { setView(1); }
    void VIEWSMALLICONS() { setView(2); }
    void VIEWLIST() { setView(3); }
    void VIEWDETAIL() { setView(4); }
    // Shows LV_DATEIEN as large icons, small icons, list or report for the
    // checked button 1 to 4 of RBG_ANSICHT; any other value changes nothing.
    void MODIFYVIEW();

    // Refills LVDATUM with the dated rows of the selected drawing from the
    // register's position on, and finds its undated row (NGESAMTSATZ, 0
    // when it has none). Leaves the register at its end.
    void REFRESHLVDATUM();

    // Shows the selected drawing in the preview when the preview is on.
    void SHOWVORANSICHT();
    // Restores view and type from the registry.
    void restoreSettings();

    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e) override;
    // Leaving the note edit stores the note.
    void EditFocusChange(const platform::gui::FocusChangeEvent &e) override;

    const QString &CSELNAME() const { return selectedName_; }
    long NGESAMTSATZ() const { return wholeRecord_; }
    int NDETAIL() const { return noteMode_; }

    // ---- Selection, context menu, rescans. ----
    // The item of the selected file (SELECTEDITEM): it outlives a click on
    // an empty part and a rescan that still lists the file, by name.
    platform::gui::ListViewItem *SELECTEDITEM() const;
    QString selectedFile() const override;
    // Forgets the selected file: no name, the commands on a file disabled,
    // no dates, no preview. A rescan does so when the file is gone.
    void clearSelection();
    PM_MENU *contextMenu() const { return menu_; }
    // A double click on a listed file opens it.
    void ListViewMouseButtonDoubleClick(const platform::gui::ListViewMouseEvent &e) override;
    // Rescans a moment later (the folder changed, the window was activated);
    // requests in between make one rescan. A hidden page waits for its show.
    void requestRescan();
    static constexpr int kRescanTimer = 1;
    static constexpr std::chrono::milliseconds kRescanDelay{250};
    // The folder and the selected file, watched for changes.
    QFileSystemWatcher *watcher() const { return watcher_; }
    bool Dispatch(QEvent *event) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setView(int value);
    // The project record's field, trimmed; empty without a project server.
    QString projectField(const char *field) const;
    // PFAD when it names a folder (absolute), else empty.
    QString drawingsFolder() const;
    // The selected drawing's area balance table in the attribute folder;
    // empty without that folder, a selection or a drawing that can have one.
    QString balanceTableFile() const;

    // Sets the register filter; the sync takes it off and puts it back.
    void setRegisterFilter(std::function<bool(const QString &name, long project)> keep, const QString &text);
    long projectNumber() const;
    // drawingsFolder() as a folder value (with its slash), else empty.
    QString commandFolder() const;
    // Goes to a register record, or to the end for 0; the note edit takes
    // text only on a row of the selected drawing.
    void goToRecord(long record);

    void selectFile(platform::gui::ListViewItem *item);
    platform::gui::ListViewItem *itemNamed(const QString &name) const;
    // Enables PBFLAECHE when the selected drawing has a balance table.
    void checkBalanceTable();
    // Preview, dates and note of the selection (SELECTEDITEM or none).
    void showSelection();
    // The register shows no record.
    void filterNoDrawing();
    // Why the last register sync that looked at the register wrote nothing
    // (empty: it could read it); a new reason is told in a box.
    void tellRegisterUnreadable(const QString &why);
    // Watches the listed folder and the selected file, nothing else.
    void watch();
    void followFrameActivation();

    PM_MENU *menu_ = nullptr;
    QFileSystemWatcher *watcher_ = nullptr;
    bool selected_ = false;  // SELECTEDITEM is set
    bool frameFollowed_ = false;
    std::function<bool(const QString &, long)> filter_;
    QString filterText_;
    QString pfad_;
    QString typ_;
    int iconIndex_ = 0;
    QString startFile_;
    QString attributeFolder_;
    QString selectedName_;
    long wholeRecord_ = 0;
    QString registerFault_;
    int noteMode_ = 0;
    bool preview_ = false;  // LVORANSICHT
};

// Registers the tab under its class name; the project window builds its tabs
// by class name.
void registerDrawingsTab();

}  // namespace vandrel
