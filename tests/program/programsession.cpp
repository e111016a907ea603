/*
 * Runs the program under test inside a private, throw-away desktop session and drives it the way a
 * user would. A temporary folder holds the home, XDG folders, runtime folder, registry and a
 * recording desktop opener. An Xvfb display, a private dbus-daemon and the accessibility bus it
 * starts are all wired in through environment(), which every child process gets. prepare() must
 * run first because it fills display_, busAddress_ and a11yAddress_, and
 * launchProgram()/startProgram() depend on them. The program is then driven with xdotool and
 * inspected through blocking AT-SPI calls to its bus service, and finish() tears everything down
 * and fails the test on sanitizer output in the collected stderr.
 */
#include "tests/platform/testtime.h"
#include "tests/program/programsession.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/filenames.h"
#include "tests/platform/bus/bustest.h"
#include "tools/cadhost/registration.h"
#include "vandrel/install/defaulthome.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <utility>

namespace programtest {

using namespace platform::registry;

namespace {

// Folder of the built binaries, taken from the build macro; binary() appends a tool name directly,
// so the trailing slash is required.
const QString kBin = QStringLiteral(VANDREL_TEST_BINARY_DIR "/bin/");
const QString kMainWindow = QStringLiteral("Plandora Vandrel Manager");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// Bound in milliseconds for each blocking D-Bus call made below.
constexpr int kCallMs = 20000;

// AT-SPI state bits (low word of GetState).
enum StateBit { kChecked = 4, kEnabled = 8, kSelected = 23, kShowing = 25, kVisible = 30 };

using bustest::app;

// The (service, object path) references an AT-SPI call answers (GetChildren
// of the registry or of an object); none when the call failed.
QList<std::pair<QString, QString>> references(const QDBusMessage &reply)
{
    // Decodes an array of (bus name, object path) structures, the form GetChildren answers with;
    // an error reply or a reply without arguments yields an empty list rather than a failure.
    QList<std::pair<QString, QString>> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString service;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        out.append({service, path.path()});
    }
    arg.endArray();
    return out;
}

// Creates the key if it is missing (or opens it) and writes a REG_DWORD from dwordData's bytes;
// false if either step fails, and the handle is closed whenever it was opened.
bool writeDword(HKEY root, const QString &key, const QString &name, DWORD value)
{
    HKEY h = 0;
    if (RegCreateKeyEx(root, key, 0, {}, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS)
        return false;
    const QByteArray data = dwordData(value);
    const bool ok = RegSetValueEx(h, name, 0, REG_DWORD, reinterpret_cast<const unsigned char *>(data.constData()),
                                  DWORD(data.size())) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

// stringData is checked before the key is created, so a value it cannot encode leaves the registry
// untouched and returns false.
bool writeString(HKEY root, const QString &key, const QString &name, const QString &value)
{
    HKEY h = 0;
    const std::optional<QByteArray> data = stringData(value);
    if (!data || RegCreateKeyEx(root, key, 0, {}, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const unsigned char *>(data->constData()),
                                  DWORD(data->size())) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

// Reads one line a helper prints on its stdout (display number, bus address).
QString firstLine(QProcess &process, const QString &what)
{
    // Output is accumulated across polls because each read only returns what arrived since the
    // last one; polling stops at the first newline or when the helper has exited. Example: Xvfb
    // printing "99\n" yields "99".
    QByteArray out;
    const bool got = waitFor([&] {
        out += process.readAllStandardOutput();
        return out.contains('\n') || process.state() == QProcess::NotRunning;
    }, 30000);
    const QString line = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    // The failure is reported with the helper's stderr, but the (possibly empty) line is still
    // returned; callers treat empty as "did not start".
    if (!got || line.isEmpty())
        ADD_FAILURE() << what.toStdString() << " did not start: "
                      << QString::fromUtf8(process.readAllStandardError()).toStdString();
    return line;
}

// Markers searched for in the program's collected stderr by finish(); any one of them fails the
// test.
const char *const kSanitizerReports[] = {"ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer",
                                         "ERROR: UndefinedBehaviorSanitizer"};

}  // namespace

// Polls done until it returns true or boundMs runs out; the result is false on timeout.
bool waitFor(const std::function<bool()> &done, int boundMs)
{
    // Each condition of these tests is a round trip to the accessibility bus:
    // asked every 50 ms.
    return bustest::waitFor(done, boundMs, 50);
}

// Connects stderr collection here, once per session, so errors_ grows as the program writes and
// nothing is lost if it dies between explicit reads.
ProgramSession::ProgramSession()
{
    app();
    // For a look afterwards at the home, the registry and the log.
    if (qEnvironmentVariableIsSet("PROGRAMTEST_KEEP")) {
        dir_.setAutoRemove(false);
        std::cerr << "session folder kept: " << dir_.path().toStdString() << '\n';
    }
    QObject::connect(&program_, &QProcess::readyReadStandardError,
                     [this] { errors_ += program_.readAllStandardError(); });
}

// The named connections are dropped before the processes are killed; program_, bus_ and xServer_
// are each killed and given up to 10 s only if still running.
ProgramSession::~ProgramSession()
{
    // Named connections outlive their bus: a later session of this process
    // would be handed the dead ones.
    QDBusConnection::disconnectFromBus(QStringLiteral("programtest-session"));
    QDBusConnection::disconnectFromBus(QStringLiteral("programtest-a11y"));
    // Only what this session started, by its own handles.
    for (QProcess *p : {&program_, &bus_, &xServer_}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
    }
}

// Ends in a slash because callers append file names directly, e.g. home() + "Plandora.INI" or
// home() + a log name from listFiles.
QString ProgramSession::home() const
{
    return dir_.path() + QStringLiteral("/ZOD/");
}

QString ProgramSession::userHome() const
{
    return dir_.path() + QStringLiteral("/home");
}

QString ProgramSession::temporaryFolder() const
{
    return dir_.path() + QStringLiteral("/tmp");
}

QString ProgramSession::binary(const QString &tool) const
{
    return kBin + tool;
}

QString ProgramSession::recordingOpener() const
{
    return dir_.path() + QStringLiteral("/bin/xdg-open");
}

// The opener script written by prepare() exits with the number in this file; without the file it
// exits 0.
void ProgramSession::setOpenerStatus(int status)
{
    QFile f(dir_.path() + QStringLiteral("/opener-status"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QByteArray::number(status)) < 0)
        ADD_FAILURE() << "the opener's status is not written";
}

QString ProgramSession::programErrors() const
{
    return QString::fromUtf8(errors_);
}

// Each line is one argument the opener received; file: URLs are turned into local paths, other
// lines are kept as text. No file means nothing was opened, so the list is empty.
QStringList ProgramSession::openedFiles() const
{
    QFile f(dir_.path() + QStringLiteral("/opened.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            out << (line.startsWith("file:") ? QUrl::fromEncoded(line).toLocalFile() : QString::fromUtf8(line));
    return out;
}

QProcessEnvironment ProgramSession::environment() const
{
    // Starts from this process's environment and removes variables that would tie children to the
    // outer desktop session or its accessibility bus, then points home, XDG folders, TMPDIR and
    // the registry into the session folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"WAYLAND_DISPLAY", "VANDREL_HOME", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                             "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "AT_SPI_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    const QString root = dir_.path();
    env.insert(QStringLiteral("HOME"), userHome());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), userHome() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), userHome() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), userHome() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("TMPDIR"), temporaryFolder());
    env.insert(QStringLiteral("VANDREL_REGISTRY"), root + QStringLiteral("/registry"));
    // The desktop opener records instead of opening anything.
    env.insert(QStringLiteral("PATH"), root + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
    // display_ and busAddress_ stay empty until prepare() has started the X server and the bus;
    // before that the inherited values were removed above and are not replaced.
    if (!display_.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display_);
    if (!busAddress_.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    // Forces the X11 platform so the program draws on Xvfb, and makes Qt publish its accessibility
    // tree without a screen reader asking for it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return env;
}

// Only waits for the process to start, not for it to be ready; readiness is read from its output
// by firstLine. The 30 s bound passes through testtime::ms.
bool ProgramSession::startHelper(QProcess &process, const QString &program, const QStringList &arguments,
                                 const QString &what)
{
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForStarted(testtime::ms(30000))) {
        ADD_FAILURE() << what.toStdString() << " (" << program.toStdString()
                      << ") cannot be started; scripts/setup installs it";
        return false;
    }
    return true;
}

// Order matters: folders and the opener first, then the X server, then the bus (which needs the
// display in environment()), then the accessibility bus, then home and registry.
bool ProgramSession::prepare()
{
    if (!dir_.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return false;
    }
    const QString root = dir_.path();
    for (const QString &sub : {QStringLiteral("/home/.config"), QStringLiteral("/home/.local/share"),
                               QStringLiteral("/home/.cache"), QStringLiteral("/run"), QStringLiteral("/tmp"),
                               QStringLiteral("/registry"), QStringLiteral("/bin")})
        QDir().mkpath(root + sub);
    // XDG_RUNTIME_DIR must be private to its owner, so the runtime folder gets owner-only
    // permissions.
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This process writes the registry the program reads.
    qputenv("VANDREL_REGISTRY", QFile::encodeName(root + QStringLiteral("/registry")));

    // The script appends each argument as one line to opened.txt and exits with the number in
    // opener-status, or 0 when that file is missing.
    QFile opener(recordingOpener());
    if (!opener.open(QIODevice::WriteOnly))
        return false;
    opener.write("#!/bin/sh\n# Records what the program hands to the desktop.\nfor a in \"$@\"; do printf '%s\\n' "
                 "\"$a\" >> '" + QFile::encodeName(root) + "/opened.txt'; done\nexit \"$(cat '" +
                 QFile::encodeName(root) + "/opener-status' 2>/dev/null || echo 0)\"\n");
    opener.close();
    // Without the execute bit the PATH lookup would skip the script.
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The X server picks a free display and names it on its stdout.
    if (!startHelper(xServer_, QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-noreset")},
                     QStringLiteral("The X server")))
        return false;
    // -displayfd 1 makes Xvfb print the display number it chose on its stdout; "99" becomes
    // display ":99".
    const QString number = firstLine(xServer_, QStringLiteral("The X server"));
    if (number.isEmpty())
        return false;
    display_ = u':' + number;
    // Also set in this process's own environment, for code here that reads DISPLAY instead of
    // environment().
    qputenv("DISPLAY", display_.toUtf8());

    if (!startHelper(bus_, QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                     QStringLiteral("The session bus")))
        return false;
    // --print-address=1 writes the bus address to stdout as the first line.
    busAddress_ = firstLine(bus_, QStringLiteral("The session bus"));
    if (busAddress_.isEmpty())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.toUtf8());

    // Qt's accessibility bridge looks for a running accessibility bus at the
    // start; asking for its address starts it (at-spi2-core), and it ends
    // with the session bus.
    QDBusConnection session = QDBusConnection::connectToBus(busAddress_, QStringLiteral("programtest-session"));
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage address = session.call(ask, QDBus::Block, kCallMs);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
        ADD_FAILURE() << "no accessibility bus (at-spi2-core; scripts/setup installs it): "
                      << address.errorMessage().toStdString();
        return false;
    }
    // A non-empty a11yAddress_ is what lets programService() query the tree at all.
    a11yAddress_ = address.arguments().constFirst().toString();

    // The program home as a first start makes it, with the log on (it tells
    // when the start has run).
    QString error;
    // Logging is switched on because launchProgram() detects a finished start by the "\tStart..."
    // line in a log file.
    if (!vandrel::createDefaultHome(home(), &error)) {
        ADD_FAILURE() << "home: " << error.toStdString();
        return false;
    }
    outside::vexastd::IniFileSpec ini(home() + QStringLiteral("Plandora.INI"));
    if (!ini.WriteString(QStringLiteral("System"), QStringLiteral("Logging"), QStringLiteral("1"))) {
        ADD_FAILURE() << "Plandora.INI not written";
        return false;
    }

    // The stand-in CAD host, with a profile whose support path is complete.
    if (!cadhost::registerStandInHost(binary(QStringLiteral("vandrel-cadhost")), QStringLiteral("15"))) {
        ADD_FAILURE() << "stand-in host not registered";
        return false;
    }
    const QString r15 = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");
    QStringList support;
    // One support folder per name under the session folder; support[3] is root + "/USR", used as
    // the printer style sheet path.
    for (const char *name : {"SYS", "PRG", "GFK", "USR", "MNU"})
        support << root + u'/' + QLatin1String(name);
    const QString profile = r15 + QStringLiteral("\\ACAD-1:407\\Profiles\\Plandora Vandrel");
    // The main window as large as the screen, as a user leaves it: no window
    // manager maximises it here.
    const QString frame = QStringLiteral("SOFTWARE\\Norvane\\Vandrel2000\\Fenster");
    // The && chain stops at the first failing write, so later values stay unwritten and a single
    // failure is reported.
    const bool written =
        writeString(HKEY_LOCAL_MACHINE, r15, QStringLiteral("CurVer"), QStringLiteral("ACAD-1:407")) &&
        writeString(HKEY_CURRENT_USER, profile, QStringLiteral("SupportPath"), support.join(u';')) &&
        writeString(HKEY_CURRENT_USER, profile, QStringLiteral("PrinterStyleSheetPath"), support[3]) &&
        writeDword(HKEY_CURRENT_USER, frame, QStringLiteral("X"), 0) &&
        writeDword(HKEY_CURRENT_USER, frame, QStringLiteral("Y"), 0) &&
        writeDword(HKEY_CURRENT_USER, frame, QStringLiteral("Breite"), 1280) &&
        writeDword(HKEY_CURRENT_USER, frame, QStringLiteral("Hoehe"), 1000);
    if (!written)
        ADD_FAILURE() << "registry not written";
    return written;
}

bool ProgramSession::launchProgram()
{
    // A log that an earlier start of this session wrote counts from where
    // that start left it.
    QHash<QString, qint64> logged;
    // Records each log's size before the start; startLogged then reads only bytes after that
    // offset, so a "\tStart..." from an earlier launch in the same home does not count. A log that
    // did not exist yet gets offset 0 through value()'s default.
    for (const QString &log : platform::listFiles(home(), QStringLiteral("*.LOG")))
        logged.insert(log, QFileInfo(home() + log).size());
    // A new process has a new bus connection, so a cached service from a previous launch would
    // point at the dead one.
    service_.clear();
    program_.setProcessChannelMode(QProcess::SeparateChannels);
    // Stdout is discarded; stderr stays separate so the constructor's connection collects it into
    // errors_.
    program_.setStandardOutputFile(QProcess::nullDevice());
    if (!startHelper(program_, binary(QStringLiteral("vandrel")), {QStringLiteral("--home"), home()},
                     QStringLiteral("The program")))
        return false;
    // Lets closeProgram() tell a program that ended by itself from one that was never started.
    programStarted_ = true;
    const auto startLogged = [&] {
        for (const QString &log : platform::listFiles(home(), QStringLiteral("*.LOG"))) {
            QFile f(home() + log);
            if (f.open(QIODevice::ReadOnly) && f.seek(logged.value(log)) && f.readAll().contains("\tStart..."))
                return true;
        }
        return false;
    };
    // The condition also ends when the program exits, so a crash fails at once instead of waiting
    // out the bound.
    if (!waitFor([&] { return startLogged() || !running(); })) {
        ADD_FAILURE() << "the program did not start:\n" << programErrors().toStdString();
        return false;
    }
    // running() is checked again because the wait can end true only because the program has
    // exited.
    if (!waitFor([&] { return !programService().isEmpty() || !running(); }) || !running()) {
        ADD_FAILURE() << "the program is not in the accessibility tree:\n" << programErrors().toStdString();
        return false;
    }
    return true;
}

bool ProgramSession::startProgram()
{
    if (!launchProgram())
        return false;
    // If the main window never appears, every visible top-level object is reported with all names
    // under it, so the text of a box shown at start ends up in the failure.
    if (!waitForWindow(kMainWindow)) {
        // A box of the start stands in front of it: what it says.
        for (const Accessible &top : children(root()))
            if (stateOf(top) & (1u << kVisible))
                ADD_FAILURE() << "the start shows \"" << nameOf(top).toStdString()
                              << "\": " << namesUnder(top).join(u'|').toStdString();
        return false;
    }
    // Puts keyboard focus on the main window so later key() calls reach it.
    focusWindow(kMainWindow);
    return true;
}

bool ProgramSession::running() const
{
    return program_.state() == QProcess::Running;
}

qint64 ProgramSession::processId() const
{
    return program_.processId();
}

// A running program is asked to close with Alt+F4 and must exit 0; one that ended on its own after
// a start is reported with its exit code or crash and the last 4000 bytes of stderr.
// programStarted_ is reset, so a second call reports nothing.
void ProgramSession::closeProgram()
{
    if (running()) {
        focusWindow(kMainWindow);
        key(QStringLiteral("alt+F4"));
        awaitEnd("the program did not close on Alt+F4 (a dialog left open?); killed");
    } else if (programStarted_) {
        errors_ += program_.readAllStandardError();
        // What it said last tells where it went.
        ADD_FAILURE() << "the program ended before it was closed"
                      << (program_.exitStatus() == QProcess::NormalExit
                              ? ", with " + std::to_string(program_.exitCode())
                              : std::string(": it crashed"))
                      << "; it said:\n"
                      << QString::fromUtf8(errors_.right(4000)).toStdString();
    }
    programStarted_ = false;
    // The readyRead signal only fires from an event loop, so whatever is still buffered after exit
    // is read here.
    errors_ += program_.readAllStandardError();
}

// For tests where the program is expected to end without being closed; the same exit rules as
// closeProgram() apply.
void ProgramSession::waitForEnd()
{
    awaitEnd("the program did not end; killed");
    programStarted_ = false;
    errors_ += program_.readAllStandardError();
}

// Kills the program after the wait bound and reports notEnded; otherwise fails on a crash or a
// non-zero exit code.
void ProgramSession::awaitEnd(const char *notEnded)
{
    if (!waitFor([&] { return !running(); })) {
        ADD_FAILURE() << notEnded;
        program_.kill();
        program_.waitForFinished(10000);
    } else if (program_.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "the program crashed while closing";
    } else if (program_.exitCode() != 0) {
        ADD_FAILURE() << "the program ended with " << program_.exitCode();
    }
}

// finished_ makes repeated calls do nothing. Bus and X server get terminate first and kill only if
// they are still up after 10 s.
void ProgramSession::finish()
{
    if (finished_)
        return;
    finished_ = true;
    closeProgram();
    // Whatever still runs (the stand-in host) ends with the X server and the bus.
    for (QProcess *p : {&bus_, &xServer_}) {
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(10000);
        }
    }
    // A sanitizer marker turns stderr into a failure; other non-empty stderr is only printed for
    // information.
    const QString errors = programErrors();
    const bool report = std::any_of(std::begin(kSanitizerReports), std::end(kSanitizerReports),
                                    [&](const char *r) { return errors.contains(QLatin1String(r)); });
    if (report)
        ADD_FAILURE() << "sanitizer report from the program:\n" << errors.toStdString();
    else if (!errors.trimmed().isEmpty())
        std::cerr << "---- program stderr ----\n" << errors.toStdString() << "\n---- end ----\n";
}

// Runs a built tool to completion in the session environment. The code is -1 when the tool crashed
// or was killed, and the text is stdout followed by stderr, trimmed.
Outcome ProgramSession::run(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(binary(tool), arguments);
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; })) {
        p.kill();
        p.waitForFinished(10000);
        ADD_FAILURE() << tool.toStdString() << " did not finish";
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed()};
}

// Queries twice: first for the size, then for the data into a buffer of that size. A missing key
// or value gives a null string, while an existing empty value gives an empty non-null one, so
// callers can tell the two apart.
QString ProgramSession::registryValue(HKEY root, const QString &key, const QString &name)
{
    HKEY h = 0;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    QString value;
    if (RegQueryValueEx(h, name, &type, nullptr, &size) == ERROR_SUCCESS) {
        QByteArray data(int(size), '\0');
        if (RegQueryValueEx(h, name, &type, reinterpret_cast<unsigned char *>(data.data()), &size) == ERROR_SUCCESS) {
            // A 4-byte REG_DWORD becomes its decimal text, e.g. 1280 becomes "1280"; everything
            // else goes through dataString.
            if (type == REG_DWORD && size == 4) {
                DWORD number = 0;
                std::memcpy(&number, data.constData(), 4);
                value = QString::number(number);
            } else {
                value = dataString(reinterpret_cast<const unsigned char *>(data.constData()), size);
                if (value.isNull())
                    value = QLatin1String("");
            }
        }
    }
    RegCloseKey(h);
    return value;
}

// ---- Input ----

bool ProgramSession::xdotool(const QStringList &arguments, int attempts)
{
    // The first attempts - 1 tries fail silently and only the last one reports; with attempts 3
    // that is two silent tries and one reporting try.
    for (int attempt = 1; attempt < attempts; ++attempt)
        if (runXdotool(arguments, false))
            return true;
    return runXdotool(arguments, true);
}

bool ProgramSession::runXdotool(const QStringList &arguments, bool report)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForStarted(testtime::ms(30000))) {
        ADD_FAILURE() << "xdotool cannot be started; scripts/setup installs it";
        return false;
    }
    // After a 30 s bound the tool is killed; a killed process does not count as a normal exit, so
    // ok becomes false.
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        p.kill();
        p.waitForFinished(10000);
    }
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && report)
        ADD_FAILURE() << "xdotool " << arguments.join(u' ').toStdString() << ": "
                      << QString::fromUtf8(p.readAllStandardError()).toStdString();
    return ok;
}

void ProgramSession::clickAt(QPoint screen, int button)
{
    xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
             QStringLiteral("click"), QString::number(button)});
}

// Clicks the centre of the object's screen extents; an empty rectangle (failed extents call or
// zero size) is reported instead of clicking.
void ProgramSession::click(const Accessible &object, int button)
{
    const QRect r = info(object).extents;
    if (r.isEmpty()) {
        ADD_FAILURE() << "nothing to click at " << object.path.toStdString();
        return;
    }
    clickAt(r.center(), button);
}

void ProgramSession::doubleClick(const Accessible &object)
{
    const QRect r = info(object).extents;
    if (r.isEmpty()) {
        ADD_FAILURE() << "nothing to click at " << object.path.toStdString();
        return;
    }
    // Two clicks of button 1, 80 ms apart, at the centre of the object.
    xdotool({QStringLiteral("mousemove"), QString::number(r.center().x()), QString::number(r.center().y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
             QStringLiteral("80"), QStringLiteral("1")});
}

void ProgramSession::key(const QString &keys)
{
    // --clearmodifiers releases modifiers that are held while the keys are sent; keys use
    // xdotool's syntax, e.g. "alt+F4".
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void ProgramSession::type(const QString &text)
{
    // 40 ms between characters.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

// The title is escaped and anchored, so "Plan (1)" becomes ^Plan \(1\)$ and matches only that
// exact name; three attempts cover the race described above.
void ProgramSession::focusWindow(const QString &title)
{
    // A window of that name can go between the search and the focus (seen
    // under load: BadWindow); the search then finds the one that stays.
    xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--name"), u'^' + QRegularExpression::escape(title) + u'$', QStringLiteral("windowfocus"),
             QStringLiteral("--sync")},
            3);
}

// ---- The accessibility tree ----

QDBusConnection ProgramSession::a11y() const
{
    // connectToBus with a name already in use returns the existing connection, so each call reuses
    // the one connection.
    return QDBusConnection::connectToBus(a11yAddress_, QStringLiteral("programtest-a11y"));
}

QString ProgramSession::programService() const
{
    // The answer is cached only once it is non-empty, so callers can poll this until the program
    // has registered.
    if (!service_.isEmpty() || a11yAddress_.isEmpty())
        return service_;
    // The registry lists the applications; the program is the one with its
    // process id (the stand-in host has a tree too).
    QDBusConnection bus = a11y();
    QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"), kRootPath,
                                                       kAccessible, QStringLiteral("GetChildren"));
    // Asks the accessibility bus's own daemon for the process id behind each registered
    // application and keeps the one that equals the program's; the loop does not stop early, so
    // the last match wins.
    for (const auto &[service, path] : references(bus.call(list, QDBus::Block, kCallMs))) {
        QDBusMessage pid = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        pid << service;
        const QDBusMessage answer = bus.call(pid, QDBus::Block, kCallMs);
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
            qint64(answer.arguments().constFirst().toUInt()) == program_.processId())
            service_ = service;
    }
    return service_;
}

Accessible ProgramSession::root() const
{
    // Every application uses the same root path; what tells them apart is the service that calls
    // are sent to. No service yet gives a null Accessible.
    return programService().isEmpty() ? Accessible{} : Accessible{kRootPath};
}

// A null object or a failing call gives an empty list.
QList<Accessible> ProgramSession::children(const Accessible &object) const
{
    QList<Accessible> out;
    if (!object)
        return out;
    QDBusMessage call = QDBusMessage::createMethodCall(programService(), object.path, kAccessible,
                                                       QStringLiteral("GetChildren"));
    for (const auto &[service, path] : references(a11y().call(call, QDBus::Block, kCallMs)))
        out << Accessible{path};
    return out;
}

// GetState answers with two 32-bit words; the first holds bits 0–31, which covers every StateBit
// here, e.g. visible is 1u << 30. A failing call gives 0, so every flag reads as false.
uint ProgramSession::stateOf(const Accessible &object) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(programService(), object.path, kAccessible,
                                                       QStringLiteral("GetState"));
    const QDBusMessage reply = a11y().call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return qdbus_cast<QList<uint>>(reply.arguments().constFirst()).value(0);
}

// Role names such as "frame" or "menu bar" are what search, findWindow and describe compare
// against; a failing call gives an empty string.
QString ProgramSession::roleOf(const Accessible &object) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(programService(), object.path, kAccessible,
                                                       QStringLiteral("GetRoleName"));
    const QDBusMessage reply = a11y().call(call, QDBus::Block, kCallMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().constFirst().toString()
               : QString();
}

// Name is a property, so it is read through Properties.Get and unwrapped from its variant; a
// failing call gives an empty string.
QString ProgramSession::nameOf(const Accessible &object) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(programService(), object.path,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << kAccessible << QStringLiteral("Name");
    const QDBusMessage reply = a11y().call(call, QDBus::Block, kCallMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().constFirst().value<QDBusVariant>().variant().toString()
               : QString();
}

// Role, name and state come from separate calls, each costing a round trip. Extents stay an empty
// QRect if GetExtents fails, which click() and doubleClick() treat as nothing to click.
AccessibleInfo ProgramSession::info(const Accessible &object) const
{
    AccessibleInfo out;
    if (!object)
        return out;
    const QString service = programService();
    QDBusConnection bus = a11y();
    out.role = roleOf(object);
    out.name = nameOf(object);
    const uint state = stateOf(object);
    out.enabled = state & (1u << kEnabled);
    out.checked = state & (1u << kChecked);
    out.selected = state & (1u << kSelected);
    out.showing = state & (1u << kShowing);
    out.visible = state & (1u << kVisible);
    QDBusMessage reply;
    QDBusMessage extents = QDBusMessage::createMethodCall(service, object.path, QStringLiteral("org.a11y.atspi.Component"),
                                                          QStringLiteral("GetExtents"));
    extents << uint(0);  // screen coordinates
    reply = bus.call(extents, QDBus::Block, kCallMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        out.extents = QRect(x, y, w, h);
    }
    return out;
}

QString ProgramSession::text(const Accessible &object) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(programService(), object.path, QStringLiteral("org.a11y.atspi.Text"),
                                                       QStringLiteral("GetText"));
    // Start offset 0 and end offset -1 ask for the whole text.
    call << 0 << -1;
    const QDBusMessage reply = a11y().call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

// Breadth-first from `from`, which is never checked for visibility itself. Each object visited
// costs at least two D-Bus round trips, so large trees are slow to search.
QList<Accessible> ProgramSession::search(const Accessible &from, const Match &match, bool first) const
{
    QList<Accessible> found;
    QList<Accessible> queue{from};
    while (!queue.isEmpty()) {
        const Accessible at = queue.takeFirst();
        // What is hidden (other tab pages, closed menus) is not what a user
        // acts on, nor is anything inside it. (Not "showing" is weaker: an
        // inner window reaching past the main window's edge is not showing.)
        if (at != from && !(stateOf(at) & (1u << kVisible)))
            continue;
        const QString role = roleOf(at);
        if (match(role, at)) {
            found << at;
            if (first)
                break;
        }
        // Children are queued after a match too, so findAll also returns matches nested inside
        // other matches.
        queue << children(at);
    }
    return found;
}

// An empty role or name matches any role or name.
QList<Accessible> ProgramSession::findAll(const Accessible &from, const QString &role, const QString &name) const
{
    return search(from, [&](const QString &r, const Accessible &a) {
        return (role.isEmpty() || r == role) && (name.isEmpty() || nameOf(a) == name);
    }, false);
}

// value(0) gives a null Accessible when nothing matches.
Accessible ProgramSession::find(const Accessible &from, const QString &role, const QString &name) const
{
    return search(from, [&](const QString &r, const Accessible &a) {
        return (role.isEmpty() || r == role) && (name.isEmpty() || nameOf(a) == name);
    }, true).value(0);
}

// Stops early when the program ends and returns a null Accessible on failure, after reporting role
// and name.
Accessible ProgramSession::waitForObject(const Accessible &from, const QString &role, const QString &name)
{
    Accessible found;
    if (!waitFor([&] { return bool(found = find(from, role, name)) || !running(); }) || !found)
        ADD_FAILURE() << "no " << role.toStdString() << " \"" << name.toStdString() << "\" in the program's window"
                      << (running() ? "" : " (the program has ended)");
    return found;
}

// Top-level objects are checked first by visibility and exact name; failing that, the first
// visible "frame" with that name anywhere in the tree is returned.
Accessible ProgramSession::findWindow(const QString &title) const
{
    // A top-level window of any kind (a plain widget shows as a filler).
    for (const Accessible &top : children(root()))
        if ((stateOf(top) & (1u << kVisible)) && nameOf(top) == title)
            return top;
    // The inner windows of the main window's MDI area.
    return search(root(), [&](const QString &role, const Accessible &a) {
        return role == QLatin1String("frame") && nameOf(a) == title;
    }, true).value(0);
}

Accessible ProgramSession::waitForWindow(const QString &title)
{
    Accessible found;
    // On failure lists every visible top-level name and every visible frame, duplicates removed,
    // so the report shows what was on screen instead.
    if (!waitFor([&] { return bool(found = findWindow(title)) || !running(); }) || !found) {
        QStringList windows;
        for (const Accessible &top : children(root()))
            if (stateOf(top) & (1u << kVisible))
                windows << u'"' + nameOf(top) + u'"';
        for (const Accessible &w : search(root(), [](const QString &role, const Accessible &) {
                 return role == QLatin1String("frame");
             }, false))
            windows << u'"' + nameOf(w) + u'"';
        windows.removeDuplicates();
        ADD_FAILURE() << "no window \"" << title.toStdString() << "\""
                      << (running() ? "; windows: " + windows.join(QStringLiteral(", ")).toStdString()
                                    : std::string(" (the program has ended)"));
    }
    return found;
}

// Depth-first over all descendants with no visibility filter, so hidden objects' names are
// included too; objects without a name are skipped but their children are not.
QStringList ProgramSession::namesUnder(const Accessible &object) const
{
    QStringList out;
    for (const Accessible &child : children(object)) {
        const QString name = nameOf(child);
        if (!name.isEmpty())
            out << name;
        out << namesUnder(child);
    }
    return out;
}

}  // namespace programtest

namespace programtest {

// One line per object, indented two spaces per level, e.g. `  push button "OK" disabled`.
// "offscreen" marks visible but not showing. Children are walked while level < depth, so depth 0
// describes only the object itself, and menu bars are never expanded.
QString ProgramSession::describe(const Accessible &object, int depth) const
{
    QString out;
    const std::function<void(const Accessible &, int)> walk = [&](const Accessible &at, int level) {
        const AccessibleInfo i = info(at);
        out += QString(level * 2, u' ') + i.role + QStringLiteral(" \"") + i.name + u'"' +
               (i.enabled ? QString() : QStringLiteral(" disabled")) + (i.checked ? QStringLiteral(" checked") : QString()) +
               (i.selected ? QStringLiteral(" selected") : QString()) +
               (i.visible ? QString() : QStringLiteral(" hidden")) +
               (i.visible && !i.showing ? QStringLiteral(" offscreen") : QString()) + u'\n';
        if (level < depth && i.role != QLatin1String("menu bar"))
            for (const Accessible &child : children(at))
                walk(child, level + 1);
    };
    walk(object, 0);
    return out;
}

// Reads a DBF table with Python's dbfread into JSON, one map per row from field name to value.
// Strict cp1252 decoding makes undecodable bytes fail the read rather than be replaced, and
// default=str turns values JSON cannot hold, such as dates, into strings.
QList<QVariantMap> ProgramSession::readTable(const QString &file)
{
    QProcess p;
    // Debian's Python, where python3-dbfread is installed.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import dbfread, json, sys\n"
                            "rows = [dict(r) for r in dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')]\n"
                            "print(json.dumps(rows, default=str))\n"),
             file});
    // Failure to finish within the bound or a non-zero exit is reported with Python's stderr and
    // gives an empty list.
    if (!p.waitForFinished(testtime::ms(60000)) || p.exitCode() != 0) {
        ADD_FAILURE() << file.toStdString() << " unreadable: " << QString::fromUtf8(p.readAllStandardError()).toStdString();
        return {};
    }
    QList<QVariantMap> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        rows << row.toObject().toVariantMap();
    return rows;
}

}  // namespace programtest
