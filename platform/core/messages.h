#pragma once
// Message boxes. All user-facing messages go through one service so that the
// GUI shows them as modal boxes and tests replace them with a recorder that
// answers from a script.

#include <QList>
#include <QObject>
#include <QString>
#include <deque>

namespace platform {

// WarningYesNo is a Yes/No question shown with the exclamation icon.
enum class MessageKind { Information, Warning, Error, QuestionYesNo, QuestionYesNoCancel, WarningYesNo };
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
    const QList<Entry> &entries() const { return entries_; }
    int beeps() const { return beeps_; }
    void clear()
    {
        entries_.clear();
        beeps_ = 0;
    }

private:
    QList<Entry> entries_;
    int beeps_ = 0;
    std::deque<MessageAnswer> script_;
    MessageService *previous_;
};

}  // namespace platform
