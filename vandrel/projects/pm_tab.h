#pragma once
// PM_TAB: the file pages of the project window (raster data, attribute data,
// texts, tables, multimedia). A page lists the files of one project folder
// for a chosen mask, opens a file with the desktop's program for it, starts
// the default program of the type for a new file and erases a file after a
// question. Its view and mask are kept in the registry under its NAME. A
// page without an absolute folder lists nothing and its commands do nothing.

#include "vandrel/projects/wdtapm.h"
#include "vexaclas/mydatawindow.h"

#include <chrono>

#include "ui_tab_projekte_dateien.h"

class QFileSystemWatcher;

namespace vandrel {

class PM_MENU;

// The generated layout.
class TAB_PROJEKTE_DATEIEN : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    explicit TAB_PROJEKTE_DATEIEN(Window *owner);
    Ui::TAB_PROJEKTE_DATEIEN ui;
};

class PM_TAB : public TAB_PROJEKTE_DATEIEN, public ProjectPage {
    Q_OBJECT
public:
    // The masks of the type box, in the order given to it (it shows them sorted).
    static const QStringList kMasks;

    explicit PM_TAB(Window *owner, int controlId = 0);
    ~PM_TAB() override;
    const platform::gui::Handlers &handlers() const override;

    // Properties.
    const QString &PFAD() const { return pfad_; }
    void setPFAD(const QString &folder) override { pfad_ = folder; }
    const QString &TYP() const { return typ_; }
    // Also selects the mask in the type box.
    void setTYP(const QString &mask) override;
    const QString &NAME() const { return name_; }
    void setNAME(const QString &name) override { name_ = name; }
    int ICONINDEX() const { return iconIndex_; }
    void setICONINDEX(int image) override { iconIndex_ = image; }
    void setIMAGELIST(platform::gui::ImageListRef images) override;
    const QString &STARTDATEI() const { return startFile_; }
    void setSTARTDATEI(const QString &file) override { startFile_ = file; }
    // The last file item clicked, while the file is listed; cleared on close.
    platform::gui::ListViewItem *SELECTEDITEM() const;
    QString selectedFile() const override;

    void CREATELISTVIEWCOLUMNS() override;
    void CREATELISTVIEWITEMS() override;
    void VIEWICONS() { setView(1); }
    void VIEWSMALLICONS() { setView(2); }
    void VIEWLIST() { setView(3); }
    void VIEWDETAIL() { setView(4); }
    void MODIFYVIEW();
    // Restores the stored view (else unchanged) and mask (else "*.*").
    void restoreSettings();

    // Opens STARTDATEI (then emptied), else the selected file, with the
    // desktop's program for it.
    void PB_BEARBEITEN() override;
    // Starts the default program of the listed files' type (the first
    // file's, else the mask's) without a document, in the page's folder.
    // A mask without a plain extension, a type without a program and a
    // program that does not start are told in a message box.
    void PB_NEU() override;
    // Erases the selected file after a question; the selection goes with it.
    void PB_LOESCHEN() override;

    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e) override;
    // A double click on a file opens it; on an empty part it does nothing.
    void ListViewMouseButtonDoubleClick(const platform::gui::ListViewMouseEvent &e) override;
    void Close() override;

    PM_MENU *contextMenu() const { return menu_; }
    QFileSystemWatcher *watcher() const { return watcher_; }
    // Rescans a moment later (folder changed, window activated); a hidden
    // page waits for its show.
    void requestRescan();
    static constexpr int kRescanTimer = 1;
    static constexpr std::chrono::milliseconds kRescanDelay{250};
    bool Dispatch(QEvent *event) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setView(int value);
    void selectFile(platform::gui::ListViewItem *item);
    void clearSelection();
    QString folder() const;

    PM_MENU *menu_ = nullptr;
    QFileSystemWatcher *watcher_ = nullptr;
    bool frameFollowed_ = false;
    bool selected_ = false;
    QString selectedName_;
    QString pfad_;
    QString typ_;
    QString name_;
    int iconIndex_ = 0;
    QString startFile_;
};

// Registers the tab under its class name; the project window builds its tabs
// by class name.
void registerProjectTab();

}  // namespace vandrel
