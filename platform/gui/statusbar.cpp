#include "statusbar.h"

#include <QLabel>
#include <algorithm>
#include <QProgressBar>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

namespace platform::gui {

namespace {
const Symbol &timeItem()
{
    static const Symbol name("TIME");
    return name;
}

// The message area: as wide as its text where there is room; a long text
// gives way (cut at its end) rather than widening the window.
class MessageLabel : public QLabel {
public:
    using QLabel::QLabel;
    static constexpr int kLongest = 240;
    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        size.setWidth(std::min(size.width(), kLongest));
        return size;
    }
};

// A permanent item: the given width where there is room, never narrower
// than its text (the width was meant for another font), so that a narrow
// window takes the room from the blanks of the wide items.
class ItemLabel : public QLabel {
public:
    ItemLabel(const QString &text, int width, QWidget *parent) : QLabel(text, parent), width_(width)
    {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
    }
    QSize sizeHint() const override
    {
        QSize size = QLabel::sizeHint();
        size.setWidth(std::max(size.width(), width_));
        return size;
    }

private:
    int width_;
};
}  // namespace

StatusBar::StatusBar(QStatusBar *bar) : bar_(bar)
{
    message_ = new MessageLabel(bar);
    bar->addWidget(message_, 1);
}

StatusBar::~StatusBar()
{
    delete clock_;
}

Symbol StatusBar::className() const
{
    static const Symbol name("StatusBar");
    return name;
}

void StatusBar::SetMessage(const QString &text)
{
    if (message_)
        message_->setText(text);
}

QString StatusBar::Message() const
{
    return message_ ? message_->text() : QString();
}

void StatusBar::AddItem(Symbol name, int width, const QString &text)
{
    if (!bar_ || items_.contains(name))
        return;
    auto *label = new ItemLabel(text, width, bar_);
    bar_->addPermanentWidget(label);
    items_.insert(name, label);
}

bool StatusBar::SetItemText(Symbol name, const QString &text)
{
    const QPointer<QLabel> label = items_.value(name);
    if (!label)
        return false;
    label->setText(text);
    return true;
}

QString StatusBar::ItemText(Symbol name) const
{
    const QPointer<QLabel> label = items_.value(name);
    return label ? label->text() : QString();
}

void StatusBar::ShowTime()
{
    if (!bar_ || clock_)
        return;
    AddItem(timeItem(), 70);
    auto tick = [this] { SetItemText(timeItem(), QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); };
    tick();
    clock_ = new QTimer(bar_);
    QObject::connect(clock_, &QTimer::timeout, bar_, tick);
    clock_->start(1000);
}

QProgressBar *StatusBar::ProgressBar()
{
    if (!progress_ && bar_) {
        progress_ = new QProgressBar(bar_);
        progress_->setRange(0, 100);
        progress_->setFixedSize(150, 18);
        progress_->setTextVisible(false);
        bar_->addPermanentWidget(progress_);
        progress_->hide();
    }
    return progress_;
}

void StatusBar::onDestroy()
{
    delete clock_;
}

}  // namespace platform::gui
