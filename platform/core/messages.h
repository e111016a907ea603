#pragma once
// Message boxes. All user-facing messages go through one service so that the
// GUI shows them as modal boxes and tests replace them with a recorder that
// answers from a script.

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>

namespace platform {

// WarningYesNo and WarningYesNoCancel are questions shown with the exclamation
// icon, ErrorYesNo one shown with the stop icon.
enum class MessageKind {
    Information,
    Warning,
    Error,
    QuestionYesNo,
    QuestionYesNoCancel,
    WarningYesNo,
    WarningYesNoCancel,
    ErrorYesNo
};
enum class MessageAnswer { Ok, Yes, No, Cancel };

class MessageService {
public:
    virtual ~MessageService() = default;
    // defaultButton names the button that has the focus when a question
    // opens; Ok means the box's first button.
    virtual MessageAnswer show(MessageKind kind, const QString &caption, const QString &text,
                               QObject *owner = nullptr, MessageAnswer defaultButton = MessageAnswer::Ok) = 0;
    // The system beep.
    virtual void beep() {}
};

// Boxes inside calls of bus peers. A modal box or dialog runs an event loop,
// and that loop takes the next call of a peer; if that call showed a box too,
// boxes would nest without bound under load. So servers hold a PeerCallScope
// while the program's code serves a peer's call, every modal box or dialog
// holds a ModalScope, and while a box opened inside a peer's call waits,
// peersMustWait() tells the servers to refuse further calls as busy. Calls
// that arrive while the program itself waits for a peer (no box) are served.
class PeerCallScope {
public:
    PeerCallScope();
    ~PeerCallScope();
    PeerCallScope(const PeerCallScope &) = delete;
    PeerCallScope &operator=(const PeerCallScope &) = delete;
};
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope &) = delete;
    ModalScope &operator=(const ModalScope &) = delete;

private:
    bool insideCall_;
};
bool peersMustWait();

// The current service. Until the GUI installs its own, messages go to stderr
// and questions are answered with their first choice (Yes).
MessageService &messages();
void setMessageService(MessageService *service);  // nullptr restores the default

// Shorthands.
void infoBox(const QString &caption, const QString &text, QObject *owner = nullptr);
void warningBox(const QString &caption, const QString &text, QObject *owner = nullptr);
void errorBox(const QString &caption, const QString &text, QObject *owner = nullptr);
bool yesNoBox(const QString &caption, const QString &text, QObject *owner = nullptr,
              MessageAnswer defaultButton = MessageAnswer::Ok);
MessageAnswer yesNoCancelBox(const QString &caption, const QString &text, QObject *owner = nullptr,
                             MessageAnswer defaultButton = MessageAnswer::Ok);
void beep();

// Records every message and answers questions from a script (Yes when the
// script is empty). Installs itself for its lifetime.
class RecordingMessages final : public MessageService {
public:
    struct Entry {
        MessageKind kind;
        QString caption;
        QString text;
        MessageAnswer defaultButton = MessageAnswer::Ok;
    };
    RecordingMessages();
    ~RecordingMessages() override;
    MessageAnswer show(MessageKind kind, const QString &caption, const QString &text, QObject *owner,
                       MessageAnswer defaultButton) override;
    void beep() override { ++beeps_; }

    void answer(MessageAnswer a) { script_.push_back(a); }
    // Like a user who takes a while: each box runs an event loop this long
    // before it is answered.
    void setAnswerDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    const QList<Entry> &entries() const { return entries_; }
    int beeps() const { return beeps_; }
    // The most boxes that were open at once (inside one another).
    int deepest() const { return deepest_; }
    void clear()
    {
        entries_.clear();
        beeps_ = 0;
    }

private:
    QList<Entry> entries_;
    int beeps_ = 0;
    std::deque<MessageAnswer> script_;
    std::chrono::milliseconds delay_{0};
    int open_ = 0;
    int deepest_ = 0;
    MessageService *previous_;
};

}  // namespace platform
