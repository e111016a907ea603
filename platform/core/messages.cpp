#include "messages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace platform {

namespace {
bool isQuestion(MessageKind kind)
{
    return kind == MessageKind::QuestionYesNo || kind == MessageKind::QuestionYesNoCancel ||
           kind == MessageKind::WarningYesNo || kind == MessageKind::WarningYesNoCancel ||
           kind == MessageKind::ErrorYesNo;
}

class StderrMessages final : public MessageService {
public:
    MessageAnswer show(MessageKind kind, const QString &caption, const QString &text, QObject *,
                       MessageAnswer) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        return isQuestion(kind) ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

StderrMessages &fallback()
{
    static StderrMessages s;
    return s;
}

MessageService *g_service = nullptr;
int g_peerCalls = 0;
int g_boxesInCalls = 0;
}  // namespace

PeerCallScope::PeerCallScope()
{
    ++g_peerCalls;
}

PeerCallScope::~PeerCallScope()
{
    --g_peerCalls;
}

ModalScope::ModalScope() : insideCall_(g_peerCalls > 0)
{
    if (insideCall_)
        ++g_boxesInCalls;
}

ModalScope::~ModalScope()
{
    if (insideCall_)
        --g_boxesInCalls;
}

bool peersMustWait()
{
    return g_boxesInCalls > 0;
}

MessageService &messages()
{
    return g_service ? *g_service : fallback();
}

void setMessageService(MessageService *service)
{
    g_service = service;
}

void infoBox(const QString &caption, const QString &text, QObject *owner)
{
    messages().show(MessageKind::Information, caption, text, owner);
}

void warningBox(const QString &caption, const QString &text, QObject *owner)
{
    messages().show(MessageKind::Warning, caption, text, owner);
}

void errorBox(const QString &caption, const QString &text, QObject *owner)
{
    messages().show(MessageKind::Error, caption, text, owner);
}

bool yesNoBox(const QString &caption, const QString &text, QObject *owner, MessageAnswer defaultButton)
{
    return messages().show(MessageKind::QuestionYesNo, caption, text, owner, defaultButton) == MessageAnswer::Yes;
}

MessageAnswer yesNoCancelBox(const QString &caption, const QString &text, QObject *owner,
                             MessageAnswer defaultButton)
{
    return messages().show(MessageKind::QuestionYesNoCancel, caption, text, owner, defaultButton);
}

void beep()
{
    messages().beep();
}

RecordingMessages::RecordingMessages() : previous_(g_service)
{
    setMessageService(this);
}

RecordingMessages::~RecordingMessages()
{
    setMessageService(previous_);
}

MessageAnswer RecordingMessages::show(MessageKind kind, const QString &caption, const QString &text, QObject *,
                                     MessageAnswer defaultButton)
{
    entries_.append({kind, caption, text, defaultButton});
    {
        const ModalScope modal;
        deepest_ = std::max(deepest_, ++open_);
        if (delay_.count() > 0 && QCoreApplication::instance()) {
            QEventLoop loop;
            QTimer::singleShot(delay_, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --open_;
    }
    if (!isQuestion(kind))
        return MessageAnswer::Ok;
    if (script_.empty())
        return MessageAnswer::Yes;
    const MessageAnswer a = script_.front();
    script_.pop_front();
    return a;
}

}  // namespace platform
