#pragma once
// Calls from a client. The caller waits in a local event loop (user input
// held back), so that calls into this process's own servers, which arrive
// while it waits, are still served: the program may call the CAD host while the
// host's add-on calls back into the program.

#include "callerguard.h"

#include "platform/core/clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <chrono>
#include <functional>
#include <optional>

namespace platform::bus {

// Sends a call and waits for its reply or error (a timeout gives an error
// message "org.freedesktop.DBus.Error.NoReply"). With no time left the call
// is not sent and gets that error at once.
//
// With waitedForStart, the call goes to a process by its unique name, and
// *waitedForStart says afterwards whether the call was kept waiting by that
// process's start (setStarting): it was sent while the process said it was
// starting, and was answered in time, or when its time ran out the process
// was still starting or answered it only at the start's end. A reply that
// comes after the timeout counts as none then, however soon after.
QDBusMessage callAndWait(const QDBusConnection &connection, const QDBusMessage &call,
                         std::chrono::milliseconds timeout, bool *waitedForStart = nullptr);

// What a command-line client keeps of its calls' waits for a program's
// start, whose calls share one timeout: a call that gets no answer in the
// time left is put down to the start when it waited for the start itself,
// or when the client's earlier calls waited longer for the start than this
// one waited (the start took the client's time, not this call).
class StartWaits {
public:
    // callAndWait, taking note of the wait.
    QDBusMessage call(const QDBusConnection &connection, const QDBusMessage &call, std::chrono::milliseconds timeout);
    // Whether the start, not the last call, took the time that ran out.
    bool startTookTheTime() const { return startTookTheTime_; }

private:
    std::chrono::milliseconds forStart_{0};
    bool startTookTheTime_ = false;
};

// How long a client's next call may wait: timeout; or, when the timeout is
// counted from a moment (since), what is left of it, so that all the calls
// of a command-line client together keep its --timeout however late each
// is answered.
std::chrono::milliseconds timeLeft(std::chrono::milliseconds timeout, const std::optional<Stopwatch> &since);

// What a client says of a call that got no reply (the error
// "org.freedesktop.DBus.Error.NoReply") while the serving process, owner,
// is still on the bus: it did not answer within timeout, because it is still
// starting (or its start took the time: StartWaits), or else most likely
// because a box in it waits for its user. Empty for any other failure, which
// keeps the bus's own text.
QString noAnswerText(const QDBusConnection &connection, const QDBusMessage &reply, const QString &owner,
                     std::chrono::milliseconds timeout, bool startTookTheTime = false);

// A program says on the bus that it is starting: while it is, it queues for
// the name kStartingBusName (names.h). The bus daemon answers for it while
// the program's own event loop does not run yet, so that clients can tell a
// program behind its start from one whose box waits for the user. Ending
// the process ends it too.
void setStarting(const QDBusConnection &connection, bool starting);
// Ends what setStarting(connection, true) began once the calls that have come
// so far are answered: the end is queued behind them, so the event loop
// (which must run) answers them while the process still says it starts.
void endStartAfterWaitingCalls(const QDBusConnection &connection);
// Whether the process with the unique bus name owner says it is starting.
bool isStarting(const QDBusConnection &connection, const QString &owner);
// Whether a process of our user other than this one says it is starting.
bool anotherIsStarting(const QDBusConnection &connection);

// True when somebody owns the bus name.
bool hasOwner(const QDBusConnection &connection, const QString &busName);

// The unique name of the process that owns busName, when it runs as our user;
// calls by name go to it. Empty when nobody owns the name, and when a process
// of another user does: it counts as absent, since it would get our calls and
// answer them in the service's name. foreign tells the two apart; such an
// owner is logged once.
QString trustedOwner(const QDBusConnection &connection, const QString &busName, bool *foreign = nullptr);

// The check of owners' user ids behind trustedOwner() (by default the bus
// daemon's answer compared with our own id). Tests stand in for a process of
// another user with it.
void setOwnerGuard(const CallerGuard &guard);

// Where this layer writes its log lines: stderr, after the application's
// name, until the program hands over its own log.
void setLogSink(std::function<void(const QString &line)> sink);

}  // namespace platform::bus
