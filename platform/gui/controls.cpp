#include "controls.h"

#include "brush.h"

#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QMovie>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolTip>

namespace platform::gui {

namespace {
QVariant toVariant(const Value &v)
{
    return QVariant::fromValue(v);
}

Value fromVariant(const QVariant &v)
{
    return v.value<Value>();
}

bool beginsWith(const QString &text, const QString &prefix)
{
    return upperCp1252(text).startsWith(upperCp1252(prefix));
}

// Counts a programmatic change so that the signals it causes are not
// taken for the user's.
struct Programmatic {
    explicit Programmatic(int &n) : n_(n) { ++n_; }
    ~Programmatic() { --n_; }
    int &n_;
};
}  // namespace

bool sameValue(const Value &a, const Value &b)
{
    if (a.isString() && b.isString())
        return RTrim(a.toString()) == RTrim(b.toString());
    if (a.isNumeric() && b.isNumeric())
        return a.toNumber() == b.toNumber();
    return a == b;
}

// ---- ImageList ----

int ImageList::Add(const QIcon &icon)
{
    images_.push_back(icon);
    return int(images_.size());
}

void ImageList::AddStrip(const QPixmap &strip)
{
    for (int x = 0; x + size_.width() <= strip.width(); x += size_.width())
        images_.emplace_back(strip.copy(x, 0, size_.width(), size_.height()));
}

QIcon ImageList::Image(int number) const
{
    if (number < 1 || number > int(images_.size()))
        return {};
    return images_[size_t(number - 1)];
}

// ---- TextProposal ----

void TextProposal::Before(const QEvent *e)
{
    switch (e->type()) {
    case QEvent::Show:
        // Restoring a minimised window shows it again, spontaneously: that
        // is no new proposal.
        if (!e->spontaneous())
            standing_ = true;
        break;
    case QEvent::FocusIn:
        switch (static_cast<const QFocusEvent *>(e)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            standing_ = true;
            break;
        case Qt::MouseFocusReason:
            standing_ = false;
            break;
        default:
            break;
        }
        break;
    case QEvent::FocusOut: {
        // The window going to the back or a popup menu leave the edit as it was.
        const Qt::FocusReason reason = static_cast<const QFocusEvent *>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            standing_ = false;
        break;
    }
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
        standing_ = false;
        break;
    default:
        break;
    }
}

void TextProposal::After(QLineEdit *edit, const QEvent *e) const
{
    if (e->type() == QEvent::FocusIn && standing_ && edit)
        edit->selectAll();
}

void TextProposal::TextChanged(QLineEdit *edit) const
{
    if (standing_ && edit && edit->hasFocus())
        edit->selectAll();
}

// ---- SingleLineEdit ----

SingleLineEdit::SingleLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { proposal_.TextChanged(this); });
}

bool SingleLineEdit::event(QEvent *e)
{
    proposal_.Before(e);
    const bool handled = QLineEdit::event(e);
    proposal_.After(this, e);
    return handled;
}

void SingleLineEdit::SetBackground(const Brush *brush)
{
    if (!brush || brush->isDestroyed()) {
        setPalette(QPalette());
        return;
    }
    QPalette p = palette();
    // The same brush in every state, so a disabled edit looks like an
    // enabled one without the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setBrush(group, QPalette::Base, brush->qbrush());
    setPalette(p);
}

// ---- ListBox ----

bool CutTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The entry shows in the part of option.rect inside the viewport: cut
    // with "..." where the view narrows it, by the edge where it scrolls. The
    // size hint is what its icon and whole text need.
    if (sizeHint(option, index).width() > option.rect.intersected(view->viewport()->rect()).width()) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(),
                           option.rect);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

ListBox::ListBox(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new CutTextDelegate(this));
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        if (!programmatic_)
            emit userSelected();
    });
}

int ListBox::AddItem(const QString &text, const Value &value)
{
    Programmatic p(programmatic_);
    auto *item = new QListWidgetItem(text, this);
    item->setData(Qt::UserRole, toVariant(value.isNil() ? Value(text) : value));
    return count();
}

void ListBox::FillUsing(const std::vector<std::pair<QString, Value>> &items)
{
    DeleteAll();
    for (const auto &[text, value] : items)
        AddItem(text, value);
}

void ListBox::DeleteAll()
{
    Programmatic p(programmatic_);
    clear();
}

int ListBox::FindItem(const QString &prefix, int start) const
{
    for (int i = std::max(start, 1); i <= count(); ++i)
        if (beginsWith(item(i - 1)->text(), prefix))
            return i;
    return 0;
}

void ListBox::SetCurrentItemNo(int number)
{
    Programmatic p(programmatic_);
    setCurrentRow(number - 1);
}

QString ListBox::CurrentItem() const
{
    const QListWidgetItem *i = currentItem();
    return i ? i->text() : QString();
}

Value ListBox::CurrentValue() const
{
    return GetItemValue(CurrentItemNo());
}

Value ListBox::GetItemValue(int number) const
{
    const QListWidgetItem *i = item(number - 1);
    return i ? fromVariant(i->data(Qt::UserRole)) : Value();
}

void ListBox::SetValue(const Value &v)
{
    for (int i = 1; i <= count(); ++i) {
        if (sameValue(GetItemValue(i), v)) {
            SetCurrentItemNo(i);
            return;
        }
    }
    SetCurrentItemNo(0);
}

// ---- ComboBox ----

ComboBox::ComboBox(QWidget *parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::editTextChanged, this, [this] { proposal_.TextChanged(lineEdit()); });
}

bool ComboBox::event(QEvent *e)
{
    // An editable box keeps what is typed, as the platform's drop-down boxes
    // do: Qt's inline completion would turn the beginning of an entry into
    // the whole entry. Layouts make a box editable after construction, so
    // the completer goes when the box is first polished.
    if (e->type() == QEvent::Polish && lineEdit())
        setCompleter(nullptr);
    // The box has the focus and passes the keys on; clicks into the text go
    // to its edit, and so do keys sent to the edit itself.
    if ((e->type() == QEvent::Polish || e->type() == QEvent::FocusIn) && lineEdit())
        lineEdit()->installEventFilter(this);
    proposal_.Before(e);
    const bool handled = QComboBox::event(e);
    proposal_.After(lineEdit(), e);
    return handled;
}

bool ComboBox::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
        if (watched == lineEdit())
            proposal_.Before(e);
        break;
    default:
        break;
    }
    return QComboBox::eventFilter(watched, e);
}

void ComboBox::SetSorted(bool on)
{
    sorted_ = on;
    if (on)
        model()->sort(0);
}

int ComboBox::AddItem(const QString &text, const Value &value)
{
    int at = count();
    if (sorted_) {
        at = 0;
        while (at < count() && itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    insertItem(at, text, toVariant(value.isNil() ? Value(text) : value));
    return at + 1;
}

void ComboBox::FillUsing(const std::vector<std::pair<QString, Value>> &items)
{
    clear();
    for (const auto &[text, value] : items)
        AddItem(text, value);
}

int ComboBox::FindItem(const QString &prefix, int start) const
{
    for (int i = std::max(start, 1); i <= count(); ++i)
        if (beginsWith(itemText(i - 1), prefix))
            return i;
    return 0;
}

Value ComboBox::CurrentValue() const
{
    const int i = currentIndex();
    if (i >= 0 && (!isEditable() || itemText(i) == currentText()))
        return fromVariant(itemData(i));
    return isEditable() ? Value(currentText()) : Value();
}

void ComboBox::SetValue(const Value &v)
{
    for (int i = 0; i < count(); ++i) {
        if (sameValue(fromVariant(itemData(i)), v)) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(v.isString() ? RTrim(v.toString()) : QString());
}

// ---- RadioButtonGroup ----

RadioButtonGroup::RadioButtonGroup(QWidget *parent) : QGroupBox(parent), group_(this)
{
    group_.setExclusive(true);
    connect(&group_, &QButtonGroup::buttonClicked, this, &RadioButtonGroup::buttonClicked);
}

void RadioButtonGroup::CollectButtons()
{
    for (QAbstractButton *b : findChildren<QAbstractButton *>()) {
        const bool choice = qobject_cast<QRadioButton *>(b) || (qobject_cast<QPushButton *>(b) && b->isCheckable());
        if (choice && !group_.buttons().contains(b))
            AddButton(b);
    }
}

void RadioButtonGroup::AddButton(QAbstractButton *button, const Value &value)
{
    group_.addButton(button);
    SetButtonValue(button, value.isNil() ? Value(button->objectName()) : value);
}

void RadioButtonGroup::SetButtonValue(QAbstractButton *button, const Value &value)
{
    button->setProperty("vandrelButtonValue", toVariant(value));
}

Value RadioButtonGroup::ButtonValue(QAbstractButton *button) const
{
    return button ? fromVariant(button->property("vandrelButtonValue")) : Value();
}

Value RadioButtonGroup::GetValue() const
{
    return ButtonValue(group_.checkedButton());
}

void RadioButtonGroup::SetValue(const Value &v)
{
    for (QAbstractButton *b : group_.buttons()) {
        if (sameValue(ButtonValue(b), v)) {
            b->setChecked(true);
            return;
        }
    }
    // An exclusive group cannot be emptied button by button.
    group_.setExclusive(false);
    for (QAbstractButton *b : group_.buttons())
        b->setChecked(false);
    group_.setExclusive(true);
}

// ---- TabControl ----

TabControl::TabControl(QWidget *parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (!programmatic_)
            emit userSelected(index);
    });
}

bool TabControl::AppendTab(Symbol name, const QString &caption, QWidget *page, int image)
{
    if (!page || name.isEmpty() || GetTabIndex(name) >= 0)
        return false;
    Programmatic p(programmatic_);
    pendingName_ = name;
    pendingImage_ = image;
    const int index = addTab(page, caption);
    setTabIcon(index, imageList_ ? imageList_->Image(image) : QIcon());
    return true;
}

void TabControl::tabInserted(int index)
{
    names_.insert(names_.begin() + index, pendingName_);
    images_.insert(images_.begin() + index, pendingImage_);
    pendingName_ = Symbol();
    pendingImage_ = 0;
    QTabWidget::tabInserted(index);
}

void TabControl::tabRemoved(int index)
{
    if (size_t(index) < names_.size()) {
        names_.erase(names_.begin() + index);
        images_.erase(images_.begin() + index);
    }
    QTabWidget::tabRemoved(index);
}

bool TabControl::SelectTab(Symbol name)
{
    const int index = GetTabIndex(name);
    if (index < 0)
        return false;
    Programmatic p(programmatic_);
    setCurrentIndex(index);
    return true;
}

int TabControl::GetTabIndex(Symbol name) const
{
    for (int i = 0; i < count(); ++i)
        if (GetTabName(i) == name)
            return i;
    return -1;
}

Symbol TabControl::GetTabName(int index) const
{
    if (index < 0 || index >= count())
        return {};
    if (size_t(index) < names_.size() && !names_[size_t(index)].isEmpty())
        return names_[size_t(index)];
    return Symbol(widget(index)->objectName());
}

QWidget *TabControl::GetTabPage(Symbol name) const
{
    const int index = GetTabIndex(name);
    return index < 0 ? nullptr : widget(index);
}

void TabControl::SetImageList(ImageListRef images)
{
    imageList_ = std::move(images);
    for (int i = 0; i < count() && size_t(i) < images_.size(); ++i)
        setTabIcon(i, imageList_ ? imageList_->Image(images_[size_t(i)]) : QIcon());
}

bool TabControl::SetTabImage(Symbol name, int image)
{
    const int index = GetTabIndex(name);
    if (index < 0 || size_t(index) >= images_.size())
        return false;
    images_[size_t(index)] = image;
    setTabIcon(index, imageList_ ? imageList_->Image(image) : QIcon());
    return true;
}

int TabControl::TabImage(Symbol name) const
{
    const int index = GetTabIndex(name);
    return (index < 0 || size_t(index) >= images_.size()) ? 0 : images_[size_t(index)];
}

bool TabControl::AddTipText(Symbol name, const QString &tip)
{
    const int index = GetTabIndex(name);
    if (index < 0)
        return false;
    setTabToolTip(index, tip);
    return true;
}

// ---- Animation ----

Animation::Animation(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool Animation::Open(const QString &fileName)
{
    delete movie_;
    movie_ = new QMovie(fileName, QByteArray(), this);
    if (!movie_->isValid()) {
        delete movie_;
        movie_ = nullptr;
        return false;
    }
    setMovie(movie_);
    return true;
}

void Animation::Play()
{
    if (movie_)
        movie_->start();
}

void Animation::Stop()
{
    if (movie_)
        movie_->stop();
}

bool Animation::IsPlaying() const
{
    return movie_ && movie_->state() == QMovie::Running;
}

// ---- MultiLineCheckBox ----

QRect MultiLineCheckBox::indicatorRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // Beside the first line of the text.
    const int line = fontMetrics().height();
    return QRect(0, std::max(0, (line - h) / 2), w, h);
}

QRect MultiLineCheckBox::textRect(int width) const
{
    const int left = indicatorRect().width() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
    return QRect(left, 0, std::max(1, width - left), 0);
}

QSize MultiLineCheckBox::sizeHint() const
{
    const QRect text = textRect(width());
    const QRect needed = fontMetrics().boundingRect(QRect(text.left(), 0, text.width(), 10000), Qt::TextWordWrap, this->text());
    return QSize(width(), std::max(needed.height(), indicatorRect().bottom() + 1));
}

void MultiLineCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = indicatorRect();
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
    QRect text = textRect(width());
    text.setHeight(height());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, this->text());
}

}  // namespace platform::gui
