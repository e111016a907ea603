#include "buscall.h"

#include "names.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QSet>
#include <QTimer>
#include <climits>
#include <cstdio>

namespace platform::bus {

namespace {

struct OwnerCheck {
    QMutex mutex;
    CallerGuard guard;
    // Foreign owners already logged: one that hammers us is named once.
    QSet<QString> logged;
};

OwnerCheck &ownerCheck()
{
    static OwnerCheck check;
    return check;
}

// Qt's registry of run-time metatypes and QtDBus's connection manager are
// both destroyed at the process's exit, in the reverse order of their making.
// The manager waits for its thread, which may still be delivering a message
// that came late (a reply of the bus daemon to the first calls) and needs the
// metatypes QDBusError and QDBusMessage for it. When the first connection made
// the registry (QtDBus registers its types then), the registry was made after
// the manager and is already gone, and Qt prints "Trying to construct an
// instance of an invalid type" for those two types after a client's own
// lines. Registering them when this library is loaded, before any connection
// exists, makes the registry outlive the manager.
[[maybe_unused]] const int kRegistryBeforeConnections =
    QMetaType::fromType<QDBusMessage>().id() + QMetaType::fromType<QDBusError>().id();

std::function<void(const QString &)> &logSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}

void writeLog(const QString &line)
{
    if (const auto &sink = logSink()) {
        sink(line);
        return;
    }
    const QString name = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    const QString text = name.isEmpty() ? line : name + QStringLiteral(": ") + line;
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

}  // namespace

namespace {

const char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";

int clampedMs(std::chrono::milliseconds timeout)
{
    return timeout.count() > INT_MAX ? INT_MAX : int(timeout.count());
}

// Asks the bus daemon which processes queue for the starting name. Asked
// before a call on the same connection, its answer holds for the moment the
// call reached its server's queue.
QDBusPendingCall askStarting(const QDBusConnection &connection)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListQueuedOwners"));
    ask << QString::fromLatin1(kStartingBusName);
    return connection.asyncCall(ask);
}

bool answersStarting(const QDBusPendingCall &asked, const QString &owner)
{
    QDBusPendingReply<QStringList> reply(asked);
    reply.waitForFinished();
    return reply.isValid() && reply.value().contains(owner);
}

// Waits in a local event loop (user input held back) for pending; true when
// it was answered within timeout.
bool answeredWithin(const QDBusPendingCall &pending, std::chrono::milliseconds timeout)
{
    QElapsedTimer waited;
    waited.start();
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(clampedMs(timeout));
        if (!pending.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return pending.isFinished() && waited.elapsed() < timeout.count();
}

}  // namespace

QDBusMessage callAndWait(const QDBusConnection &connection, const QDBusMessage &call,
                         std::chrono::milliseconds timeout, bool *waitedForStart)
{
    // A call sent now would still be carried out, after its caller gave up.
    if (timeout.count() <= 0) {
        if (waitedForStart)
            *waitedForStart = false;
        return call.createErrorReply(QString::fromLatin1(kNoReply), QStringLiteral("No time was left for the call"));
    }
    if (waitedForStart && QCoreApplication::instance()) {
        const QString owner = call.service();
        const QDBusPendingCall asked = askStarting(connection);
        // The call's own deadline is ours, so that a reply that comes after it
        // can still be seen (below); the bus's would drop it.
        const QDBusPendingCall pending = connection.asyncCall(call, INT_MAX);
        if (answeredWithin(pending, timeout)) {
            *waitedForStart = answersStarting(asked, owner);
            return pending.reply();
        }
        // The process answers the calls that waited for its start before it
        // stops saying that it starts, and the bus daemon hands on what it
        // said in order: once the daemon says that the process is no longer
        // starting, an answer it gave at the start's end has come.
        const bool startingNow = isStarting(connection, owner);
        *waitedForStart = startingNow || (answersStarting(asked, owner) && pending.isFinished());
        return call.createErrorReply(QString::fromLatin1(kNoReply),
                                     QStringLiteral("The call was not answered in time"));
    }
    QDBusPendingCall pending = connection.asyncCall(call, clampedMs(timeout));
    if (!pending.isFinished()) {
        if (QCoreApplication::instance()) {
            QDBusPendingCallWatcher watcher(pending);
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            if (!pending.isFinished())
                loop.exec(QEventLoop::ExcludeUserInputEvents);
        } else {
            pending.waitForFinished();
        }
    }
    return pending.reply();
}

QDBusMessage StartWaits::call(const QDBusConnection &connection, const QDBusMessage &call,
                              std::chrono::milliseconds timeout)
{
    QElapsedTimer waited;
    waited.start();
    bool forStart = false;
    const QDBusMessage reply = callAndWait(connection, call, timeout, &forStart);
    const std::chrono::milliseconds wait(waited.elapsed());
    startTookTheTime_ = forStart || forStart_ > wait;
    if (forStart)
        forStart_ += wait;
    return reply;
}

std::chrono::milliseconds timeLeft(std::chrono::milliseconds timeout, const std::optional<Stopwatch> &since)
{
    if (!since)
        return timeout;
    return std::max(std::chrono::milliseconds(0), timeout - since->elapsed());
}

QString noAnswerText(const QDBusConnection &connection, const QDBusMessage &reply, const QString &owner,
                     std::chrono::milliseconds timeout, bool startTookTheTime)
{
    // A server that left the bus without a reply gets the same error name.
    if (reply.type() != QDBusMessage::ErrorMessage || reply.errorName() != QLatin1String(kNoReply) ||
        !hasOwner(connection, owner))
        return {};
    const qint64 ms = timeout.count();
    const QString seconds = ms == 1000 ? QStringLiteral("1 second")
                                       : QString::number(double(ms) / 1000, 'g', 12) + QStringLiteral(" seconds");
    // Behind its start the program serves nothing yet; no box of a call can be the cause.
    if (startTookTheTime || isStarting(connection, owner))
        return QStringLiteral("The program is still starting and did not answer within %1").arg(seconds);
    return QStringLiteral("The program did not answer within %1; a box in the program may be waiting for the user")
        .arg(seconds);
}

namespace {
// The unique names queued for the starting name, in queue order.
QStringList startingProcesses(const QDBusConnection &connection)
{
    if (!connection.isConnected())
        return {};
    QDBusConnectionInterface *bus = connection.interface();
    if (!bus)
        return {};
    const QDBusReply<QStringList> reply =
        bus->call(QStringLiteral("ListQueuedOwners"), QString::fromLatin1(kStartingBusName));
    return reply.isValid() ? reply.value() : QStringList();
}
}  // namespace

void setStarting(const QDBusConnection &connection, bool starting)
{
    if (!connection.isConnected())
        return;
    QDBusConnectionInterface *bus = connection.interface();
    if (!bus)
        return;
    const QString name = QString::fromLatin1(kStartingBusName);
    // Every starting program queues; none takes the name from another.
    if (starting)
        bus->registerService(name, QDBusConnectionInterface::QueueService,
                             QDBusConnectionInterface::DontAllowReplacement);
    else
        bus->unregisterService(name);
}

void endStartAfterWaitingCalls(const QDBusConnection &connection)
{
    // A round trip to the bus daemon takes in every call it has passed on so
    // far (the bus's own thread reads them in order and hands them to this
    // one); the end is queued after them.
    isStarting(connection, connection.baseService());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [connection] { setStarting(connection, false); }, Qt::QueuedConnection);
}

bool isStarting(const QDBusConnection &connection, const QString &owner)
{
    return !owner.isEmpty() && startingProcesses(connection).contains(owner);
}

bool anotherIsStarting(const QDBusConnection &connection)
{
    const QString self = connection.baseService();
    for (const QString &process : startingProcesses(connection)) {
        if (process == self)
            continue;
        OwnerCheck &check = ownerCheck();
        const QMutexLocker lock(&check.mutex);
        if (check.guard.allowsName(process, connection))
            return true;
    }
    return false;
}

bool hasOwner(const QDBusConnection &connection, const QString &busName)
{
    if (busName.isEmpty() || !connection.isConnected())
        return false;
    const QDBusConnectionInterface *bus = connection.interface();
    if (!bus)
        return false;
    const QDBusReply<bool> reply = bus->isServiceRegistered(busName);
    return reply.isValid() && reply.value();
}

QString trustedOwner(const QDBusConnection &connection, const QString &busName, bool *foreign)
{
    if (foreign)
        *foreign = false;
    if (busName.isEmpty() || !connection.isConnected())
        return {};
    const QDBusConnectionInterface *bus = connection.interface();
    if (!bus)
        return {};
    const QDBusReply<QString> reply = bus->serviceOwner(busName);
    const QString owner = reply.isValid() ? reply.value() : QString();
    if (owner.isEmpty())
        return {};
    OwnerCheck &check = ownerCheck();
    QMutexLocker lock(&check.mutex);
    if (check.guard.allowsName(owner, connection))
        return owner;
    if (foreign)
        *foreign = true;
    if (!check.logged.contains(owner)) {
        if (check.logged.size() >= 4096)
            check.logged.clear();
        check.logged.insert(owner);
        lock.unlock();
        writeLog(QStringLiteral("The bus name %1 is held by %2, a process of another user: not called").arg(busName, owner));
    }
    return {};
}

void setOwnerGuard(const CallerGuard &guard)
{
    OwnerCheck &check = ownerCheck();
    const QMutexLocker lock(&check.mutex);
    check.guard = guard;
    check.logged.clear();
}

void setLogSink(std::function<void(const QString &line)> sink)
{
    logSink() = std::move(sink);
}

}  // namespace platform::bus
