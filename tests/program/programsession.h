#pragma once
// The built program as a user meets it: started under a virtual X server with
// a session bus, registry, home and stand-in CAD host of its own, driven with
// real X input events (xdotool) and read back through its accessibility tree
// (AT-SPI on the accessibility bus), never through pixels.
//
// One session per test file (one program start for a group of paths), most
// often through ProgramSuite below.
//
// Waits poll a condition up to kDeadlineMs; the sanitizer build on two cores
// is slow, so the bound is generous and nothing sleeps for a fixed time.

#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace programtest {

inline constexpr int kDeadlineMs = 90000;

// Runs the event loop until done() holds; false when the bound passed first.
bool waitFor(const std::function<bool()> &done, int boundMs = kDeadlineMs);

// An object of the program's accessibility tree; empty when none was found.
struct Accessible {
    QString path;
    explicit operator bool() const { return !path.isEmpty(); }
    bool operator==(const Accessible &) const = default;
};

// What the accessibility tree says of one object.
struct AccessibleInfo {
    QString role;  // AT-SPI role name: "push button", "check box", "frame", ...
    QString name;
    bool enabled = false;
    bool checked = false;
    bool showing = false;  // on the screen, whole (an inner window partly outside is not)
    bool visible = false;  // not hidden
    bool selected = false;
    QRect extents;  // screen coordinates
};

struct Outcome {
    int exitCode = -1;
    QString out;
};

class ProgramSession {
public:
    ProgramSession();
    ~ProgramSession();  // ends whatever still runs (by the ids it started)
    ProgramSession(const ProgramSession &) = delete;
    ProgramSession &operator=(const ProgramSession &) = delete;

    // The X server, the session and accessibility buses, the registry, a
    // program home made from the default installation with logging on, and
    // the stand-in CAD host registered with a complete support path so that
    // the start asks nothing. Failures are reported with ADD_FAILURE.
    bool prepare();
    // Starts bin/vandrel and waits until it has started and its main window
    // is in the accessibility tree.
    bool startProgram();
    // Starts bin/vandrel and waits until its start has run as far as its
    // log's first line and it is in the accessibility tree: a box of the
    // start may still stand in front of its main window.
    bool launchProgram();
    bool running() const;
    // The running program's process id.
    qint64 processId() const;
    // Closes the program as a user does (its main window's Alt+F4) and fails
    // the test when it had to be killed, crashed or ended with an error; the
    // program can be started again.
    void closeProgram();
    // Waits until the program has ended by itself (its own "Beenden") and
    // fails the test when it did not, crashed or ended with an error; the
    // program can be started again.
    void waitForEnd();
    // Closes the program as closeProgram does and fails the test when it
    // printed a sanitizer report; then ends the X server and the buses.
    void finish();

    // Folders: the program home ("…/ZOD/"), the user's home, the temporary
    // folder the program writes to.
    QString home() const;
    QString userHome() const;
    QString temporaryFolder() const;
    QString binary(const QString &tool) const;
    // The program's stderr so far.
    QString programErrors() const;
    // Files the program handed to the desktop (its "xdg-open"), in order.
    QStringList openedFiles() const;
    // A program that records the file it is given as the desktop opener does.
    QString recordingOpener() const;
    // The exit status of that program from now on (0 at the start): not 0 as
    // when the desktop has no program for the file.
    void setOpenerStatus(int status);

    // The command-line clients (bin/) on the session's bus.
    Outcome run(const QString &tool, const QStringList &arguments);
    // The environment of the program and the clients: the session's display,
    // bus, registry, homes and temporary folder.
    QProcessEnvironment environment() const;
    // A value of the registry store as text (REG_SZ as is, REG_DWORD as its
    // number); null when the key or value is missing.
    static QString registryValue(platform::registry::HKEY root, const QString &key, const QString &name);

    // ---- Input: real X events ----
    // button: 1 the left, 3 the right mouse button.
    void click(const Accessible &object, int button = 1);
    void doubleClick(const Accessible &object);
    void clickAt(QPoint screen, int button = 1);
    // xdotool key names, e.g. "alt+w", "Tab", "ctrl+n".
    void key(const QString &keys);
    void type(const QString &text);
    // What the window manager does for a window that comes up: no window
    // manager runs here, so the test gives it the keyboard focus itself.
    void focusWindow(const QString &title);

    // ---- The accessibility tree ----
    Accessible root() const;
    QList<Accessible> children(const Accessible &object) const;
    AccessibleInfo info(const Accessible &object) const;
    // The text an editable or text object holds.
    QString text(const Accessible &object) const;
    // The first object under from (breadth first, from itself) with the role
    // and name that is not hidden; an empty role or name matches any.
    Accessible find(const Accessible &from, const QString &role, const QString &name) const;
    QList<Accessible> findAll(const Accessible &from, const QString &role, const QString &name = {}) const;
    // Waits for find() to succeed; fails the test when it does not.
    Accessible waitForObject(const Accessible &from, const QString &role, const QString &name);
    // A window on the screen by title: a top-level one or an inner window of
    // the main window. findWindow does not wait.
    Accessible findWindow(const QString &title) const;
    Accessible waitForWindow(const QString &title);
    // Every name under an object, depth first (a tree's or list's items).
    QStringList namesUnder(const Accessible &object) const;
    // The tree under an object as text (roles, names, states), for messages.
    QString describe(const Accessible &object, int depth = 4) const;

    // The rows of a DBF table as another xBase reader sees them (python3-dbfread).
    static QList<QVariantMap> readTable(const QString &file);

private:
    using Match = std::function<bool(const QString &role, const Accessible &object)>;
    QList<Accessible> search(const Accessible &from, const Match &match, bool first) const;
    QString roleOf(const Accessible &object) const;
    uint stateOf(const Accessible &object) const;
    QString nameOf(const Accessible &object) const;
    bool startHelper(QProcess &process, const QString &program, const QStringList &arguments,
                     const QString &what);
    // Waits for the program's end (killing it, with notEnded, when it does
    // not come) and fails the test when it crashed or ended with an error.
    void awaitEnd(const char *notEnded);
    // Runs xdotool, up to attempts times while it fails; the last failure
    // fails the test.
    bool xdotool(const QStringList &arguments, int attempts = 1);
    bool runXdotool(const QStringList &arguments, bool report);
    QString programService() const;
    QDBusConnection a11y() const;

    QTemporaryDir dir_;
    QString display_;
    QString busAddress_;
    QString a11yAddress_;
    QProcess xServer_;
    QProcess bus_;
    QProcess program_;
    QByteArray errors_;
    mutable QString service_;
    bool programStarted_ = false;
    bool finished_ = false;
};

// A suite of tests on one program started for all of them: the session is
// prepared, `Suite::arrange()` adds what the group needs before the start
// (false when that failed), the program starts, `Suite::started()` sets it up
// for the group; each test needs the program still running.
template <class Suite>
class ProgramSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new ProgramSession;
        if (session->prepare() && Suite::arrange() && session->startProgram())
            Suite::started();
    }
    static void TearDownTestSuite()
    {
        session->finish();
        delete session;
        session = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(session->running()) << "the program is not running"; }

    static bool arrange() { return true; }
    static void started() {}

    static inline ProgramSession *session = nullptr;
};

}  // namespace programtest
