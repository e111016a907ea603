#include "listview.h"

#include "platform/core/xbstring.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>

namespace platform::gui {

namespace {
// Draws the cell borders of the report view when grid lines are on.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};
}  // namespace

QString displayText(const Value &value)
{
    switch (value.type()) {
    case ValueType::String:
    case ValueType::Symbol:
        return value.toString();
    case ValueType::Integer:
        return QString::number(value.toInteger());
    case ValueType::Float:
        return QString::number(value.toNumber(), 'f', 2);
    case ValueType::Date:
        return value.toDate().isEmpty() ? QString() : DToC(value.toDate().date);
    case ValueType::Logic:
        return value.toLogic() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        return {};
    }
}

// ---- ListViewItem ----

ListView *ListViewItem::listView() const
{
    return model() ? qobject_cast<ListView *>(model()->parent()) : nullptr;
}

void ListViewItem::SetValue(Symbol column, const Value &value, const QString &text)
{
    cells_[column] = {value, text.isEmpty() ? displayText(value) : text};
    if (ListView *v = listView())
        v->cellChanged(this, column);
}

Value ListViewItem::GetValue(Symbol column) const
{
    auto it = cells_.find(column);
    return it == cells_.end() ? Value() : it->value;
}

QString ListViewItem::GetText(Symbol column) const
{
    auto it = cells_.find(column);
    return it == cells_.end() ? QString() : it->text;
}

void ListViewItem::SetImageIndex(int image)
{
    image_ = image;
    if (ListView *v = listView())
        v->applyImage(this);
}

// ---- ListViewColumn ----

void ListViewColumn::SetCaption(const QString &caption)
{
    caption_ = caption;
    if (view_)
        view_->refreshHeader();
}

int ListViewColumn::Width() const
{
    const int i = view_ ? view_->ColumnIndex(name_) : 0;
    return i ? view_->report_->columnWidth(i - 1) : 0;
}

void ListViewColumn::SetWidth(int pixels)
{
    if (const int i = view_ ? view_->ColumnIndex(name_) : 0)
        view_->report_->setColumnWidth(i - 1, pixels);
}

// ---- ListView ----

ListView::ListView(QWidget *parent)
    : QStackedWidget(parent), model_(new QStandardItemModel(this)), report_(new QTreeView(this)),
      icons_(new QListView(this))
{
    model_->setColumnCount(1);
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(report_), static_cast<QAbstractItemView *>(icons_)}) {
        v->setModel(model_);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->viewport()->installEventFilter(this);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](QPoint pos) {
            if (menu_)
                menu_->PopupAt(v->viewport()->mapToGlobal(pos));
        });
    }
    icons_->setSelectionModel(report_->selectionModel());
    report_->setRootIsDecorated(false);
    report_->setUniformRowHeights(true);
    report_->setAllColumnsShowFocus(true);
    report_->header()->setSectionsClickable(true);
    report_->header()->setStretchLastSection(false);
    connect(report_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < ColumnCount())
            emit columnClicked(section + 1);
    });
    addWidget(report_);
    addWidget(icons_);
    ViewAs(Mode::Report);
}

ListView::~ListView() = default;

ListViewColumn *ListView::AddColumn(Symbol name, const QString &caption, int widthChars, Qt::Alignment align)
{
    auto column = std::make_unique<ListViewColumn>();
    column->view_ = this;
    column->name_ = name;
    column->caption_ = caption;
    column->align_ = align;
    columns_.push_back(std::move(column));
    model_->setColumnCount(std::max(1, ColumnCount()));
    const int n = ColumnCount();
    for (int row = 0; row < model_->rowCount(); ++row) {
        auto *item = static_cast<ListViewItem *>(model_->item(row, 0));
        fillRow(item);
    }
    refreshHeader();
    report_->setColumnWidth(n - 1, widthChars * QFontMetrics(font()).averageCharWidth());
    return columns_.back().get();
}

void ListView::DeleteAllColumns()
{
    columns_.clear();
    model_->setColumnCount(1);
    refreshHeader();
}

ListViewColumn *ListView::GetColumn(int number) const
{
    return (number >= 1 && number <= ColumnCount()) ? columns_[size_t(number - 1)].get() : nullptr;
}

ListViewColumn *ListView::GetColumn(Symbol name) const
{
    return GetColumn(ColumnIndex(name));
}

int ListView::ColumnIndex(Symbol name) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->name_ == name)
            return int(i) + 1;
    return 0;
}

void ListView::AutoSizeColumn(int number)
{
    if (number < 1 || number > ColumnCount())
        return;
    const int section = number - 1;
    const int fit = std::max(static_cast<QAbstractItemView *>(report_)->sizeHintForColumn(section), report_->header()->sectionSizeHint(section));
    int width = fit;
    if (number == ColumnCount()) {
        int used = 0;
        for (int i = 0; i < section; ++i)
            used += report_->columnWidth(i);
        width = std::max(fit, report_->viewport()->width() - used);
    }
    report_->setColumnWidth(section, width);
}

void ListView::refreshHeader()
{
    for (int i = 0; i < ColumnCount(); ++i) {
        const ListViewColumn &c = *columns_[size_t(i)];
        model_->setHeaderData(i, Qt::Horizontal, c.caption_);
        model_->setHeaderData(i, Qt::Horizontal, int(c.align_ | Qt::AlignVCenter), Qt::TextAlignmentRole);
    }
}

void ListView::fillRow(ListViewItem *item)
{
    const int row = item->row();
    for (int i = 0; i < ColumnCount(); ++i) {
        const ListViewColumn &c = *columns_[size_t(i)];
        QStandardItem *cell = i == 0 ? item : model_->item(row, i);
        if (!cell) {
            cell = new QStandardItem;
            cell->setEditable(false);
            model_->setItem(row, i, cell);
        }
        cell->setText(item->GetText(c.name_));
        cell->setTextAlignment(c.align_ | Qt::AlignVCenter);
    }
}

void ListView::cellChanged(ListViewItem *item, Symbol column)
{
    const int i = ColumnIndex(column);
    if (!i)
        return;
    QStandardItem *cell = i == 1 ? item : model_->item(item->row(), i - 1);
    if (cell)
        cell->setText(item->GetText(column));
}

void ListView::applyImage(ListViewItem *item)
{
    const ImageListRef &list = mode_ == Mode::Icon ? large_ : small_;
    item->setIcon(list ? list->Image(item->image_) : QIcon());
}

int ListView::insertPosition(const ListViewItem *item) const
{
    const int rows = model_->rowCount();
    if (!(sortStyle_ & (kSortAscending | kSortDescending)) || columns_.empty())
        return rows;
    const QString text = item->GetText(columns_.front()->name_);
    const bool descending = sortStyle_ & kSortDescending;
    int at = 0;
    while (at < rows) {
        const int c = model_->item(at, 0)->text().compare(text, Qt::CaseInsensitive);
        if (descending ? c < 0 : c > 0)
            break;
        ++at;
    }
    return at;
}

ListViewItem *ListView::AddItem(ListViewItem *item)
{
    item->setEditable(false);
    model_->insertRow(insertPosition(item), QList<QStandardItem *>{item});
    fillRow(item);
    applyImage(item);
    return item;
}

void ListView::DeleteItem(ListViewItem *item)
{
    if (item && item->model() == model_)
        model_->removeRow(item->row());
}

void ListView::DeleteAll()
{
    model_->removeRows(0, model_->rowCount());
}

int ListView::ItemCount() const
{
    return model_->rowCount();
}

ListViewItem *ListView::GetItem(int number) const
{
    if (number < 1 || number > model_->rowCount())
        return nullptr;
    return static_cast<ListViewItem *>(model_->item(number - 1, 0));
}

ListViewItem *ListView::SelectedItem() const
{
    const QModelIndex i = report_->selectionModel()->currentIndex();
    return i.isValid() && report_->selectionModel()->isSelected(i) ? GetItem(i.row() + 1) : nullptr;
}

void ListView::SelectItem(ListViewItem *item)
{
    if (!item || item->model() != model_) {
        report_->selectionModel()->clearSelection();
        return;
    }
    report_->selectionModel()->setCurrentIndex(item->index(),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

ListViewItem *ListView::ItemAt(QPoint position) const
{
    const auto *view = static_cast<const QAbstractItemView *>(currentView());
    const QModelIndex i = view->indexAt(position);
    return i.isValid() ? GetItem(i.row() + 1) : nullptr;
}

void ListView::SortItems()
{
    if (!sortRoutine_ || model_->rowCount() < 2)
        return;
    ListViewItem *selected = SelectedItem();
    std::vector<QList<QStandardItem *>> rows;
    for (int r = model_->rowCount() - 1; r >= 0; --r)
        rows.push_back(model_->takeRow(r));
    std::reverse(rows.begin(), rows.end());
    std::stable_sort(rows.begin(), rows.end(), [this](const QList<QStandardItem *> &a, const QList<QStandardItem *> &b) {
        return sortRoutine_(*static_cast<ListViewItem *>(a.front()), *static_cast<ListViewItem *>(b.front())) < 0;
    });
    for (QList<QStandardItem *> &row : rows)
        model_->appendRow(row);
    if (selected)
        SelectItem(selected);
}

void ListView::AddExStyle(unsigned bits)
{
    exStyle_ |= bits;
    if (bits & kExGridLines)
        report_->setItemDelegate(new GridDelegate(report_));
    if (bits & kExHeaderDragDrop)
        report_->header()->setSectionsMovable(true);
    if (bits & kExFullRowSelect)
        report_->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void ListView::ViewAs(Mode mode)
{
    mode_ = mode;
    const ImageListRef &list = mode == Mode::Icon ? large_ : small_;
    switch (mode) {
    case Mode::Report:
        setCurrentWidget(report_);
        break;
    case Mode::Icon:
    case Mode::SmallIcon:
        icons_->setViewMode(mode == Mode::Icon ? QListView::IconMode : QListView::ListMode);
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWrapping(true);
        setCurrentWidget(icons_);
        break;
    case Mode::List:
        icons_->setViewMode(QListView::ListMode);
        icons_->setFlow(QListView::TopToBottom);
        icons_->setWrapping(true);
        setCurrentWidget(icons_);
        break;
    }
    icons_->setResizeMode(QListView::Adjust);
    if (list)
        icons_->setIconSize(list->ImageSize());
    for (int r = 0; r < model_->rowCount(); ++r)
        applyImage(GetItem(r + 1));
}

void ListView::SetLargeImageList(ImageListRef images)
{
    large_ = std::move(images);
    ViewAs(mode_);
}

void ListView::SetSmallImageList(ImageListRef images)
{
    small_ = std::move(images);
    if (small_)
        report_->setIconSize(small_->ImageSize());
    ViewAs(mode_);
}

QWidget *ListView::currentView() const
{
    return mode_ == Mode::Report ? static_cast<QWidget *>(report_) : static_cast<QWidget *>(icons_);
}

bool ListView::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    if ((press || dbl) && (watched == report_->viewport() || watched == icons_->viewport())) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint pos = me->position().toPoint();
        auto *view = watched == report_->viewport() ? static_cast<QAbstractItemView *>(report_)
                                                    : static_cast<QAbstractItemView *>(icons_);
        const QModelIndex i = view->indexAt(pos);
        ListViewItem *item = i.isValid() ? GetItem(i.row() + 1) : nullptr;
        if (press)
            emit mouseButtonDown(item, me->button(), pos);
        else
            emit mouseButtonDoubleClick(item, me->button(), pos);
    }
    return QStackedWidget::eventFilter(watched, event);
}

}  // namespace platform::gui
