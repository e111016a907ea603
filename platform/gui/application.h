#pragma once
// Program-wide GUI services: the application object for programs and tests,
// the message boxes, the wait pointer.

#include "platform/core/messages.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform::gui {

// Creates the QApplication when there is none yet (tests and tools); without
// a display the offscreen platform is used.
void ensureApplication();

// What a box shows of a text: at most kBoxTextChars characters and
// kBoxTextLines lines, a cut text ending in "…". Texts from peers can be of
// any size, and laying out megabytes of text holds the event loop for minutes.
inline constexpr qsizetype kBoxTextChars = 4000;
inline constexpr int kBoxTextLines = 60;
QString boxText(const QString &text, qsizetype maxChars = kBoxTextChars, int maxLines = kBoxTextLines);

// Message boxes shown with Qt: the real MessageService of the program.
// Caption and text are cut as boxText() says.
class QtMessages final : public MessageService {
public:
    MessageAnswer show(MessageKind kind, const QString &caption, const QString &text, QObject *owner,
                       MessageAnswer defaultButton) override;
    void beep() override;
};
// Installs the Qt message boxes as the program's message service.
void installMessageBoxes();

// The wait pointer over the whole program for the guard's lifetime.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A wait on the GUI thread (for a lock another user holds): while the guard
// lives the wait pointer shows, and serve() lets the program's windows paint
// and its timers and peers' calls run, while what the user does meanwhile
// (clicks, keys, the wheel, closing a window, dropping files) is dropped:
// nothing acts in a window that waits, now or once the wait is over. Only a
// modal window opened during the wait (a box a peer's call shows) and the
// windows it owns take input: its event loop runs inside the wait, and
// nothing else could close it.
class InputBlockedWait final : public QObject {
public:
    InputBlockedWait();
    ~InputBlockedWait() override;
    InputBlockedWait(const InputBlockedWait &) = delete;
    InputBlockedWait &operator=(const InputBlockedWait &) = delete;

    // Serves what is pending, without waiting for more.
    void serve();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool forNewerModal(QObject *target) const;

    WaitCursor cursor_;
    QList<QPointer<QWidget>> modalsBefore_;  // shown when the wait began
};

}  // namespace platform::gui
