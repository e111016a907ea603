#pragma once
// The CAD host functions: every access of the program to the CAD host goes
// through them. They pick the member form by the host's release (version
// string with "14" or "15") and run each host call as a guarded call: any
// failure is caught and the call is run again after a short pause until more
// than 60 seconds (on the program's monotonic clock) have passed since its
// start; then the function gives up with its default result. Without a host
// object, or once the host's process or object has gone, there is nothing to
// wait for: the call gives up at its first failure. Callers never see a
// failure.

#include "platform/bus/automation.h"
#include "platform/core/value.h"

#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace vandrel {

using platform::Symbol;
using platform::Value;

// An error raised inside a host call, as the handlers see it.
class HostError : public std::exception {
public:
    HostError(QString subsystem, QString description)
        : subsystem_(std::move(subsystem)), description_(std::move(description)), what_(description_.toUtf8())
    {
    }
    const QString &subsystem() const { return subsystem_; }
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString subsystem_;
    QString description_;
    QByteArray what_;
};

// The subsystems the handlers tell apart.
inline constexpr char kAutomationClientSubsystem[] = "OLE Automation Client";
inline constexpr char kHostSubsystem[] = "AutoCAD";
// Errors of the program's own code inside a host call.
inline constexpr char kProgramSubsystem[] = "Vandrel";

// The error of the exception being handled (call inside a catch block).
HostError currentHostError();

// The text of the box after a failed host call: what failed, the cause in
// brackets, the hint that the host may await input, and what to do then.
QString hostFailedText(const QString &first, const QString &cause, const QString &last);

// How long a guarded call keeps trying: a failure after more than this gives up.
inline constexpr std::chrono::milliseconds kHostCallLimit{60000};
// The wait between two attempts. Windows repaint meanwhile; user input waits.
inline constexpr std::chrono::milliseconds kHostRetryPause{100};

// Program state of the host link (one instance for the whole run).
struct AcadState {
    Value host;            // the host's Application object, or nil
    QString version;       // the host's ACADVER; empty until read
    Value lastCaption;     // the caption read before the last command
};
AcadState &acadState();
// The host version string and the host object.
inline QString CACADVERSION() { return acadState().version; }

// One DDE conversation with the host (release 14 command transport).
class HostDdeConversation {
public:
    virtual ~HostDdeConversation() = default;
    virtual bool connectTopic(const QString &topic) = 0;
    virtual bool execute(const QString &command) = 0;
};

// What the host functions need of the platform; tests put fakes in place.
struct AcadServices {
    // The running object of a ProgID, or a started one; both throw on failure.
    std::function<Value(const QString &progId)> getActiveObject;
    std::function<Value(const QString &progId)> createObject;
    // A new DDE client of a service.
    std::function<std::unique_ptr<HostDdeConversation>(const QString &service)> openDde;
    // Top-level windows by title (0 when none), and showing them.
    std::function<quintptr(const QString &title)> findWindow;
    std::function<void(quintptr window)> showMaximized;
    std::function<void(quintptr window)> setForeground;
    // The program log (LOGGING); nothing is written when empty.
    std::function<void(const QString &line)> log;
    // Whether the host object's process has ended (false when empty).
    std::function<bool(const Value &host)> hostGone;
};
// The services in force; the defaults use the session bus.
AcadServices &acadServices();
void setAcadServices(AcadServices services);
AcadServices defaultAcadServices();

// Runs body as a guarded call: again kHostRetryPause after any failure, until
// a failure comes more than kHostCallLimit after start, finds no host object
// or finds that the host has gone; then giveUp is returned.
Value guardedCall(const std::function<Value()> &body, const Value &giveUp = {});

// Member calls on an automation object (throw HostError when value holds none).
Value hostGet(const Value &object, const QString &member);
void hostPut(const Value &object, const QString &member, const Value &value);
Value hostCall(const Value &object, const QString &member, const std::vector<Value> &args = {});

// Property and method names (symbols).
Value ACADSETPROPERTY(Symbol name, const Value &value);
Value ACADGETPROPERTY(Symbol name);
Value ACADMETHOD(Symbol name, const Value &args = Value::array());
void ACADUNLOADARX(const QStringList &names);
quintptr ACADHANDLE();
void ACADSHOW();
// The host window of that title through the link's window functions, 0 for
// none; an empty title finds nothing (it would match unrelated windows).
quintptr findHostWindow(const QString &title);
// Maximises that host window and brings it to the front; nothing for 0.
void showHostWindow(quintptr window);
bool CHKOLEOPEN();

// Hands an error to the recovery of the innermost running guarded call.
[[noreturn]] void ACADERROR(const HostError &error);
// The program-wide handler: automation-client errors go back to the guarded
// block silently, host exceptions after a "Systemmeldung" box; others beep and
// go to the standard handler (named global BSTDERROR), giving nil.
Value OLEERROR(const HostError &error);

// Command transport: one command or AutoLISP text, sent unchanged.
Value ACADCMD(const QString &command);

// A host system variable; FALSE when the call gave up.
Value ACADVAR(Symbol name);

// Drawings.
Value ACADNEW(const QString &templ = {});
bool ACADOPEN(const QString &fileName, const QString &templ = {});

// The map extension's version text; "?" when the query gave up.
QString GETMAPVERSION();

}  // namespace vandrel
