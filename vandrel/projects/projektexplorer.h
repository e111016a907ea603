#pragma once
// The project explorer: every project of the register as a tree with its six
// folder categories, beside it a list of all projects or of the files of the
// selected category. It opens, creates and deletes projects through the main
// window and reloads its tree when the main window's PROJEKTCHANGED is set.

#include "platform/gui/menu.h"
#include "platform/gui/treeview.h"
#include "vandrel/base/rebuildgate.h"
#include "vexaclas/myexplorer.h"
#include "vexaclas/mylistview.h"

#include <QPointer>
#include <QTimer>
#include <memory>

namespace outside::vexaserv {
class MyServer;
}

namespace vandrel {

class MainWindow;

class PROJTREEVIEW : public platform::gui::TreeView {
    Q_OBJECT
public:
    using TreeView::TreeView;
};

class PROJLISTVIEW : public vexaclas::MyListView {
    Q_OBJECT
public:
    using MyListView::MyListView;
};

// The tree's context menu: open, new, separator, delete.
class MNUPROJEKTEXPLORER : public platform::gui::Menu {
    Q_OBJECT
public:
    explicit MNUPROJEKTEXPLORER(QObject *parent = nullptr);
};

// One folder category of a project: its text, register field, tree images,
// list image and the registry value holding its file pattern (none: *.DWG).
struct ProjectCategory {
    const char *text;
    const char *field;
    int image, selectedImage, listImage;
    const char *patternValue;
};
const std::vector<ProjectCategory> &projectCategories();

class PROJEKTEXPLORER : public vexaclas::MyExplorer, public vexaclas::LVClickedSource {
    Q_OBJECT
public:
    explicit PROJEKTEXPLORER(Window *owner);
    ~PROJEKTEXPLORER() override;
    const platform::gui::Handlers &handlers() const override;

    platform::Symbol symLVClicked() const override { return clickedColumn_; }
    platform::Symbol SYMLVCLICKED() const { return clickedColumn_; }
    // The project the tree's last selection or click named; empty after a
    // click on the root.
    QString currentProject() const { return current_; }
    MNUPROJEKTEXPLORER *contextMenu() const { return menu_; }
    PROJTREEVIEW *tree() const;
    PROJLISTVIEW *list() const;

    void PROJEKTOEFFNEN(const QString &tab = QStringLiteral("TAB_INFO"), const QString &file = {});
    void PROJEKTLOESCHEN();
    // The context menu's "Projekt &neu": the main window's command.
    void DATEIPROJEKTNEU();

    void OPENSERVER();
    void BUILDTREEVIEWITEMS();
    void BUILDLISTVIEWCOLUMNS();
    // kind ROOT (all projects), PROJEKT (a project node) or SUBITEM (the
    // files of category of the register's current project).
    void BUILDLISTVIEWITEMS(platform::Symbol kind, const QString &category = {});
    void DELETELISTVIEWITEMS();
    void AUTOSIZE();
    // One tick of the 1 s timer: reloads the tree when the register changed.
    void TIMERTICK();

    void TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e) override;
    void TreeViewMouseButtonDown(const platform::gui::TreeViewMouseEvent &e) override;
    void TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e) override;
    void ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e) override;
    void ListViewMouseButtonDoubleClick(const platform::gui::ListViewMouseEvent &e) override;
    void ListViewColumnClick(const platform::gui::ListViewColumnClickEvent &e) override;
    void Close() override;
    void Destroy() override;

protected:
    // A drop on the tree changes nothing.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainWindow *mainWindow() const;
    void closeServer();
    void selectProject(platform::gui::TreeViewItem *item, bool autosize);
    void selectCategory(platform::gui::TreeViewItem *item, bool autosize);
    void enableProjectItems(bool on);

    std::shared_ptr<outside::vexaserv::MyServer> server_;
    QPointer<MNUPROJEKTEXPLORER> menu_;
    QString current_;
    platform::gui::ListViewItem *clickedItem_ = nullptr;
    platform::Symbol clickedColumn_;
    QTimer timer_;
    // Held while the explorer asks (the rebuild's own question, a deletion's)
    // and while it rebuilds: the timer leaves the register alone meanwhile.
    RebuildGate gate_;
};

// Deletes the register record of the project whose trimmed, upper-cased NAME
// equals that of name; refuses an open project. Says what went wrong under
// caption; true when the record was deleted.
bool deleteProjectRecord(outside::vexaserv::MyServer &server, MainWindow *main, const QString &name,
                         const QString &caption, QObject *owner);

// Registers the explorer under kProjectExplorerClass, which the main window
// opens at start and from "&Projektexplorer".
void registerProjectExplorer();

}  // namespace vandrel
