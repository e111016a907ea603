// The command-line clients as a script uses them, with the program not
// running: a client that starts the program through its class returns with
// its answer while the program runs on, and the program it started holds
// none of the script's pipes and writes nothing into them.

#include "tests/platform/testtime.h"
#include "tests/program/programsession.h"

#include "vandrel/shell/comserver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace programtest;

namespace {

const QString kMainWindow = QStringLiteral("Plandora Vandrel Manager");

class ProgramClients : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new ProgramSession;
        session->prepare();
    }
    static void TearDownTestSuite()
    {
        session->finish();
        delete session;
        session = nullptr;
    }

    // Whether the program serves its class on the session's bus.
    static bool programServes()
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(
            session->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("clients-test"));
        const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(vandrel::CLSID_VDR2000().busName());
        return reply.isValid() && reply.value();
    }

    static ProgramSession *session;
};

ProgramSession *ProgramClients::session = nullptr;

TEST_F(ProgramClients, AClientThatStartsTheProgramReturnsWithOnlyItsAnswer)
{
    // The program registers its class as an installation does.
    const Outcome registered = session->run(QStringLiteral("vandrel"), {QStringLiteral("--home"), session->home(), QStringLiteral("/REGSERVER")});
    ASSERT_EQ(registered.exitCode, 0) << registered.out.toStdString();
    ASSERT_FALSE(programServes());

    // The script's answer is taken with "$(...)", standard error included:
    // the shell reads until every holder of the pipe has closed it.
    QProcessEnvironment env = session->environment();
    env.insert(QStringLiteral("PATH"), session->binary(QString()) + u':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("VANDREL_HOME"), session->home());
    QProcess script;
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("x=$(vandrel-automation Vandrel2000.Application get FULLNAME 2>&1); "
                                                       "status=$?; printf '%s\\n' \"$x\"; exit $status")});
    const bool returned = waitFor([&] { return script.state() == QProcess::NotRunning; });
    EXPECT_TRUE(returned) << "the script still waits on its pipe";
    EXPECT_TRUE(programServes()) << "the program started by the client is not running";
    if (!returned) {
        script.kill();
        script.waitForFinished(10000);
    }
    EXPECT_EQ(script.exitCode(), 0);
    EXPECT_EQ(script.readAllStandardOutput().toStdString(),
              QFileInfo(session->binary(QStringLiteral("vandrel"))).canonicalFilePath().toStdString() + '\n');
    EXPECT_EQ(script.readAllStandardError().toStdString(), "");

    // The program closes as a user closes it.
    session->focusWindow(kMainWindow);
    session->key(QStringLiteral("alt+F4"));
    EXPECT_TRUE(waitFor([] { return !programServes(); })) << "the program did not close on Alt+F4";
}

// The program registers the home it runs with in its server line: a program
// that a client starts after it has ended opens that home, not the default
// one, though the client's environment names no home.
TEST_F(ProgramClients, AProgramStartedByAClientOpensTheHomeItWasRegisteredWith)
{
    const Outcome registered = session->run(QStringLiteral("vandrel"), {QStringLiteral("--home"), session->home(), QStringLiteral("/REGSERVER")});
    ASSERT_EQ(registered.exitCode, 0) << registered.out.toStdString();
    ASSERT_FALSE(programServes());
    ASSERT_FALSE(session->environment().contains(QStringLiteral("VANDREL_HOME")));

    const Outcome started = session->run(QStringLiteral("vandrel-automation"),
                                         {QStringLiteral("--timeout"), testtime::secondsText(60),
                                          QStringLiteral("Vandrel2000.Application"), QStringLiteral("get"),
                                          QStringLiteral("FULLNAME")});
    EXPECT_EQ(started.exitCode, 0) << started.out.toStdString();
    EXPECT_TRUE(programServes()) << "the program started by the client is not running";

    // Its DDE service comes during the start; it names the registered home.
    Outcome zod;
    waitFor([&] {
        zod = session->run(QStringLiteral("vandrel-dde"), {QStringLiteral("ZEMT"), QStringLiteral("SYSTEM"),
                                                           QStringLiteral("request"), QStringLiteral("ZOD-PFAD")});
        return zod.exitCode == 0 || !programServes();
    });
    EXPECT_EQ(zod.exitCode, 0) << zod.out.toStdString();
    EXPECT_EQ(QDir::cleanPath(zod.out).toStdString(), QDir::cleanPath(session->home()).toStdString());
    const QString defaultHome = session->userHome() + QStringLiteral("/.local/share/vandrel/ZOD");
    EXPECT_FALSE(QFileInfo::exists(defaultHome)) << "the started program made the default home";

    session->focusWindow(kMainWindow);
    session->key(QStringLiteral("alt+F4"));
    EXPECT_TRUE(waitFor([] { return !programServes(); })) << "the program did not close on Alt+F4";
}

}  // namespace
