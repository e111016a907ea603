#include "listview.h"

#include "platform/core/xbstring.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QAbstractTableModel>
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

// ---- the model behind both views ----

class ListViewModel : public QAbstractTableModel {
public:
    explicit ListViewModel(ListView *view) : QAbstractTableModel(view), view_(view) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(view_->items_.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : std::max(1, view_->ColumnCount());
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const ListViewItem &item = *view_->items_[size_t(index.row())];
        const ListViewColumn *column = view_->GetColumn(index.column() + 1);
        switch (role) {
        case Qt::DisplayRole:
            return column ? item.GetText(column->NameSym()) : QString();
        case Qt::TextAlignmentRole:
            return column ? QVariant(int(column->Alignment() | Qt::AlignVCenter)) : QVariant();
        case Qt::DecorationRole: {
            if (index.column() != 0)
                return {};
            const ImageListRef &list = view_->mode_ == ListView::Mode::Icon ? view_->large_ : view_->small_;
            return list ? QVariant(list->Image(item.image_)) : QVariant();
        }
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const ListViewColumn *column = orientation == Qt::Horizontal ? view_->GetColumn(section + 1) : nullptr;
        if (!column)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return column->Caption();
        if (role == Qt::TextAlignmentRole)
            return int(column->Alignment() | Qt::AlignVCenter);
        return {};
    }

    // The model's protected notifications, for the list.
    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveColumns;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::changePersistentIndexList;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveColumns;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;
    using QAbstractTableModel::persistentIndexList;

private:
    ListView *view_;
};

// ---- ListViewItem ----

const ListViewItem::Cell *ListViewItem::cell(Symbol column) const
{
    for (const Cell &c : cells_)
        if (c.column == column)
            return &c;
    return nullptr;
}

void ListViewItem::SetValue(Symbol column, const Value &value, const QString &text)
{
    // Most cells show their value's own text; only a different one is kept.
    QString shown;
    if (!text.isEmpty() && text != displayText(value))
        shown = text;
    if (Cell *c = const_cast<Cell *>(cell(column))) {
        c->value = value;
        c->text = shown;
    } else {
        cells_.push_back({column, value, shown});
    }
    if (view_)
        view_->cellChanged(this, column);
}

Value ListViewItem::GetValue(Symbol column) const
{
    const Cell *c = cell(column);
    return c ? c->value : Value();
}

QString ListViewItem::GetText(Symbol column) const
{
    const Cell *c = cell(column);
    if (!c)
        return {};
    return c->text.isNull() ? displayText(c->value) : c->text;
}

void ListViewItem::SetImageIndex(int image)
{
    image_ = image;
    if (view_)
        view_->imageChanged(this);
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
    : QStackedWidget(parent), model_(new ListViewModel(this)), report_(new QTreeView(this)), icons_(new QListView(this))
{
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

ListView::~ListView()
{
    // The views go before the items they show.
    delete report_;
    delete icons_;
}

QAbstractItemModel *ListView::model() const
{
    return model_;
}

ListViewColumn *ListView::AddColumn(Symbol name, const QString &caption, int widthChars, Qt::Alignment align)
{
    auto column = std::make_unique<ListViewColumn>();
    column->view_ = this;
    column->name_ = name;
    column->caption_ = caption;
    column->align_ = align;
    // The model always has one column; the first real one takes its place.
    const int n = ColumnCount() + 1;
    if (n > 1)
        model_->beginInsertColumns({}, n - 1, n - 1);
    columns_.push_back(std::move(column));
    if (n > 1)
        model_->endInsertColumns();
    else if (!items_.empty())
        emit model_->dataChanged(model_->index(0, 0), model_->index(int(items_.size()) - 1, 0));
    refreshHeader();
    // A column of no characters stays hidden at width 0.
    report_->setColumnWidth(
        n - 1, widthChars > 0 ? std::max(charsWidth(widthChars), report_->header()->sectionSizeHint(n - 1)) : 0);
    return columns_.back().get();
}

// A column of so many characters shows that many of the view's font whole:
// digits, at least as wide as the average character, and the margins the
// style keeps around a cell's text.
int ListView::charsWidth(int chars) const
{
    const QFontMetrics fm(report_->font());
    const int perChar = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    const int textMargin = report_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, report_) + 1;
    return chars * perChar + 2 * textMargin;
}

void ListView::DeleteAllColumns()
{
    if (ColumnCount() > 1) {
        model_->beginRemoveColumns({}, 1, ColumnCount() - 1);
        columns_.resize(1);
        model_->endRemoveColumns();
    }
    columns_.clear();
    refreshHeader();
    if (!items_.empty())
        emit model_->dataChanged(model_->index(0, 0), model_->index(int(items_.size()) - 1, 0));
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
    emit model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
}

void ListView::cellChanged(ListViewItem *item, Symbol column)
{
    if (const int i = ColumnIndex(column)) {
        const QModelIndex at = model_->index(item->row_, i - 1);
        emit model_->dataChanged(at, at);
    }
}

void ListView::imageChanged(ListViewItem *item)
{
    const QModelIndex at = model_->index(item->row_, 0);
    emit model_->dataChanged(at, at, {Qt::DecorationRole});
}

void ListView::renumber(int from)
{
    for (size_t r = size_t(std::max(from, 0)); r < items_.size(); ++r)
        items_[r]->row_ = int(r);
}

int ListView::insertPosition(const ListViewItem *item) const
{
    const int rows = int(items_.size());
    if (!(sortStyle_ & (kSortAscending | kSortDescending)) || columns_.empty())
        return rows;
    const Symbol first = columns_.front()->name_;
    const QString text = item->GetText(first);
    const bool descending = sortStyle_ & kSortDescending;
    // The list is in order: a new item goes after its equals, found by a
    // binary search (a bulk fill stays n log n in comparisons).
    const auto notAfter = [&](const std::unique_ptr<ListViewItem> &row) {
        const int c = row->GetText(first).compare(text, Qt::CaseInsensitive);
        return descending ? c >= 0 : c <= 0;
    };
    return int(std::partition_point(items_.begin(), items_.end(), notAfter) - items_.begin());
}

ListViewItem *ListView::AddItem(ListViewItem *item)
{
    if (!item || item->view_)
        return item;
    // The cells grew one by one; a long list keeps only what they need.
    item->cells_.shrink_to_fit();
    const int at = insertPosition(item);
    model_->beginInsertRows({}, at, at);
    item->view_ = this;
    items_.insert(items_.begin() + at, std::unique_ptr<ListViewItem>(item));
    renumber(at);
    model_->endInsertRows();
    return item;
}

void ListView::DeleteItem(ListViewItem *item)
{
    if (!item || item->view_ != this)
        return;
    const int at = item->row_;
    model_->beginRemoveRows({}, at, at);
    items_.erase(items_.begin() + at);
    renumber(at);
    model_->endRemoveRows();
}

void ListView::DeleteAll()
{
    model_->beginResetModel();
    items_.clear();
    model_->endResetModel();
}

int ListView::ItemCount() const
{
    return int(items_.size());
}

ListViewItem *ListView::GetItem(int number) const
{
    if (number < 1 || number > ItemCount())
        return nullptr;
    return items_[size_t(number - 1)].get();
}

ListViewItem *ListView::SelectedItem() const
{
    const QModelIndex i = report_->selectionModel()->currentIndex();
    return i.isValid() && report_->selectionModel()->isSelected(i) ? GetItem(i.row() + 1) : nullptr;
}

void ListView::SelectItem(ListViewItem *item)
{
    if (!item || item->view_ != this) {
        report_->selectionModel()->clearSelection();
        return;
    }
    report_->selectionModel()->setCurrentIndex(model_->index(item->row_, 0),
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
    if (!sortRoutine_ || items_.size() < 2)
        return;
    emit model_->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = model_->persistentIndexList();
    std::vector<ListViewItem *> owners;
    for (const QModelIndex &i : before)
        owners.push_back(items_[size_t(i.row())].get());
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const std::unique_ptr<ListViewItem> &a, const std::unique_ptr<ListViewItem> &b) {
                         return sortRoutine_(*a, *b) < 0;
                     });
    renumber(0);
    QModelIndexList after;
    for (size_t k = 0; k < owners.size(); ++k)
        after << model_->index(owners[k]->row_, before[qsizetype(k)].column());
    model_->changePersistentIndexList(before, after);
    emit model_->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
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
    if (!items_.empty())
        emit model_->dataChanged(model_->index(0, 0), model_->index(int(items_.size()) - 1, 0), {Qt::DecorationRole});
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
