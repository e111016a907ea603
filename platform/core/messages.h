#pragma once
// Message boxes. All user-facing messages go through one service so that the
// GUI shows them as modal boxes and tests replace them with a recorder that
// answers from a script.

#include <QList>
#include <QObject>
#include <QString>
#include <deque>

namespace platform {

enum class MessageKind { Information, Warning, Error, QuestionYesNo, QuestionYesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MessageAnswer show(MessageKind kind, const QString &caption, const QString &text,
                               QObject *owner = nullptr) = 0;
};

// The current service. Until the GUI installs its own, messages go to stderr
// and questions are answered with their first choice (Yes).
MessageService &messages();
void setMessageService(MessageService *service);  // nullptr restores the default

// Shorthands.
void infoBox(const QString &caption, const QString &text, QObject *owner = nullptr);
void warningBox(const QString &caption, const QString &text, QObject *owner = nullptr);
void errorBox(const QString &caption, const QString &text, QObject *owner = nullptr);
bool yesNoBox(const QString &caption, const QString &text, QObject *owner = nullptr);

// Records every message and answers questions from a script (Yes when the
// script is empty). Installs itself for its lifetime.
class RecordingMessages final : public MessageService {
public:
    struct Entry {
        MessageKind kind;
        QString caption;
        QString text;
    };
    RecordingMessages();
    ~RecordingMessages() override;
    MessageAnswer show(MessageKind kind, const QString &caption, const QString &text, QObject *owner) override;

    void answer(MessageAnswer a) { script_.push_back(a); }
    const QList<Entry> &entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    QList<Entry> entries_;
    std::deque<MessageAnswer> script_;
    MessageService *previous_;
};

}  // namespace platform
