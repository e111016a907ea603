#include "automationclient.h"

#include "buscall.h"
#include "classes.h"
#include "names.h"
#include "startlock.h"
#include "platform/core/clock.h"
#include "platform/core/filenames.h"
#include "platform/registry/registry.h"
#include "wire.h"

#include <QDBusObjectPath>
#include <QDir>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::bus {

// What the RemoteObjects of one attachment share: where the server is and
// which of its objects this client holds.
class ClientSession : public std::enable_shared_from_this<ClientSession> {
public:
    // owner: the unique bus name of the serving process. Calls go to it, not
    // to the class's bus name, so that objects of a server that has ended
    // never reach the objects of its successor.
    ClientSession(QDBusConnection connection, const ClassId &clsid, QString owner)
        : connection_(std::move(connection)), busName_(std::move(owner)), prefix_(clsid.objectPath() + '/')
    {
        registerWireTypes();
    }

    // One session per connection and serving process, so that an object
    // reaches this process as one RemoteObject however it was obtained.
    static std::shared_ptr<ClientSession> forOwner(const QDBusConnection &connection, const ClassId &clsid,
                                                   const QString &owner)
    {
        static QHash<QString, std::weak_ptr<ClientSession>> sessions;
        const QString key = connection.name() + QLatin1Char('\n') + owner + QLatin1Char('\n') + clsid.hex();
        auto session = sessions.value(key).lock();
        if (!session) {
            for (auto it = sessions.begin(); it != sessions.end();)
                it = it->expired() ? sessions.erase(it) : std::next(it);
            session = std::make_shared<ClientSession>(connection, clsid, owner);
            sessions.insert(key, session);
        }
        return session;
    }

    const QString &busName() const { return busName_; }
    void setTimeout(std::chrono::milliseconds timeout, const std::optional<Stopwatch> &since)
    {
        timeout_ = timeout;
        since_ = since;
    }

    QDBusMessage call(const QString &path, const QString &method, const QVariantList &args) const
    {
        QDBusMessage msg =
            QDBusMessage::createMethodCall(busName_, path, QString::fromLatin1(kAutomationInterface), method);
        msg.setAutoStartService(false);
        msg.setArguments(args);
        // A command-line client's time counts from its start: say so when the
        // server's start took it.
        if (since_)
            return startWaits_.call(connection_, msg, timeLeft(timeout_, since_));
        return callAndWait(connection_, msg, timeLeft(timeout_, since_));
    }

    void release(const QString &path, quint32 count)
    {
        const auto it = cache_.find(path);
        if (it != cache_.end() && it->expired())
            cache_.erase(it);
        if (count == 0 || !connection_.isConnected())
            return;
        QDBusMessage msg = QDBusMessage::createMethodCall(busName_, path, QString::fromLatin1(kAutomationInterface),
                                                          QStringLiteral("Release"));
        msg.setAutoStartService(false);
        msg << count;
        connection_.send(msg);
    }

    // The object for a path the server handed out, counting the reference
    // the server counted for us.
    Value objectAt(const QString &path)
    {
        if (!path.startsWith(prefix_))
            throw WireError(QStringLiteral("The server handed out a foreign object %1").arg(path));
        const auto it = cache_.constFind(path);
        if (it != cache_.constEnd()) {
            if (const auto known = it->lock()) {
                known->addReference();
                return Value(known);
            }
        }
        auto object = std::make_shared<RemoteObject>(shared_from_this(), path);
        cache_.insert(path, object);
        return Value(object);
    }

    AutomationError errorFrom(const QDBusMessage &reply) const
    {
        const QString name = reply.errorName();
        if (name == QLatin1String(errors::kException)) {
            const QVariantList args = reply.arguments();
            const QString source = args.value(1).toString();
            return AutomationError::server(source.isEmpty() ? busName_ : source, args.value(0).toString());
        }
        if (const QString noAnswer =
                noAnswerText(connection_, reply, busName_, timeout_, since_ && startWaits_.startTookTheTime());
            !noAnswer.isEmpty())
            return AutomationError::client(noAnswer);
        const QString text = reply.errorMessage().isEmpty() ? name : reply.errorMessage();
        if (goneBy(name))
            return AutomationError::gone(text);
        return AutomationError::client(text);
    }

    // Whether the serving process has left the bus.
    bool serverGone() const { return !hasOwner(connection_, busName_); }

private:
    // Whether a call failed with the error name because its server or object
    // has gone, not because the server refused it.
    bool goneBy(const QString &errorName) const
    {
        if (errorName == QLatin1String(errors::kUnknownObject) ||
            errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
            return true;
        // The program's servers answered these themselves.
        if (errorName.startsWith(QLatin1String("org.vandrel.")))
            return false;
        return serverGone();
    }

    QDBusConnection connection_;
    QString busName_;
    QString prefix_;
    std::chrono::milliseconds timeout_{std::chrono::minutes(10)};
    std::optional<Stopwatch> since_;
    mutable StartWaits startWaits_;
    QHash<QString, std::weak_ptr<RemoteObject>> cache_;
};

RemoteObject::RemoteObject(std::shared_ptr<ClientSession> session, QString path)
    : session_(std::move(session)), path_(std::move(path))
{
}

RemoteObject::~RemoteObject()
{
    releaseReferences();
}

Symbol RemoteObject::className() const
{
    static const Symbol name("REMOTEOBJECT");
    return name;
}

QString RemoteObject::busName() const
{
    return session_->busName();
}

bool RemoteObject::serverGone() const
{
    return session_->serverGone();
}

void RemoteObject::releaseReferences()
{
    const quint32 count = references_;
    references_ = 0;
    session_->release(path_, count);
}

void RemoteObject::onDestroy()
{
    releaseReferences();
}

Value RemoteObject::invoke(InvokeKind kind, const QString &member, const std::vector<Value> &args)
{
    if (references_ == 0)
        throw AutomationError::client(QStringLiteral("The object has been released"));
    QVariant wireArgs;
    try {
        wireArgs = toWireList(args, [this](const ObjectRef &o) {
            const auto remote = std::dynamic_pointer_cast<RemoteObject>(o);
            if (!remote || remote->session_ != session_)
                throw WireError(QStringLiteral("Only objects of the same server can be passed to it"));
            return remote->path_;
        });
    } catch (const WireError &e) {
        throw AutomationError::client(e.text);
    }
    // Keep the session (and so this object's server) alive across the wait.
    const std::shared_ptr<ClientSession> session = session_;
    const QDBusMessage reply = session->call(path_, QStringLiteral("Invoke"), {uint(kind), member, wireArgs});
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw session->errorFrom(reply);
    try {
        return fromWireArgument(reply.arguments().value(0),
                                [&session](const QString &path) { return session->objectAt(path); });
    } catch (const WireError &e) {
        throw AutomationError::client(e.text);
    }
}

QStringList RemoteObject::memberNames() const
{
    const QDBusMessage reply = session_->call(path_, QStringLiteral("Members"), {});
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw session_->errorFrom(reply);
    return reply.arguments().value(0).toStringList();
}

RemoteObjectRef attachClass(const ClassId &clsid, const ClientOptions &options)
{
    if (clsid.isNull())
        throw AutomationError::client(QStringLiteral("No class id"));
    bool foreign = false;
    const QString owner = trustedOwner(options.connection, clsid.busName(), &foreign);
    if (owner.isEmpty()) {
        QString text = QStringLiteral("Operation unavailable: no server of the class %1 is running").arg(clsid.toString());
        // A program offers its classes from an early step of its start on.
        if (!foreign && anotherIsStarting(options.connection))
            text += QStringLiteral("; the program is still starting");
        throw AutomationError::client(text);
    }
    auto session = ClientSession::forOwner(options.connection, clsid, owner);
    session->setTimeout(options.callTimeout, options.timeoutFrom);
    const QDBusMessage reply = session->call(clsid.objectPath(), QStringLiteral("Attach"), {});
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw session->errorFrom(reply);
    const QVariant path = reply.arguments().value(0);
    if (path.metaType() != QMetaType::fromType<QDBusObjectPath>())
        throw AutomationError::client(QStringLiteral("The server gave no object"));
    try {
        return session->objectAt(path.value<QDBusObjectPath>().path()).objectAs<RemoteObject>();
    } catch (const WireError &e) {
        throw AutomationError::client(e.text);
    }
}

namespace {
ClassId classOf(const QString &progId)
{
    const ClassId clsid = clsidFromProgId(progId);
    if (clsid.isNull())
        throw AutomationError::client(QStringLiteral("Invalid class string %1").arg(progId));
    return clsid;
}

// Whether a process has ended (a zombie counts as ended).
bool processEnded(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) == 'Z';
}

// A wait of a client that lets the calling program's events (not the
// user's) go on: each step returns after at most 20 ms, or sooner when a
// signal connected to wake() comes.
class EventStep {
public:
    EventStep()
    {
        tick_.setInterval(20);
        QObject::connect(&tick_, &QTimer::timeout, &loop_, &QEventLoop::quit);
        tick_.start();
    }
    QEventLoop *waker() { return &loop_; }
    void wait() { loop_.exec(QEventLoop::ExcludeUserInputEvents); }

private:
    QEventLoop loop_;
    QTimer tick_;
};

// Lets one client at a time start the server of a class, as the system's
// service manager does: clients that create the object at once would each
// find the name unowned and start a program of their own. The lock is a
// flock() on a file beside the class registrations, so that it goes with a
// client that ends; the server started under it inherits it and holds it
// until it owns the class's bus name (startlock.h), so that a client ended
// in between leaves no free lock to a client that would start another one.
class StartLock {
public:
    explicit StartLock(const ClassId &clsid) : clsid_(clsid)
    {
        QDir().mkpath(platform::registry::storeFolder());
        fd_ = ::open(QFile::encodeName(startLockPath(clsid)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    ~StartLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;

    // Waits, with the events of the calling program going on, until no other
    // client is starting the class's server (taken() then), or until
    // served() says that the server started meanwhile serves: one that knows
    // nothing of the lock keeps it as long as it runs. False when neither
    // came in time. Without a lock file (a store that cannot be written)
    // there is nothing to wait for.
    bool take(std::chrono::milliseconds timeout, const std::function<bool()> &served)
    {
        const Stopwatch watch;
        EventStep step;
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (served())
                return true;
            if (watch.elapsed() >= timeout)
                return false;
            step.wait();
        }
        taken_ = true;
        return true;
    }
    bool taken() const { return taken_; }

    // A descriptor of the lock for the server about to be started, with the
    // variable that names it to the server (startlock.h); -1 without a lock.
    // The caller closes it once the server is started: the server has its
    // own copy then. It is open in this process only for that while, since
    // a process that another thread starts meanwhile would inherit it too.
    int handOver(QProcessEnvironment &environment) const
    {
        if (fd_ < 0)
            return -1;
        const int fd = ::fcntl(fd_, F_DUPFD, 3);
        const QString value = startLockHandOver(fd, clsid_);
        if (fd >= 0 && !value.isEmpty())
            environment.insert(QString::fromLatin1(kStartLockVariable), value);
        return fd;
    }

private:
    ClassId clsid_;
    int fd_ = -1;
    bool taken_ = false;
};

void startServer(const ClassId &clsid, const ClientOptions &options, const StartLock &lock)
{
    const QString command = localServerCommand(clsid);
    if (command.isEmpty())
        throw AutomationError::client(QStringLiteral("Class not registered: %1").arg(clsid.toString()));
    const ServerCommand server = parseServerCommand(command);
    const QString found = findExisting(server.program);
    const QString program = found.isEmpty() ? server.program : found;
    // Started as the bus starts an activated service: in a session of its
    // own, without the client's terminal and pipes. A server that inherited
    // them would keep the caller of a client in a pipe or "$(...)" waiting
    // until the server ends, and write into the caller's output; what the
    // server has to say goes to its own log.
    QProcess process;
    process.setProgram(program);
    process.setArguments(server.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const int handed = lock.handOver(environment);
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    const bool started = process.startDetached(&pid);
    if (handed >= 0)
        ::close(handed);
    if (!started)
        throw AutomationError::client(QStringLiteral("Server execution failed: %1 cannot be started").arg(program));

    const QString busName = clsid.busName();
    QDBusServiceWatcher watcher(busName, options.connection, QDBusServiceWatcher::WatchForRegistration);
    EventStep step;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, step.waker(), &QEventLoop::quit);
    const Stopwatch watch;
    while (trustedOwner(options.connection, busName).isEmpty()) {
        if (watch.elapsed() >= options.startTimeout)
            throw AutomationError::client(
                QStringLiteral("Server execution failed: %1 did not serve the class in time").arg(program));
        if (processEnded(pid))
            throw AutomationError::client(
                QStringLiteral("Server execution failed: %1 ended without serving the class").arg(program));
        step.wait();
    }
}
}  // namespace

RemoteObjectRef GetActiveObject(const QString &progId, const ClientOptions &options)
{
    return attachClass(classOf(progId), options);
}

RemoteObjectRef CreateObject(const QString &progId, const ClientOptions &options)
{
    return createClass(classOf(progId), options);
}

RemoteObjectRef createClass(const ClassId &clsid, const ClientOptions &options)
{
    if (clsid.isNull())
        throw AutomationError::client(QStringLiteral("No class id"));
    bool foreign = false;
    const auto unowned = [&] {
        const bool none = trustedOwner(options.connection, clsid.busName(), &foreign).isEmpty();
        // A server started now could not take the name from its owner.
        if (none && foreign)
            throw AutomationError::client(
                QStringLiteral("Server execution failed: the bus name of the class %1 is held by another user")
                    .arg(clsid.toString()));
        return none;
    };
    if (unowned()) {
        StartLock lock(clsid);
        if (!lock.take(options.startTimeout, [&] { return !unowned(); }))
            throw AutomationError::client(
                QStringLiteral("Server execution failed: the server of the class %1 that another client started "
                               "did not serve it in time")
                    .arg(clsid.toString()));
        // The client that held the lock may have started it meanwhile.
        if (lock.taken() && unowned())
            startServer(clsid, options, lock);
    }
    return attachClass(clsid, options);
}

}  // namespace platform::bus
