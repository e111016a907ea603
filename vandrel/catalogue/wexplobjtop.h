#pragma once
// The object list window of a drawing: a top-most tool window with the
// objects the add-on measured into the drawing's balance tables (areas,
// lines, points), in the tables' record order. Selecting an object zooms the
// CAD host to it and brings the host to the front. The application owns the
// window; the project window that opened it ends it. The tables are read
// once, when the window is built.

#include "platform/gui/explorerwindow.h"

namespace vandrel {

class WEXPLOBJTOP : public platform::gui::ExplorerWindow {
    Q_OBJECT
public:
    // folder: the attribute-data folder; drawing: the drawing name (without
    // extension). Built hidden until SHOW.
    WEXPLOBJTOP(platform::gui::Window *owner, const QString &folder, const QString &drawing);

    void INITTREEVIEW();
    void INITDATA(const QString &folder, const QString &drawing);
    void SHOW();
    void HIDE();
    void AUSBLENDEN();
    bool VISIBLE() const { return wanted_; }
    void DESTROY() { EndWindow(); }

    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    void TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e) override;
    void TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e) override;
    void Destroy() override;

    platform::gui::TreeViewItem *currentItem() const { return current_; }

private:
    platform::gui::TreeViewItem *current_ = nullptr;
    bool wanted_ = false;
    QPoint position_;
};

}  // namespace vandrel
