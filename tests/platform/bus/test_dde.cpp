// DDE over a private session bus: a server and clients on connections of their
// own, as two programs would be.

#include "bustest.h"
#include "platform/bus/buscall.h"
#include "platform/bus/dde.h"
#include "platform/bus/names.h"
#include "platform/core/messages.h"

#include <QDBusPendingCall>
#include <QHash>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace bus = platform::bus;
using bus::DdeError;

namespace {

// A server that records what it receives; its state is one table of items for
// every conversation.
class RecordingServer : public bus::DdeServer {
public:
    using DdeServer::DdeServer;
    // Each executeRequest appends "topic:data" here, so tests can compare the whole list to find
    // which executes reached the program and in what order.
    QStringList log;
    // dataUpdate and dataRequest both upper-case the item, so a poke of "code_nr" and a request of
    // "CODE_NR" meet the same entry.
    QHash<QString, QString> values;  // by upper-cased item
    // Runs after the execute is logged and before its answer is returned, so a test can act while
    // the caller still waits.
    std::function<void()> onExecute;

protected:
    // Refuses only the exact data "REFUSE"; the unknown-topic test expects the client to see that
    // as DdeError::NotProcessed.
    bool executeRequest(const bus::DdeEvent &e) override
    {
        log.append(e.topic + QLatin1Char(':') + e.data);
        if (onExecute)
            onExecute();
        return e.data != QLatin1String("REFUSE");
    }
    // An item never poked gives std::nullopt, which the client is expected to report as
    // DdeError::ItemNotFound.
    std::optional<QString> dataRequest(const bus::DdeEvent &e) override
    {
        const auto it = values.constFind(e.item.toUpper());
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    }
    // Accepts every poke and overwrites an earlier value of the same item.
    bool dataUpdate(const bus::DdeEvent &e) override
    {
        values.insert(e.item.toUpper(), e.data);
        return true;
    }
};

// A client that counts the errors it is told about.
class CountingClient : public bus::DdeClient {
public:
    using DdeClient::DdeClient;
    // Holds every error reported to this client, in order; tests compare the whole list, not just
    // the last error.
    QList<DdeError> reported;

protected:
    // Only failed calls are expected to arrive here: successful calls add nothing to the list, as
    // the expected lists in the tests show.
    bool clientError(DdeError error) override
    {
        reported.append(error);
        return false;
    }
};

// Client objects are also made on serverBus in some tests, so a conversation can come from the
// server's own connection as well as from another one.
class DdeTest : public ::testing::Test {
protected:
    QDBusConnection serverBus = bustest::connection(QStringLiteral("dde-server"));
    QDBusConnection clientBus = bustest::connection(QStringLiteral("dde-client"));

    // Registers the server on serverBus with topic FLAECHEN, which has item CODE_NR, and topic
    // SYSTEM, which has none; registering can fail, so callers check isRunning themselves.
    std::unique_ptr<RecordingServer> serve(const QString &service)
    {
        auto server = std::make_unique<RecordingServer>(service, serverBus);
        server->addTopic(bus::DdeTopic(QStringLiteral("FLAECHEN"), {QStringLiteral("CODE_NR")}));
        server->addTopic(bus::DdeTopic(QStringLiteral("SYSTEM")));
        return server;
    }
};

TEST_F(DdeTest, ExecuteRequestAndPokeUnderAnyServiceName)
{
    // Each pair holds the name the server registers and the name the client uses, which differ
    // only in case; there are umlauts, spaces, a leading digit and dots.
    const char *services[][2] = {
        {"ZEMT", "zemt"},
        {"Grünzug Süd", "GRÜNZUG SÜD"},
        {"1 Plan Nord", "1 plan nord"},
        {"autocad.r14.dde", "AutoCAD.R14.DDE"},
    };
    for (const auto &names : services) {
        // A new server per pass; the previous one is destroyed at the end of the loop body.
        auto server = serve(QString::fromUtf8(names[0]));
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
        CountingClient client(QString::fromUtf8(names[1]), clientBus);
        ASSERT_TRUE(client.probe());
        // The topic is given in lower case, and the next line expects the server's own spelling of
        // it back.
        ASSERT_TRUE(client.connectTopic(QStringLiteral("flaechen"))) << client.lastErrorText().toStdString();
        EXPECT_EQ(client.topic(), QStringLiteral("FLAECHEN"));
        EXPECT_TRUE(client.execute(QStringLiteral("INIT|Plan 1|2|FL")));
        // The poke uses a lower-case item and the request an upper-case one, so both rely on the
        // upper-casing in RecordingServer.
        EXPECT_TRUE(client.poke(QStringLiteral("code_nr"), QStringLiteral("01100")));
        EXPECT_EQ(client.request(QStringLiteral("CODE_NR")), QStringLiteral("01100"));
        // Only the execute is logged; poke and request go to the values table.
        EXPECT_EQ(server->log, QStringList{QStringLiteral("FLAECHEN:INIT|Plan 1|2|FL")});
        EXPECT_TRUE(client.reported.isEmpty());
    }
}

// Two conversations on different connections and different topics still read and write one table.
TEST_F(DdeTest, ServerStateIsSharedByAllConversations)
{
    auto server = serve(QStringLiteral("Am Bach"));
    bus::DdeClient first(QStringLiteral("Am Bach"), clientBus);
    // This client runs on the server's connection and uses an upper-case service name.
    bus::DdeClient second(QStringLiteral("AM BACH"), serverBus);
    ASSERT_TRUE(first.connectTopic(QStringLiteral("FLAECHEN")));
    ASSERT_TRUE(second.connectTopic(QStringLiteral("SYSTEM")));
    ASSERT_TRUE(first.poke(QStringLiteral("SATZ"), QStringLiteral("a|b|1.50|2F")));
    // "satz" finds the value poked as "SATZ" because the table is keyed by upper-cased item.
    EXPECT_EQ(second.request(QStringLiteral("satz")), QStringLiteral("a|b|1.50|2F"));
}

TEST_F(DdeTest, UnknownTopicItemAndServiceAreReported)
{
    auto server = serve(QStringLiteral("ZEMT"));
    CountingClient client(QStringLiteral("ZEMT"), clientBus);

    EXPECT_FALSE(client.connectTopic(QStringLiteral("GESETZE")));
    EXPECT_EQ(client.lastError(), DdeError::TopicNotFound);
    EXPECT_FALSE(client.isConnected());
    // After a failed connect, the error is NotConnected rather than the earlier TopicNotFound.
    EXPECT_FALSE(client.execute(QStringLiteral("X")));
    EXPECT_EQ(client.lastError(), DdeError::NotConnected);

    ASSERT_TRUE(client.connectTopic(QStringLiteral("FLAECHEN")));
    EXPECT_EQ(client.request(QStringLiteral("NOTHING")), std::nullopt);
    EXPECT_EQ(client.lastError(), DdeError::ItemNotFound);
    EXPECT_FALSE(client.execute(QStringLiteral("REFUSE")));
    EXPECT_EQ(client.lastError(), DdeError::NotProcessed);
    EXPECT_TRUE(client.execute(QStringLiteral("OK")));
    // A successful call resets lastError to None.
    EXPECT_EQ(client.lastError(), DdeError::None);

    // A topic removed while the conversation is open.
    server->removeTopic(QStringLiteral("flaechen"));
    // Removing the topic by a lower-case name also ends the open conversation's use of it.
    EXPECT_FALSE(client.execute(QStringLiteral("OK")));
    EXPECT_EQ(client.lastError(), DdeError::TopicNotFound);

    // This client's errors go to its own list, so they are not among the six expected on the first
    // client.
    CountingClient nobody(QStringLiteral("Nobody"), clientBus);
    EXPECT_FALSE(nobody.probe());
    EXPECT_FALSE(nobody.connectTopic(QStringLiteral("SYSTEM")));
    EXPECT_EQ(nobody.lastError(), DdeError::ServerNotFound);

    server.reset();  // the server ends while the client still talks to it
    // Once the server object is destroyed, the same client reports ServerNotFound.
    EXPECT_FALSE(client.connectTopic(QStringLiteral("SYSTEM")));
    EXPECT_EQ(client.lastError(), DdeError::ServerNotFound);

    // Six errors in call order; each failed call of the first client gives one entry.
    const QList<DdeError> expected{DdeError::TopicNotFound, DdeError::NotConnected, DdeError::ItemNotFound,
                                   DdeError::NotProcessed,  DdeError::TopicNotFound, DdeError::ServerNotFound};
    EXPECT_EQ(client.reported, expected);
}

// A second server under the same name in another case, even on another connection, must not start,
// and neither may one with an empty name.
TEST_F(DdeTest, OneServerPerService)
{
    auto server = serve(QStringLiteral("ZEMT"));
    RecordingServer again(QStringLiteral("zemt"), clientBus);
    EXPECT_FALSE(again.isRunning());
    RecordingServer unnamed(QString(), clientBus);
    EXPECT_FALSE(unnamed.isRunning());
}

// A program ends its start only once the calls that came during it are
// answered: each is answered while the program still says that it starts,
// so a caller whose time ran out meanwhile hears that it was still starting.
TEST_F(DdeTest, AStartEndsAfterTheCallsThatWaitedForIt)
{
    auto server = serve(QStringLiteral("Startend"));
    // The calls are addressed to the server's unique connection name, not to the DDE bus name.
    const QString program = serverBus.baseService();
    QStringList startingWhenAnswered;
    // Records an execute only if, seen from the client connection, the program still says it is
    // starting when the callback runs.
    server->onExecute = [&] {
        if (bus::isStarting(clientBus, program))
            startingWhenAnswered.append(server->log.constLast());
    };
    // The start is declared before any call is sent, so all three arrive during it.
    bus::setStarting(serverBus, true);
    QList<QDBusPendingCall> calls;
    for (const char *command : {"eins", "zwei", "drei"}) {
        // A raw asynchronous call keeps all three executes in flight at once, which DdeClient's
        // waiting calls would not do.
        QDBusMessage call = QDBusMessage::createMethodCall(program, bus::ddeObjectPath(QStringLiteral("Startend")),
                                                           QString::fromLatin1(bus::kDdeInterface),
                                                           QStringLiteral("Execute"));
        call << QStringLiteral("SYSTEM") << QString::fromLatin1(command);
        calls.append(clientBus.asyncCall(call));
    }
    // Once the bus daemon has answered this, it has passed the calls on.
    ASSERT_TRUE(bus::isStarting(clientBus, program));

    // The start should end only after the three waiting executes are answered.
    bus::endStartAfterWaitingCalls(serverBus);
    ASSERT_TRUE(bustest::waitFor([&] { return !bus::isStarting(clientBus, program); })) << "the start did not end";
    EXPECT_EQ(server->log, (QStringList{"SYSTEM:eins", "SYSTEM:zwei", "SYSTEM:drei"}));
    // Equal lists mean every execute was handled while the program still said it was starting.
    EXPECT_EQ(startingWhenAnswered, server->log);
    for (QDBusPendingCall &call : calls) {
        // Every reply must be an answer, not an error such as a timeout.
        call.waitForFinished();
        EXPECT_FALSE(call.isError()) << call.error().message().toStdString();
    }
}

TEST_F(DdeTest, AModalBoxInACallbackDoesNotBlockOtherConversations)
{
    auto server = serve(QStringLiteral("ZEMT"));
    server->values.insert(QStringLiteral("STATE"), QStringLiteral("waiting"));
    bus::DdeClient caller(QStringLiteral("ZEMT"), clientBus);
    // The other client sits on the server's connection, the case where a nested loop could hold
    // its calls back.
    bus::DdeClient other(QStringLiteral("ZEMT"), serverBus);
    ASSERT_TRUE(caller.connectTopic(QStringLiteral("FLAECHEN")));
    ASSERT_TRUE(other.connectTopic(QStringLiteral("FLAECHEN")));

    // The execute callback shows a "modal box": a nested loop that ends when
    // the other client's request has been answered meanwhile.
    std::optional<QString> seenMeanwhile;
    server->onExecute = [&] {
        // A zero timer issues the request from inside the waiting loop below, while the caller's
        // execute is still unanswered.
        QTimer::singleShot(0, [&] { seenMeanwhile = other.request(QStringLiteral("STATE")); });
        EXPECT_TRUE(bustest::waitFor([&] { return seenMeanwhile.has_value(); }));
    };
    // The execute returns only after the callback's loop ended, so seenMeanwhile is set by then.
    EXPECT_TRUE(caller.execute(QStringLiteral("MESSAGES")));
    EXPECT_EQ(seenMeanwhile, QStringLiteral("waiting"));
}

TEST_F(DdeTest, CallsWhileABoxOfAnotherCallWaitsAreRefusedAsBusy)
{
    auto server = serve(QStringLiteral("ZEMT"));
    server->values.insert(QStringLiteral("STATE"), QStringLiteral("waiting"));
    bus::DdeClient caller(QStringLiteral("ZEMT"), clientBus);
    CountingClient other(QStringLiteral("ZEMT"), serverBus);
    ASSERT_TRUE(caller.connectTopic(QStringLiteral("FLAECHEN")));

    // The first execute shows a box; its event loop takes the other client's
    // calls, which must not run the program's code (and show boxes) inside it.
    bool connected = false, executed = true, poked = true, done = false;
    // The flags start at the opposite of the expected results, so a callback that never ran fails
    // the test.
    std::optional<QString> answered;
    server->onExecute = [&] {
        // Only the first execute shows the box; later ones, such as DANACH, return at once.
        if (server->log.size() > 1)
            return;
        // The box counts as shown for the rest of this callback.
        const platform::ModalScope box;
        QTimer::singleShot(0, [&] {
            connected = other.connectTopic(QStringLiteral("FLAECHEN"));
            executed = other.execute(QStringLiteral("INNEN"));
            answered = other.request(QStringLiteral("STATE"));
            poked = other.poke(QStringLiteral("STATE"), QStringLiteral("x"));
            done = true;
        });
        EXPECT_TRUE(bustest::waitFor([&] { return done; }));
    };
    EXPECT_TRUE(caller.execute(QStringLiteral("MESSAGES")));
    // Connecting is still allowed during the box; only execute, request and poke are refused.
    EXPECT_TRUE(connected);
    EXPECT_FALSE(executed);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(poked);
    // Three Busy errors, one for each of execute, request and poke; the connect adds none.
    EXPECT_EQ(other.reported, QList<DdeError>(3, DdeError::Busy));
    EXPECT_EQ(other.lastErrorText().isEmpty(), false);
    // INNEN never reached executeRequest.
    EXPECT_EQ(server->log, QStringList({"FLAECHEN:MESSAGES"}));

    // With the box closed they are served again.
    EXPECT_TRUE(other.execute(QStringLiteral("DANACH")));
    // The value is still "waiting", so the poke of "x" during the box was not applied.
    EXPECT_EQ(other.request(QStringLiteral("STATE")), QStringLiteral("waiting"));
}

TEST_F(DdeTest, CallersOfAnotherUserAreRefused)
{
    auto server = serve(QStringLiteral("ZEMT"));
    // The guard expects the user id after ours, so our own client counts as another user.
    const uint me = uint(::geteuid());
    server->setCallerGuard(bus::CallerGuard(&bus::CallerGuard::busLookup, me + 1));
    CountingClient client(QStringLiteral("ZEMT"), clientBus);
    EXPECT_FALSE(client.connectTopic(QStringLiteral("SYSTEM")));
    EXPECT_EQ(client.lastError(), DdeError::AccessDenied);

    // A default-constructed guard lets the same client in again.
    server->setCallerGuard(bus::CallerGuard());
    EXPECT_TRUE(client.connectTopic(QStringLiteral("SYSTEM")));
}

TEST_F(DdeTest, AServerOfAnotherUserCountsAsAbsent)
{
    auto server = serve(QStringLiteral("ZEMT"));
    // A server of our own user is accepted as the bus daemon reports it.
    EXPECT_EQ(bus::trustedOwner(clientBus, bus::ddeBusName(QStringLiteral("zemt"))), serverBus.baseService());
    CountingClient client(QStringLiteral("ZEMT"), clientBus);
    ASSERT_TRUE(client.connectTopic(QStringLiteral("FLAECHEN")));
    {
        // For the life of this block the test expects the server to count as another user's, for
        // every kind of call.
        bustest::ForeignOwners foreign;
        EXPECT_FALSE(client.probe());
        EXPECT_FALSE(client.execute(QStringLiteral("INIT|Plan 1|2|FL")));
        EXPECT_EQ(client.lastError(), DdeError::ServerNotFound);
        EXPECT_FALSE(client.poke(QStringLiteral("CODE_NR"), QStringLiteral("01100")));
        EXPECT_EQ(client.request(QStringLiteral("CODE_NR")), std::nullopt);
        EXPECT_FALSE(client.connectTopic(QStringLiteral("SYSTEM")));
        EXPECT_EQ(client.lastError(), DdeError::ServerNotFound);
        // Named once in the log, however often it is met.
        ASSERT_EQ(foreign.logged.size(), 1) << foreign.logged.join(u'\n').toStdString();
        EXPECT_TRUE(foreign.logged.first().contains(bus::ddeBusName(QStringLiteral("ZEMT"))));
        EXPECT_TRUE(foreign.logged.first().contains(serverBus.baseService()));
    }
    // None of the refused calls reached the server: no execute logged, no value poked.
    EXPECT_TRUE(server->log.isEmpty());
    EXPECT_TRUE(server->values.isEmpty());
    // Outside the block the same client connects and executes again.
    EXPECT_TRUE(client.connectTopic(QStringLiteral("FLAECHEN")));
    EXPECT_TRUE(client.execute(QStringLiteral("INIT|Plan 1|2|FL")));
}

// The command-line clients have no log of their own: the line goes to stderr.
TEST_F(DdeTest, WithoutALogAForeignOwnerIsNamedOnStderr)
{
    auto server = serve(QStringLiteral("ZEMT"));
    bustest::ForeignOwners foreign;
    // With no log sink, the line about a foreign owner is expected on stderr.
    bus::setLogSink(nullptr);
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    // Flushing first keeps earlier buffered output out of the capture file.
    std::fflush(stderr);
    // A copy of the real stderr descriptor, so it can be restored after the probe.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    CountingClient client(QStringLiteral("ZEMT"), clientBus);
    const bool found = client.probe();
    // Flushing before restoring makes the probe's output land in the file.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_FALSE(found);
    // The file is read from its start, where the probe's output began.
    capture.seek(0);
    const QString written = QString::fromUtf8(capture.readAll());
    // The line starts with the application name, then the text and the bus name of the service.
    EXPECT_TRUE(written.startsWith(QCoreApplication::applicationName() + QStringLiteral(": The bus name ") +
                                   bus::ddeBusName(QStringLiteral("ZEMT"))))
        << written.toStdString();
}

}  // namespace
