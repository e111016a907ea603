// The running program as automation server: started as a process with a home
// and registry of its own, reached by the command-line client.

#include "platform/core/filenames.h"
#include "tests/platform/bus/bustest.h"
#include "tools/cadhost/registration.h"
#include "vandrel/install/defaulthome.h"
#include "vexaclas/core/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// String literal concatenation with the build-time macro; every tool and the program itself are
// started from this bin folder.
const QString kBin = QStringLiteral(VANDREL_TEST_BINARY_DIR "/bin/");

// Stays -1 when the tool did not end normally, so a crash never passes as exit code 0.
struct Outcome {
    int exitCode = -1;
    QString out;
};

// Starts the tool and polls through bustest::waitFor until it has stopped. Standard output comes
// before standard error in the joined, trimmed text. A timeout fails the expectation but still
// returns whatever the process has produced by then.
Outcome run(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.start(kBin + tool, arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "tool did not finish";
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed()};
}

// Each test gets a fresh registry, a temporary folder holding a default ZOD home, and a started
// program. SetUp only returns once the program has logged its start. TearDown kills it before the
// folder and the registry are destroyed.
class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder must be named ZOD, because the program refuses any other home (see the
        // refusal test below).
        home = dir.path() + QLatin1String("/ZOD/");
        QString error;
        ASSERT_TRUE(vandrel::createDefaultHome(home, &error)) << error.toStdString();
        // The stand-in CAD host, with a profile whose support path is complete
        // so that the start asks nothing; the log tells when the start has run.
        ASSERT_TRUE(cadhost::registerStandInHost(kBin + "vandrel-cadhost", "15"));
        const QString r15 = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");
        // The version value names the profile key that the next lines fill under HKCU.
        vexaclas::Class_HKLM().WriteString(r15, "CurVer", "ACAD-1:407");
        // SYS is the sibling beside ZOD, in the same temporary folder.
        const QString sys = dir.path() + "/SYS/";
        QStringList support;
        // Each entry replaces "/SYS/" with "/" + name and drops the trailing slash, so the list is
        // dir/SYS;dir/PRG;dir/GFK;dir/USR;dir/MNU.
        for (const char *name : {"SYS", "PRG", "GFK", "USR", "MNU"})
            support << QString(sys).replace("/SYS/", QLatin1Char('/') + QLatin1String(name));
        const QString profile = r15 + "\\ACAD-1:407\\Profiles\\Plandora Vandrel";
        vexaclas::Class_HKCU().WriteString(profile, "SupportPath", support.join(';'));
        // support[3] is the USR folder from the list above.
        vexaclas::Class_HKCU().WriteString(profile, "PrinterStyleSheetPath", support[3]);
        // The INI is written before the program starts, with CRLF line ends, and truncates the
        // file created with the default home.
        QFile ini(home + "Plandora.INI");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[System]\r\nLogging=1\r\nACADVERSION=15\r\n");
        ini.close();
        program.setProgram(kBin + "vandrel");
        program.setArguments({"--home", home});
        // The program's output goes straight to the test's own output, so no unread pipe can fill
        // up and block it.
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        ASSERT_TRUE(program.waitForStarted());
        // Up to 60000 for the first log line, because starting the program takes much longer than
        // a tool call.
        ASSERT_TRUE(bustest::waitFor([&] { return startLogged(); }, 60000)) << "the program did not start";
    }
    void TearDown() override
    {
        // A kill, not a clean shutdown; the wait reaps the process before the folder and the
        // registry it uses are destroyed.
        program.kill();
        program.waitForFinished();
    }
    bool startLogged() const
    {
        // listFiles gives names relative to home, hence home + log when opening each file.
        for (const QString &log : platform::listFiles(home, "*.LOG")) {
            QFile f(home + log);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("\tStart..."))
                return true;
        }
        return false;
    }

    // Declared before program so that it exists before the program starts and is destroyed only
    // after it.
    bustest::TemporaryRegistry registry;  // the program inherits it
    QTemporaryDir dir;
    QString home;
    QProcess program;
};

TEST_F(RunningProgram, AutomationClientReadsTheApplicationObject)
{
    // "--active" attaches to the already running program instead of starting a new server.
    Outcome name = run("vandrel-automation", {"--active", "Vandrel2000.Application", "get", "NAME"});
    EXPECT_EQ(name.exitCode, 0) << name.out.toStdString();
    EXPECT_EQ(name.out, "Vandrel2000-ActiveXServer");

    // The ProgID with the ".15" suffix reaches the same object, and the working directory is the
    // home with its trailing slash.
    Outcome versioned = run("vandrel-automation", {"--active", "Vandrel2000.Application.15", "get", "workingdirectory"});
    EXPECT_EQ(versioned.exitCode, 0) << versioned.out.toStdString();
    EXPECT_EQ(versioned.out, home);

    // A put and a get in one call, separated by ":". The read-back value may be printed as ".T.",
    // "true" or "TRUE", and only the end of the output is checked.
    Outcome put = run("vandrel-automation",
                      {"--active", "Vandrel2000.Application", "put", "LFLBILOPEN", "bool:true", ":", "get", "LFLBILOPEN"});
    EXPECT_EQ(put.exitCode, 0) << put.out.toStdString();
    EXPECT_TRUE(put.out.endsWith(".T.") || put.out.endsWith("true") || put.out.endsWith("TRUE")) << put.out.toStdString();

    // A member the object does not have must give a non-zero exit code.
    Outcome unknown = run("vandrel-automation", {"--active", "Vandrel2000.Application", "get", "KEINMITGLIED"});
    EXPECT_NE(unknown.exitCode, 0);
}

TEST_F(RunningProgram, DdeClientReadsTheCatalogueLikeTheAddOn)
{
    // The service comes up a few steps after the first log line.
    ASSERT_TRUE(bustest::waitFor(
        [] { return run("vandrel-dde", {"ZEMT", "SYSTEM", "request", "TOPICS"}).exitCode == 0; }, 60000));
    // Only after this execute do the requests on the same topic read the position's fields.
    Outcome position = run("vandrel-dde", {"ZEMT", "FESTSETZUNG", "execute", "01130"});
    EXPECT_EQ(position.exitCode, 0) << position.out.toStdString();
    Outcome fields = run("vandrel-dde", {"ZEMT", "FESTSETZUNG", "request", "CODE_NR", "request", "TYPUS",
                                         "request", "FLAECHE"});
    EXPECT_EQ(fields.exitCode, 0) << fields.out.toStdString();
    // One output line per request, in the order the requests were given.
    EXPECT_EQ(fields.out.split('\n'), (QStringList{"01130", "Allgemeine Wohngebiete (WA)", "1"}));
    Outcome unknown = run("vandrel-dde", {"ZEMT", "KEINTHEMA", "request", "X"});
    EXPECT_NE(unknown.exitCode, 0);
}

// With these three variables removed, the program must end normally with a non-zero code and say
// "no display" on stderr. No ZOD folder may exist afterwards, so the display check has to come
// before the home is set up.
TEST(Program, WithoutADisplaySaysWhyAndFails)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QTemporaryDir dir;
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(kBin + "vandrel", {"--home", dir.path() + "/ZOD"});
    ASSERT_TRUE(p.waitForFinished(testtime::ms(30000)));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("no display")) << "stderr names the reason";
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/ZOD")) << "nothing is set up";
}

TEST(Program, ARefusedHomeOnAPlatformWithoutAScreenEndsWithItsReason)
{
    // The test runs on the offscreen platform: a box there would wait forever.
    QTemporaryDir dir;
    // "Plaene" is not named ZOD, so the home is refused: exit code 1, with the reason in the
    // output instead of a box.
    const Outcome refused = run("vandrel", {"--home", dir.path() + "/Plaene"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.contains("endet nicht auf ZOD")) << refused.out.toStdString();
}

// An X display that takes connections and never answers them: a program
// that connects to it waits in its GUI's set-up. It listens in the abstract
// socket namespace, where X clients look first, so no file is made.
class SilentDisplay {
public:
    // Tries display numbers 900 to 999 and keeps the first one that binds and listens; a socket
    // that fails is closed and the next number is tried.
    SilentDisplay()
    {
        for (int number = 900; number < 1000 && name_.isEmpty(); ++number) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
            // The copy starts one byte in, and the zero left by sockaddr_un{} in sun_path[0] marks
            // the name as abstract.
            std::copy(path.begin(), path.end(), address.sun_path + 1);
            // The length counts only the bytes used and no terminating NUL, because an abstract
            // name is bounded by its length: "/tmp/.X11-unix/X900" is 19 bytes, so the length is
            // offsetof(sun_path) + 1 + 19.
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(path.size()));
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(fd, 8) == 0) {
                listener_ = fd;
                name_ = QStringLiteral(":%1").arg(number);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // Closing the accepted connections ends them for the client as well.
    ~SilentDisplay()
    {
        for (int fd : accepted_)
            ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
    }
    // The DISPLAY value; empty when no number was free.
    const QString &name() const { return name_; }
    // Whether a program has connected (its connection is kept unanswered).
    bool connected()
    {
        // A timeout of 0 makes each call return at once, and a call accepts at most one pending
        // connection.
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            // The accepted descriptor is kept open and never read or written, so the client keeps
            // waiting for an answer.
            if (const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0)
                accepted_.push_back(fd);
        }
        return !accepted_.empty();
    }

private:
    int listener_ = -1;
    QString name_;
    std::vector<int> accepted_;
};

// The program says that it is starting before anything else it does: a call
// while its GUI's set-up still waits for the display gets the line of a
// program that is still starting, not only that nothing runs.
TEST(Program, SaysThatItIsStartingBeforeItsGuiIsSetUp)
{
    SilentDisplay display;
    // Without a free number there is no display to offer, so the test stops here.
    ASSERT_FALSE(display.name().isEmpty()) << "no free display number";
    bustest::TemporaryRegistry registry;
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // xcb makes Qt use X11 and DISPLAY; WAYLAND_DISPLAY is removed so that it cannot be picked
    // instead.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(kBin + "vandrel", {"--home", dir.path() + "/ZOD"});
    ASSERT_TRUE(program.waitForStarted());
    // Ends as soon as the program has connected to the silent display or has died. The next line
    // tells the two apart and prints the program's output if it died.
    ASSERT_TRUE(bustest::waitFor([&] { return display.connected() || program.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();

    const QString clsid = QStringLiteral("{4E7A9C21-58D3-4B6F-A0E2-1D95C83F7B64}");
    const struct {
        QString tool;
        QStringList args;
        QString said;
    } cases[] = {
        {"vandrel-dde", {"ZEMT", "SYSTEM", "request", "ZOD-PFAD"},
         "vandrel-dde: The DDE service ZEMT is not running; the program is still starting"},
        {"vandrel-automation", {"--active", "--clsid", clsid, "get", "NAME"},
         "OLE Automation Client: Operation unavailable: no server of the class " + clsid +
             " is running; the program is still starting"},
    };
    // Both clients must exit with 2 and print exactly the line of a program that is still
    // starting.
    for (const auto &c : cases) {
        const Outcome outcome = run(c.tool, c.args);
        EXPECT_EQ(outcome.exitCode, 2) << c.tool.toStdString();
        EXPECT_EQ(outcome.out.toStdString(), c.said.toStdString());
    }
    // Killed here; the display's destructor, which runs later, then closes the connection the
    // program held.
    program.kill();
    program.waitForFinished();
}

TEST(Program, StandInHostPrintsItsUsage)
{
    const Outcome help = run("vandrel-cadhost", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Only the start of the usage text is checked.
    EXPECT_TRUE(help.out.startsWith("usage: vandrel-cadhost [--release 14|15] [--no-window] [/Automation]"))
        << help.out.toStdString();
}

}  // namespace
