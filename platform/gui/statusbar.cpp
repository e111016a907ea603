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
}  // namespace

StatusBar::StatusBar(QStatusBar *bar) : bar_(bar)
{
    message_ = new QLabel(bar);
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
    auto *label = new QLabel(text, bar_);
    // The width is given for the original's font; a text that needs more
    // (another font) widens its item rather than being cut.
    label->setMinimumWidth(std::max(width, label->sizeHint().width()));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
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
