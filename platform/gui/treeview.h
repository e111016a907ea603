#pragma once
// Tree view whose items are found by their name (upper-cased as symbols
// are). Each item has a text, a value, an image and a selected image
// (numbers in the tree's image list) and a bold flag. Selection changes are
// reported whether the user or the program made them.

#include "platform/core/value.h"
#include "platform/gui/controls.h"
#include "platform/gui/menu.h"

#include <QHash>
#include <QPointer>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace platform::gui {

class TreeView;
class TreeViewItem;

// Makes the children of an item, in their order.
using TreeViewItemMaker = std::function<QList<TreeViewItem *>()>;

class TreeViewItem : public QTreeWidgetItem {
public:
    TreeViewItem(Symbol name, const QString &text, const Value &value = {}, int image = 0, int selectedImage = 0,
                 bool bold = false);
    // A name that is not interned: trees of many items made from data (one
    // name per record) do not fill the program's symbol table for good.
    TreeViewItem(const QString &name, const QString &text, const Value &value = {}, int image = 0,
                 int selectedImage = 0, bool bold = false);
    ~TreeViewItem() override;
    TreeViewItem(const TreeViewItem &) = delete;
    TreeViewItem &operator=(const TreeViewItem &) = delete;
    Symbol NameSym() const { return Symbol(name_); }
    const QString &Name() const { return name_; }  // upper-cased
    QString TextValue() const { return text(0); }
    void SetTextValue(const QString &text) { setText(0, text); }
    Value GetValue() const { return value_; }
    void SetValue(const Value &v) { value_ = v; }
    int ImageIndex() const { return image_; }
    int SelectedImageIndex() const { return selectedImage_; }
    void SetImages(int image, int selectedImage);
    bool Bold() const { return font(0).bold(); }
    void SetBold(bool bold);

private:
    friend class TreeView;
    TreeViewItem(const QString &text, const Value &value, int image, int selectedImage, bool bold,
                 const QString &upperName);
    // The icon comes from the tree's images when it is shown, not stored
    // per item: a tree of many items keeps no icon data per item.
    QVariant data(int column, int role) const override;
    // The tree that finds this item by its name, while it does.
    TreeView *registeredIn_ = nullptr;
    // Children still to be made (TreeView::AddChildrenLater).
    std::unique_ptr<TreeViewItemMaker> later_;
    QString name_;
    Value value_;
    int image_ = 0;
    int selectedImage_ = 0;
};

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;

    // Adds under the item named parent (empty: at the top level). The tree
    // takes ownership; an unknown parent refuses (and deletes) the item.
    bool AddItem(Symbol parent, TreeViewItem *item);
    // Adds under parent (nullptr: at the top level), which must be in this tree.
    bool AddChild(TreeViewItem *parent, TreeViewItem *item);
    // Adds items as the last children of parent, in their order and as one
    // insertion: a tree of many items is filled without a view update per
    // item. An unknown parent refuses (and deletes) the items.
    bool AddChildren(TreeViewItem *parent, const QList<TreeViewItem *> &items);
    // Children made when first needed: parent shows that it has children,
    // and make runs (its items added as by AddChildren) when parent is
    // expanded, or when the tree is walked below parent or searched by a
    // name it does not find. A large tree thus opens with its collapsed
    // parents alone. parent must be in this tree (else false, make unused).
    bool AddChildrenLater(TreeViewItem *parent, TreeViewItemMaker make);
    // Makes every child still to be made.
    void MakeAllChildren();
    TreeViewItem *GetItem(Symbol name) const;
    TreeViewItem *GetItem(const QString &name) const;
    bool DeleteItem(Symbol name);
    void DeleteAll();
    bool SelectItem(Symbol name);
    void SelectItem(TreeViewItem *item);
    TreeViewItem *GetSelectedItem() const;
    bool Expand(Symbol name);
    bool Collapse(Symbol name);
    TreeViewItem *GetFirstChildItem(TreeViewItem *item) const;  // nullptr: first top-level item
    TreeViewItem *GetNextSiblingItem(TreeViewItem *item) const;
    TreeViewItem *GetParentItem(TreeViewItem *item) const;
    TreeViewItem *GetPreviousVisibleItem(TreeViewItem *item) const;
    TreeViewItem *ItemAt(QPoint position) const;  // in viewport coordinates

    void SetImageList(ImageListRef images);
    const ImageListRef &GetImageList() const { return images_; }
    // The menu shown on a right click; the tree does not own it.
    void SetContextMenu(Menu *menu);
    Menu *ContextMenu() const { return menu_; }
    void SetLabelEditing(bool on);

signals:
    void selectionChangedItems(TreeViewItem *newItem, TreeViewItem *oldItem);
    void mouseButtonDown(TreeViewItem *item, Qt::MouseButton button, QPoint position);
    void mouseButtonDoubleClick(TreeViewItem *item, Qt::MouseButton button, QPoint position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TreeViewItem;
    TreeViewItem *itemOf(QTreeWidgetItem *item) const { return dynamic_cast<TreeViewItem *>(item); }
    void forgetNames();
    // Makes item's children still to be made, if any.
    void makeChildren(QTreeWidgetItem *item);
    // Registers the item under its name unless an item in the tree has it.
    void registerName(TreeViewItem *item);
    TreeViewItem *named(const QString &upperName) const;
    // The icon of an item with these images (numbers in the image list).
    QIcon iconFor(int image, int selectedImage);

    // The item registered under each name; an item leaves it when deleted.
    // A plain pointer rather than a persistent index: a tree of many items
    // is filled and emptied without the model tracking one index per item.
    QHash<QString, TreeViewItem *> byName_;
    ImageListRef images_;
    QHash<std::pair<int, int>, QIcon> icons_;
    QPointer<Menu> menu_;
    // Items with children still to be made; may count deleted ones.
    qsizetype unmade_ = 0;
};

}  // namespace platform::gui
