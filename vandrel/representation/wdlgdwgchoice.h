#pragma once
// The block chooser "Datei für Block wählen...": every drawing (*.DWG) of a
// list of folders, in a list and nine at a time as previews in a 3 x 3 grid
// that a scroll bar slides through the list one file per step. DWG is the
// chosen block: the file name in upper case without folder and ".DWG", ""
// after cancelling.

#include "vexaclas/mydialogwindow.h"

#include "ui_wdlgdwgchoice_vo.h"

#include <QStringList>

#include <array>
#include <vector>

namespace vandrel {

class DWGCTRL;

class WDLGDWGCHOICE_VO : public vexaclas::MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGDWGCHOICE_VO(Window *owner);
    Ui::wdlgdwgChoice_VO ui;
};

class WDLGDWGCHOICE : public WDLGDWGCHOICE_VO {
    Q_OBJECT
public:
    // One drawing of the list: the name as the folder listing gives it and
    // the folder exactly as the caller passed it.
    struct Entry {
        QString name;
        QString folder;
    };

    // Lists the drawings of dirs (in order; a missing folder adds nothing),
    // fills the list and the grid and selects the first drawing, all under
    // the owner's wait pointer.
    WDLGDWGCHOICE(Window *owner, const QStringList &dirs);
    const platform::gui::Handlers &handlers() const override;

    // The result: the selection without folder, upper case, every ".DWG"
    // removed.
    QString DWG() const;
    // A cell's path, a list row's bare name or "".
    const QString &selection() const { return selection_; }
    // Sorted by upper-case name; drawings of the same name keep folder order.
    const std::vector<Entry> &files() const { return files_; }
    // Cell k (1..9).
    DWGCTRL *cell(int k) const { return cells_[size_t(k - 1)]; }

    void PBOK();
    void PBABBRUCH();
    void VERTICALSCROLL(const platform::gui::ControlEvent &e);
    void ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e) override;
    void OCXDWG1CLICK() { cellClick(1); }
    void OCXDWG2CLICK() { cellClick(2); }
    void OCXDWG3CLICK() { cellClick(3); }
    void OCXDWG4CLICK() { cellClick(4); }
    void OCXDWG5CLICK() { cellClick(5); }
    void OCXDWG6CLICK() { cellClick(6); }
    void OCXDWG7CLICK() { cellClick(7); }
    void OCXDWG8CLICK() { cellClick(8); }
    void OCXDWG9CLICK() { cellClick(9); }

    void SHOWPREVIEW();
    void HIDEGROUPBOX();
    void SELECTINLISTVIEW();
    void BUILDLISTVIEWCOLUMNS();
    void BUILDLISTVIEWITEMS();

private:
    void listFolders(const QStringList &dirs);
    void cellClick(int k);
    // Moves the scroll bar as the program, without a scroll event.
    void setPosition(int position);

    std::vector<Entry> files_;
    std::array<DWGCTRL *, 9> cells_{};
    std::array<QWidget *, 9> frames_{};
    std::array<QLabel *, 9> texts_{};
    QString selection_;
};

}  // namespace vandrel
