#include "application.h"

#include "platform/gui/qttexts.h"
#include "platform/gui/window.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace platform::gui {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vandrel";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    installGermanQtTexts();
}

namespace {
QWidget *ownerWidget(QObject *owner)
{
    if (auto *w = qobject_cast<QWidget *>(owner))
        return w;
    return nullptr;
}
}  // namespace

QString boxText(const QString &text, qsizetype maxChars, int maxLines)
{
    qsizetype cut = std::min(text.size(), maxChars);
    int lines = 1;
    for (qsizetype i = 0; i < cut; ++i) {
        if (text[i] == u'\n' && ++lines > maxLines) {
            cut = i + 1;
            break;
        }
    }
    if (cut == text.size())
        return text;
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

MessageAnswer QtMessages::show(MessageKind kind, const QString &caption, const QString &text, QObject *owner,
                               MessageAnswer defaultButton)
{
    QMessageBox box(ownerWidget(owner));
    box.setWindowTitle(boxText(caption, 200, 1));
    box.setText(boxText(text));
    struct Choice {
        MessageAnswer answer;
        QMessageBox::ButtonRole role;
        const char *label;
    };
    std::vector<Choice> choices;
    switch (kind) {
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        choices = {{MessageAnswer::Ok, QMessageBox::AcceptRole, "OK"}};
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        choices = {{MessageAnswer::Ok, QMessageBox::AcceptRole, "OK"}};
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        choices = {{MessageAnswer::Ok, QMessageBox::AcceptRole, "OK"}};
        break;
    case MessageKind::QuestionYesNo:
    case MessageKind::WarningYesNo:
    case MessageKind::ErrorYesNo:
        box.setIcon(kind == MessageKind::WarningYesNo ? QMessageBox::Warning
                    : kind == MessageKind::ErrorYesNo ? QMessageBox::Critical
                                                      : QMessageBox::Question);
        choices = {{MessageAnswer::Yes, QMessageBox::YesRole, "&Ja"}, {MessageAnswer::No, QMessageBox::NoRole, "&Nein"}};
        break;
    case MessageKind::QuestionYesNoCancel:
    case MessageKind::WarningYesNoCancel:
        box.setIcon(kind == MessageKind::WarningYesNoCancel ? QMessageBox::Warning : QMessageBox::Question);
        choices = {{MessageAnswer::Yes, QMessageBox::YesRole, "&Ja"},
                   {MessageAnswer::No, QMessageBox::NoRole, "&Nein"},
                   {MessageAnswer::Cancel, QMessageBox::RejectRole, "Abbrechen"}};
        break;
    }
    std::vector<QPushButton *> buttons;
    for (const Choice &c : choices)
        buttons.push_back(box.addButton(QString::fromUtf8(c.label), c.role));
    QPushButton *preferred = buttons.front();
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].answer == defaultButton)
            preferred = buttons[i];
    box.setDefaultButton(preferred);
    // Esc answers No (or Cancel) in questions, as the close box does.
    box.setEscapeButton(buttons.back());
    execModal(box);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return choices[i].answer;
    return choices.back().answer;
}

void QtMessages::beep()
{
    QApplication::beep();
}

void installMessageBoxes()
{
    static QtMessages service;
    setMessageService(&service);
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

InputBlockedWait::InputBlockedWait()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            modalsBefore_.append(w);
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlockedWait::~InputBlockedWait()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void InputBlockedWait::serve()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
// The widget an event is for: the window system's events reach a widget's
// window first, a shortcut's reach the shortcut or action.
QWidget *widgetOf(QObject *target)
{
    if (auto *window = qobject_cast<QWindow *>(target)) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                return w;
        return nullptr;
    }
    for (; target; target = target->parent())
        if (auto *w = qobject_cast<QWidget *>(target))
            return w;
    return nullptr;
}
}  // namespace

// True for an event to the active modal window, or a window it owns, when
// that one was opened during the wait.
bool InputBlockedWait::forNewerModal(QObject *target) const
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modalsBefore_.contains(modal))
        return false;
    for (QWidget *w = widgetOf(target); w; w = w->parentWidget())
        if (w == modal)
            return true;
    return false;
}

bool InputBlockedWait::eventFilter(QObject *watched, QEvent *event)
{
    // A key that is a shortcut or a mnemonic reaches its target as events
    // the program sends itself: none is taken while the wait lasts.
    if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride) {
        if (forNewerModal(watched))
            return QObject::eventFilter(watched, event);
        event->accept();  // an override taken here keeps the key from the shortcut
        return true;
    }
    // What the user does otherwise arrives from the window system
    // (spontaneous); the program's own events pass.
    if (!event->spontaneous())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (forNewerModal(watched))
            return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace platform::gui
