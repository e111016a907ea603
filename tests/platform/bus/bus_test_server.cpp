// A small automation server for the tests: serves one class id given on the
// command line and ends when its last client has left.
//   bus_test_server --clsid GUID [--no-serve] [/Automation]
// --no-serve starts but never serves (a server that hangs); it ends by itself.
//   bus_test_server --clsid GUID --slow-start SERVICE [--early SERVICE2]
// starts as the program does: it says that it is starting, offers the class
// (and the DDE service SERVICE2, as the program brings up its own during the
// start), then is busy (serves nothing) until a line comes on stdin. A line
// "serve" answers the calls that have come so far, as the program does now
// and then while it starts, and says "served"; any other line ends the busy
// time: only then it serves the DDE service SERVICE (topic SYSTEM, item
// STATUS; SERVICE2 has the same) and ends its start. The class's method
// "Hold FILE" answers only once FILE exists, as a call that shows a box
// answers once the user has confirmed it.
//   bus_test_server --hold-child GUID
// is a client instead: it gets a child object from the running class, says
// "holding" and waits to be killed, as a client program that crashes.

#include "platform/bus/automationclient.h"
#include "platform/bus/buscall.h"
#include "platform/bus/comcomponent.h"
#include "platform/bus/dde.h"

#include "tests/platform/testtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

using platform::Value;
namespace bus = platform::bus;

class Root final : public bus::AutomationObject {
public:
    explicit Root(const QStringList &arguments)
    {
        addProperty(QStringLiteral("ProcessId"), [] { return Value(qint64(QCoreApplication::applicationPid())); });
        addProperty(QStringLiteral("Automation"),
                    [arguments] { return Value(bus::ComComponent::isAutomationStart(arguments)); });
        addMethod(QStringLiteral("Echo"), [](const std::vector<Value> &a) { return a.empty() ? Value() : a[0]; });
        addMethod(QStringLiteral("Hold"), [](const std::vector<Value> &a) {
            const QString confirmed = a.empty() ? QString() : a[0].toString();
            QEventLoop loop;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
            tick.start(20);
            while (!confirmed.isEmpty() && !QFile::exists(confirmed))
                loop.exec();
            return Value(true);
        });
    }
    platform::Symbol className() const override { return platform::Symbol("TESTROOT"); }
};

class Definition final : public bus::ComObjectDefinition {
public:
    explicit Definition(platform::ObjectRef root) : root_(std::move(root)) {}
    platform::ObjectRef dispatchObject() override { return root_; }

private:
    platform::ObjectRef root_;
};

class Started final : public bus::DdeServer {
public:
    using DdeServer::DdeServer;

protected:
    std::optional<QString> dataRequest(const bus::DdeEvent &) override { return QStringLiteral("bereit"); }
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A safety net: a test that failed half-way must not leave us running.
    QTimer::singleShot(testtime::ms(60000), &app, &QCoreApplication::quit);
    if (args.value(1) == QLatin1String("--hold-child")) {
        const auto root = bus::attachClass(bus::ClassId::fromString(args.value(2)));
        const Value child = root->call(QStringLiteral("MakeChild"), {"held"});
        std::printf("holding\n");
        std::fflush(stdout);
        return app.exec();
    }
    const bus::ClassId clsid = bus::ClassId::fromString(args.value(args.indexOf(QStringLiteral("--clsid")) + 1));
    if (clsid.isNull())
        return 2;
    if (args.contains(QStringLiteral("--no-serve"))) {
        QTimer::singleShot(3000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    const qsizetype slow = args.indexOf(QStringLiteral("--slow-start"));
    if (slow > 0)
        bus::setStarting(QDBusConnection::sessionBus(), true);
    bus::ComComponent component(args);
    component.addObjectDefinition(std::make_shared<Definition>(std::make_shared<Root>(args)), clsid);
    component.setIdleHandler([] { QCoreApplication::quit(); });
    if (!component.Startup(true, false))
        return 3;
    std::unique_ptr<Started> dde, early;
    if (slow > 0) {
        if (const qsizetype e = args.indexOf(QStringLiteral("--early")); e > 0) {
            early = std::make_unique<Started>(args.value(e + 1));
            early->addTopic(bus::DdeTopic(QStringLiteral("SYSTEM"), {QStringLiteral("STATUS")}));
        }
        // Lets the bus deliver calls to this thread; they wait there until served.
        QCoreApplication::processEvents();
        std::printf("starting\n");
        std::fflush(stdout);
        char line[64];
        for (;;) {
            if (!std::fgets(line, sizeof line, stdin))
                return 4;
            if (qstrcmp(line, "serve\n") != 0)
                break;
            // Only what has come so far: a call that an answer brings on waits.
            // A round trip to the bus daemon first takes in every call it has
            // passed on (a caller that a monitor saw call has been passed on),
            // as the program does at the end of its start.
            const QDBusConnection connection = QDBusConnection::sessionBus();
            bus::isStarting(connection, connection.baseService());
            QCoreApplication::sendPostedEvents();
            std::printf("served\n");
            std::fflush(stdout);
        }
        dde = std::make_unique<Started>(args.value(slow + 1));
        dde->addTopic(bus::DdeTopic(QStringLiteral("SYSTEM"), {QStringLiteral("STATUS")}));
        bus::setStarting(QDBusConnection::sessionBus(), false);
        std::printf("started\n");
        std::fflush(stdout);
    }
    return app.exec();
}
