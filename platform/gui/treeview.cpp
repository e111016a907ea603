/*
 * Implements a tree view whose items are found by their upper-cased name through a hash the view
 * keeps, with children that can be made on demand. Items register in byName_ as they are added,
 * and an item's destructor drops its own entry; forgetNames unlinks every item before the view or
 * its contents go, so no destructor reaches a hash that is gone. Children promised by
 * AddChildrenLater wait in the parent's later_ maker and are made on expansion, when the tree is
 * walked below the parent, or when a name lookup fails; unmade_ counts the parents still waiting.
 * Icons are built from the image list when items are drawn, and are cached per pair of images.
 */
#include "treeview.h"

#include "controls.h"
#include "platform/core/cp1252.h"
#include "menu.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace platform::gui {

// The symbol's name goes in as it stands as the upper name, while the string overload upper-cases
// its name with upperCp1252, so both reach the same byName_ key.
TreeViewItem::TreeViewItem(Symbol name, const QString &text, const Value &value, int image, int selectedImage,
                           bool bold)
    : TreeViewItem(text, value, image, selectedImage, bold, name.name())
{
}

TreeViewItem::TreeViewItem(const QString &name, const QString &text, const Value &value, int image,
                           int selectedImage, bool bold)
    : TreeViewItem(text, value, image, selectedImage, bold, upperCp1252(name))
{
}

TreeViewItem::TreeViewItem(const QString &text, const Value &value, int image, int selectedImage, bool bold,
                           const QString &upperName)
    : QTreeWidgetItem(QTreeWidgetItem::UserType + 1), name_(upperName), value_(value), image_(image),
      selectedImage_(selectedImage)
{
    setText(0, text);
    if (bold)
        SetBold(true);
}

TreeViewItem::~TreeViewItem()
{
    // Only a registered item removes its entry, which then points at this item; registerName and
    // forgetNames clear registeredIn_ whenever the entry passes to another item or is dropped.
    if (registeredIn_)
        registeredIn_->byName_.remove(name_);
}

void TreeViewItem::SetImages(int image, int selectedImage)
{
    image_ = image;
    selectedImage_ = selectedImage;
    // Changing the data makes the view redraw, and data() then asks the tree for the icon of the
    // new pair.
    emitDataChanged();
}

void TreeViewItem::SetBold(bool bold)
{
    QFont f = font(0);
    f.setBold(bold);
    setFont(0, f);
}

QVariant TreeViewItem::data(int column, int role) const
{
    if (column != 0 || role != Qt::DecorationRole)
        return QTreeWidgetItem::data(column, role);
    auto *tree = qobject_cast<TreeView *>(treeWidget());
    // A selected image of 0 falls back to the normal image: image 3 and selected 0 ask for
    // iconFor(3, 3).
    const QIcon icon = tree ? tree->iconFor(image_, selectedImage_ ? selectedImage_ : image_) : QIcon();
    return icon.isNull() ? QVariant() : QVariant(icon);
}

TreeView::TreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Entries are never cut short with "...": the column is as wide as the
    // widest entry, and a narrower view scrolls sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setItemDelegate(new CutTextDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    viewport()->installEventFilter(this);
    // Children still to be made are made before the view lays them out.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { makeChildren(itemFromIndex(index)); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now, QTreeWidgetItem *before) {
        emit selectionChangedItems(itemOf(now), itemOf(before));
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        if (menu_)
            menu_->PopupAt(viewport()->mapToGlobal(pos));
    });
}

bool TreeView::AddItem(Symbol parent, TreeViewItem *item)
{
    if (parent.isEmpty())
        return AddChild(nullptr, item);
    if (TreeViewItem *p = named(parent.name()))
        return AddChild(p, item);
    delete item;
    return false;
}

bool TreeView::AddChild(TreeViewItem *parent, TreeViewItem *item)
{
    // The tree owns the item from this call on, so an item refused because its parent is outside
    // this tree is deleted.
    if (parent && parent->treeWidget() != this) {
        delete item;
        return false;
    }
    if (!parent)
        addTopLevelItem(item);
    else
        parent->addChild(item);
    // Only the item itself is registered, not any children it already carries.
    registerName(item);
    return true;
}

bool TreeView::AddChildren(TreeViewItem *parent, const QList<TreeViewItem *> &items)
{
    if (parent && parent->treeWidget() != this) {
        qDeleteAll(items);
        return false;
    }
    // The batch insert takes base-class pointers, so the list is copied into a plain one.
    QList<QTreeWidgetItem *> plain;
    plain.reserve(items.size());
    for (TreeViewItem *item : items)
        plain << item;
    if (!parent)
        addTopLevelItems(plain);
    else
        parent->addChildren(plain);
    for (TreeViewItem *item : items)
        registerName(item);
    return true;
}

bool TreeView::AddChildrenLater(TreeViewItem *parent, TreeViewItemMaker make)
{
    if (!parent || parent->treeWidget() != this || !make)
        return false;
    // The earlier maker runs first, so its children come before the new ones; unmade_ is counted
    // once per parent, not once per promise.
    if (parent->later_) {
        // After the children promised before.
        make = [before = std::move(*parent->later_), after = std::move(make)] { return before() + after(); };
    } else {
        ++unmade_;
    }
    parent->later_ = std::make_unique<TreeViewItemMaker>(std::move(make));
    // The expand arrow shows although the parent has no children yet.
    parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // An already expanded parent gets no further expanded signal, so its children are made at
    // once.
    if (parent->isExpanded())
        makeChildren(parent);
    return true;
}

void TreeView::makeChildren(QTreeWidgetItem *item)
{
    TreeViewItem *parent = itemOf(item);
    if (!parent || !parent->later_)
        return;
    // The maker is taken out before it runs, so any further call for this parent, including one
    // from MakeAllChildren, finds nothing to do and never runs it twice.
    const std::unique_ptr<TreeViewItemMaker> make = std::move(parent->later_);
    if (unmade_ > 0)
        --unmade_;
    // Once made, a parent that got no children shows no arrow.
    parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    AddChildren(parent, (*make)());
}

void TreeView::MakeAllChildren()
{
    // Each pass collects the waiting items first and makes them afterwards, because making changes
    // the tree the iterator walks; passes repeat while any remain.
    while (unmade_ > 0) {
        QList<QTreeWidgetItem *> waiting;
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            if (auto *item = itemOf(*it); item && item->later_)
                waiting << item;
        // Example: two promises, one parent deleted: unmade_ is 2, the first pass makes one (1
        // left), and the next pass finds none and sets it to 0.
        if (waiting.isEmpty())
            unmade_ = 0;  // the rest were deleted unmade
        for (QTreeWidgetItem *item : std::as_const(waiting))
            makeChildren(item);
    }
}

void TreeView::registerName(TreeViewItem *item)
{
    // The first item of a name keeps it while it is in the tree.
    if (TreeViewItem *&registered = byName_[item->name_]; !registered || registered->treeWidget() != this) {
        if (registered)
            registered->registeredIn_ = nullptr;
        registered = item;
        item->registeredIn_ = this;
    }
}

TreeViewItem *TreeView::GetItem(Symbol name) const
{
    return named(name.name());
}

TreeViewItem *TreeView::GetItem(const QString &name) const
{
    return named(upperCp1252(name));
}

TreeViewItem *TreeView::named(const QString &upperName) const
{
    // An item taken out of the tree is not found until it is deleted.
    const auto find = [&] {
        TreeViewItem *item = byName_.value(upperName);
        return item && item->treeWidget() == this ? item : nullptr;
    };
    TreeViewItem *item = find();
    // A name under a collapsed parent is thus still found; a name held by no item makes every
    // pending child once.
    if (!item && unmade_ > 0) {
        // Making children changes what the tree holds, not what it shows.
        const_cast<TreeView *>(this)->MakeAllChildren();
        item = find();
    }
    return item;
}

bool TreeView::DeleteItem(Symbol name)
{
    TreeViewItem *item = named(name.name());
    if (!item)
        return false;
    // The destructors of the item and its children remove their own names.
    delete item;
    return true;
}

TreeView::~TreeView()
{
    // The items outlive this part of the tree (the base deletes them).
    forgetNames();
}

void TreeView::DeleteAll()
{
    // Names are dropped before clear deletes the items, and the count is zeroed because every
    // promise went with its item.
    forgetNames();
    clear();
    unmade_ = 0;
}

void TreeView::forgetNames()
{
    for (TreeViewItem *item : std::as_const(byName_))
        item->registeredIn_ = nullptr;
    byName_.clear();
}

bool TreeView::SelectItem(Symbol name)
{
    TreeViewItem *item = named(name.name());
    if (item)
        SelectItem(item);
    return item != nullptr;
}

void TreeView::SelectItem(TreeViewItem *item)
{
    setCurrentItem(item);
}

TreeViewItem *TreeView::GetSelectedItem() const
{
    return itemOf(currentItem());
}

bool TreeView::Expand(Symbol name)
{
    TreeViewItem *item = named(name.name());
    if (item)
        item->setExpanded(true);
    return item != nullptr;
}

bool TreeView::Collapse(Symbol name)
{
    TreeViewItem *item = named(name.name());
    if (item)
        item->setExpanded(false);
    return item != nullptr;
}

TreeViewItem *TreeView::GetFirstChildItem(TreeViewItem *item) const
{
    if (!item)
        return itemOf(topLevelItem(0));
    // The parent's promised children are made first, so a parent with pending children returns its
    // first child instead of nullptr.
    const_cast<TreeView *>(this)->makeChildren(item);
    return itemOf(item->child(0));
}

TreeViewItem *TreeView::GetNextSiblingItem(TreeViewItem *item) const
{
    if (!item)
        return nullptr;
    QTreeWidgetItem *parent = item->parent();
    // Past the last top-level item, topLevelItem returns nullptr, and so does itemOf.
    if (!parent)
        return itemOf(topLevelItem(indexOfTopLevelItem(item) + 1));
    // The children still to be made follow those made.
    const_cast<TreeView *>(this)->makeChildren(parent);
    return itemOf(parent->child(parent->indexOfChild(item) + 1));
}

TreeViewItem *TreeView::GetParentItem(TreeViewItem *item) const
{
    return item ? itemOf(item->parent()) : nullptr;
}

TreeViewItem *TreeView::GetPreviousVisibleItem(TreeViewItem *item) const
{
    return item ? itemOf(itemAbove(item)) : nullptr;
}

TreeViewItem *TreeView::ItemAt(QPoint position) const
{
    return itemOf(itemAt(position));
}

QIcon TreeView::iconFor(int image, int selectedImage)
{
    if (!images_)
        return {};
    // Items share the icon of their pair of images; a tree of many items
    // would otherwise draw its few images once per item.
    const std::pair<int, int> key(image, selectedImage);
    // Items with the same pair of images share one cached icon.
    if (auto it = icons_.constFind(key); it != icons_.constEnd())
        return *it;
    QIcon icon;
    const QSize size = images_->ImageSize();
    const QIcon normal = images_->Image(image);
    const QIcon selected = images_->Image(selectedImage);
    // A missing image leaves its mode out; an icon with neither image is null, and data() then
    // returns an empty QVariant.
    if (!normal.isNull())
        icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    if (!selected.isNull())
        icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    icons_.insert(key, icon);
    return icon;
}

void TreeView::SetImageList(ImageListRef images)
{
    images_ = std::move(images);
    // Cached icons belong to the old list, so they are dropped.
    icons_.clear();
    if (images_)
        setIconSize(images_->ImageSize());
    // The items take their icons from the list when they are drawn.
    viewport()->update();
}

void TreeView::SetContextMenu(Menu *menu)
{
    menu_ = menu;
}

void TreeView::SetLabelEditing(bool on)
{
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                       : QAbstractItemView::NoEditTriggers);
    // Only items already in the tree change; items added later keep their own flags.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        (*it)->setFlags(on ? (*it)->flags() | Qt::ItemIsEditable : (*it)->flags() & ~Qt::ItemIsEditable);
}

bool TreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // The signals report the item under the mouse (nullptr on empty space), and the event
        // still goes on to the tree, which handles it as usual.
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint pos = me->position().toPoint();
        TreeViewItem *item = ItemAt(pos);
        if (event->type() == QEvent::MouseButtonPress)
            emit mouseButtonDown(item, me->button(), pos);
        else
            emit mouseButtonDoubleClick(item, me->button(), pos);
    }
    return QTreeWidget::eventFilter(watched, event);
}

}  // namespace platform::gui
