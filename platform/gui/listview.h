#pragma once
// List view: items with a typed value per named column, shown in report,
// icon, small icon or list mode. The sort routine compares two items; the
// two sort style bits make new items go in by their text, as the desktop's
// list control does. The items are plain objects behind one table model,
// so a row costs its cells and no per-cell model objects: lists of a
// hundred thousand rows stay small and fill fast.

#include "platform/core/value.h"
#include "platform/gui/controls.h"
#include "platform/gui/menu.h"

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QListView;
class QTreeView;

namespace platform::gui {

class ListView;
class ListViewModel;

class ListViewItem {
public:
    ListViewItem() = default;
    // With room for cells cells: an item of a long list that gets as many
    // takes them in one allocation rather than growing into them.
    explicit ListViewItem(int cells) { cells_.reserve(size_t(std::max(cells, 0))); }
    virtual ~ListViewItem() = default;
    ListViewItem(const ListViewItem &) = delete;
    ListViewItem &operator=(const ListViewItem &) = delete;

    // The value shown in a column; text is what the cell shows (the value's
    // own text form when empty).
    void SetValue(Symbol column, const Value &value, const QString &text = {});
    // A number shown with decimals decimals in the program's number format
    // (rounded half away from zero); the text is made when it is shown.
    void SetNumber(Symbol column, double value, int decimals);
    Value GetValue(Symbol column) const;
    QString GetText(Symbol column) const;
    int ImageIndex() const { return image_; }
    void SetImageIndex(int image);

private:
    friend class ListView;
    friend class ListViewModel;
    // text is null when the cell shows its value's own text form, or the
    // number in decimals decimals when those are not negative.
    struct Cell {
        Symbol column;
        Value value;
        QString text;
        signed char decimals = -1;
    };
    void setCell(Symbol column, const Value &value, const QString &shown, int decimals);
    const Cell *cell(Symbol column) const;
    std::vector<Cell> cells_;
    ListView *view_ = nullptr;
    int row_ = -1;  // 0-based position in view_
    int image_ = 0;
};

class ListViewColumn {
public:
    Symbol NameSym() const { return name_; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    int Width() const;  // pixels
    void SetWidth(int pixels);
    Qt::Alignment Alignment() const { return align_; }

private:
    friend class ListView;
    ListView *view_ = nullptr;
    Symbol name_;
    QString caption_;
    Qt::Alignment align_ = Qt::AlignLeft;
};

class ListView : public QStackedWidget {
    Q_OBJECT
public:
    enum class Mode { Icon, SmallIcon, List, Report };
    // The two sort style bits.
    static constexpr int kSortAscending = 0x0010;
    static constexpr int kSortDescending = 0x0020;
    using SortRoutine = std::function<int(const ListViewItem &, const ListViewItem &)>;

    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;

    // Columns. The width is given in characters: the column shows that many
    // digits of the view's font whole, and its heading.
    ListViewColumn *AddColumn(Symbol name, const QString &caption, int widthChars = 20,
                              Qt::Alignment align = Qt::AlignLeft);
    void DeleteAllColumns();
    int ColumnCount() const { return int(columns_.size()); }
    ListViewColumn *GetColumn(int number) const;  // 1-based
    ListViewColumn *GetColumn(Symbol name) const;
    int ColumnIndex(Symbol name) const;  // 1-based, 0 when unknown
    // Fits a column (1-based) to the wider of its header and its widest item;
    // the last column also fills what is left of the list's width.
    void AutoSizeColumn(int number);

    // Items. The list takes ownership.
    ListViewItem *AddItem(ListViewItem *item);
    // Between these two, items added at the end reach the views at
    // EndBatch, as one insertion: a long list fills without a view update
    // per item. The list's own calls see every item at once.
    void BeginBatch();
    void EndBatch();
    void DeleteItem(ListViewItem *item);
    void DeleteAll();
    int ItemCount() const;
    ListViewItem *GetItem(int number) const;  // 1-based, in display order
    ListViewItem *SelectedItem() const;
    void SelectItem(ListViewItem *item);
    ListViewItem *ItemAt(QPoint position) const;  // in the current view's coordinates

    // Sorting.
    void EnableSort(SortRoutine routine) { sortRoutine_ = std::move(routine); }
    // Sorts all items with the sort routine (a stable sort).
    virtual void SortItems();
    int SortStyle() const { return sortStyle_; }
    void SetSortStyle(int bits) { sortStyle_ = bits & (kSortAscending | kSortDescending); }

    // Extended style bits, added to those already set.
    static constexpr unsigned kExGridLines = 0x01;
    static constexpr unsigned kExHeaderDragDrop = 0x10;
    static constexpr unsigned kExFullRowSelect = 0x20;
    void AddExStyle(unsigned bits);
    unsigned ExStyle() const { return exStyle_; }

    // Views and images.
    void ViewAs(Mode mode);
    Mode CurrentView() const { return mode_; }
    void SetLargeImageList(ImageListRef images);
    void SetSmallImageList(ImageListRef images);

    // The menu that a right click (or the menu key) opens over the list, in
    // every view; nullptr for none. The list does not own it.
    void SetContextMenu(Menu *menu) { menu_ = menu; }
    Menu *ContextMenu() const { return menu_; }

    QTreeView *reportView() const { return report_; }
    QListView *iconView() const { return icons_; }
    QAbstractItemModel *model() const;

signals:
    void columnClicked(int number);  // 1-based
    void mouseButtonDown(ListViewItem *item, Qt::MouseButton button, QPoint position);
    void mouseButtonDoubleClick(ListViewItem *item, Qt::MouseButton button, QPoint position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int charsWidth(int chars) const;
    friend class ListViewItem;
    friend class ListViewColumn;
    friend class ListViewModel;
    void cellChanged(ListViewItem *item, Symbol column);
    void imageChanged(ListViewItem *item);
    void refreshHeader();
    void renumber(int from);
    int insertPosition(const ListViewItem *item) const;
    QWidget *currentView() const;

    // The views see the first committed_ items; the rest were added in a batch.
    void commit();
    std::vector<std::unique_ptr<ListViewItem>> items_;
    int committed_ = 0;
    int batches_ = 0;
    ListViewModel *model_;
    QTreeView *report_;
    QListView *icons_;
    std::vector<std::unique_ptr<ListViewColumn>> columns_;
    SortRoutine sortRoutine_;
    int sortStyle_ = 0;
    unsigned exStyle_ = 0;
    Mode mode_ = Mode::Report;
    ImageListRef large_, small_;
    QPointer<Menu> menu_;
};

// The text form in which a cell or a fixed text shows a value.
QString displayText(const Value &value);

}  // namespace platform::gui
