/*
 * Drives the drawing host over automation and DDE. Host operations such as ACADGETPROPERTY,
 * ACADMETHOD and ACADCMD run their work inside guardedCall or runGuarded. These repeat a failing
 * body after a short pause until it succeeds, the host has gone, or kHostCallLimit has passed, and
 * then return a give-up value instead of throwing. Member access goes through hostGet, hostPut and
 * hostCall on the Dispatchable behind acadState().host, and the member path depends on whether
 * CACADVERSION names release 14 or 15. Creating objects, DDE, finding and raising windows, and
 * detecting a vanished host all go through the AcadServices table, which setAcadServices replaces.
 */
#include "acadhost.h"

#include "addoncommands.h"
#include "hostids.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/bus/automationclient.h"
#include "platform/bus/dde.h"
#include "platform/core/clock.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "vexaclas/core/globals.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <algorithm>

namespace vandrel {

namespace bus = platform::bus;
using platform::Stopwatch;

namespace {

const Symbol kVisible("VISIBLE");
const Symbol kSupportPath("SUPPORTPATH");
const Symbol kPrinterStyleSheetPath("PRINTERSTYLESHEETPATH");
const Symbol kActiveProfile("ACTIVEPROFILE");
const Symbol kCaption("CAPTION");
const Symbol kActiveDocument("ACTIVEDOCUMENT");

// A release is recognised by its number anywhere in the version text, so one text could match both
// tests.
bool isR14(const QString &version) { return version.contains(QLatin1String("14")); }
bool isR15(const QString &version) { return version.contains(QLatin1String("15")); }

// Read fresh on each call, so a host attached later is seen by bodies that are already retrying.
Value app() { return acadState().host; }

// Set while a pause between attempts processes events.
bool g_processingEvents = false;

// Waits kHostRetryPause on the program's clock, repainting the splash and the
// windows without taking user input. Only the outermost pause processes
// events: a guarded call started by one of them waits without, so event
// processing never nests below a waiting call.
void pauseBeforeRetry()
{
    constexpr std::chrono::milliseconds slice{20};
    const Stopwatch pause;
    // left is recomputed from the stopwatch on each round, so time spent in processEvents counts
    // toward the pause. Each sleep is capped at one slice, which keeps repainting frequent.
    for (auto left = kHostRetryPause; left.count() > 0; left = kHostRetryPause - pause.elapsed()) {
        if (!g_processingEvents && QCoreApplication::instance()) {
            g_processingEvents = true;
            // The guard clears the flag even if event processing throws, so a later pause can
            // process events again.
            const auto reset = qScopeGuard([] { g_processingEvents = false; });
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        platform::appClock().sleepFor(std::min(left, slice));
    }
}

// Called after a failed attempt; false when the call gives up. Only the start
// attaches a host object and no guarded call runs it, so without one there is
// nothing to wait for; nor with one whose process or object has gone (gone:
// the failure said so), as a host that has ended cannot answer however long
// one waits. A busy host (a call refused while it works) is waited for.
bool retryAfterFailure(const Stopwatch &watch, bool gone = false)
{
    // The limit is measured from when the whole guarded call started, not from this attempt, since
    // watch belongs to the caller.
    if (app().isNil() || gone || watch.elapsed() > kHostCallLimit)
        return false;
    // hostGone is optional; an empty function skips this check.
    if (const auto &ended = acadServices().hostGone; ended && ended(app()))
        return false;
    pauseBeforeRetry();
    return true;
}

// Whether the failure being handled says that its server or object has gone
// (call inside a catch block).
bool failureSaysGone()
{
    try {
        // Rethrows the exception in flight so its type can be tested. Outside a catch block this
        // would call std::terminate.
        throw;
    } catch (const bus::AutomationError &e) {
        return e.serverGone();
    } catch (...) {
        return false;
    }
}

// A DDE conversation over the bus.
class BusDdeConversation final : public HostDdeConversation {
public:
    explicit BusDdeConversation(const QString &service) : client_(service) {}
    bool connectTopic(const QString &topic) override { return client_.connectTopic(topic); }
    bool execute(const QString &command) override { return client_.execute(command); }

private:
    bus::DdeClient client_;
};

// On Linux no program can find or raise another program's windows; the
// stand-in host answers for its own main window through its control class.
bus::RemoteObjectRef standInControl()
{
    try {
        // Any failure to attach yields null, and each caller then does nothing or answers 0.
        return bus::attachClass(standInControlClassId());
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Errors from the call are discarded, so a missing or failing control leaves the window as it is.
void callStandInWindow(const QString &member, const std::vector<Value> &args)
{
    if (const auto control = standInControl()) {
        try {
            control->call(member, args);
        } catch (const std::exception &) {
        }
    }
}

// watch is passed in, not started here, so ACADCMD can share one time limit between this loop and
// its own DDE retries.
Value runGuarded(const Stopwatch &watch, const std::function<Value()> &body, const Value &giveUp)
{
    for (;;) {
        bool gone = false;
        try {
            // A successful attempt returns at once; only a thrown exception reaches the retry
            // decision below.
            return body();
        } catch (...) {
            // Every failure of an attempt comes here (ACADERROR's recovery).
            gone = failureSaysGone();
        }
        if (!retryAfterFailure(watch, gone))
            return giveUp;
    }
}

}  // namespace

// Maps the exception in flight to a HostError. Handlers are tried in order, so a HostError keeps
// its own subsystem and text, and an exception of no listed type gets the program subsystem.
HostError currentHostError()
{
    try {
        throw;
    } catch (const HostError &e) {
        return e;
    } catch (const bus::AutomationError &e) {
        return HostError(e.subsystem(), e.description());
    } catch (const bus::DispatchError &e) {
        return HostError(QString::fromLatin1(kAutomationClientSubsystem), e.description());
    } catch (const bus::AutomationException &e) {
        return HostError(e.source(), e.description());
    } catch (const std::exception &e) {
        return HostError(QString::fromLatin1(kProgramSubsystem), QString::fromUtf8(e.what()));
    } catch (...) {
        return HostError(QString::fromLatin1(kProgramSubsystem), QStringLiteral("Unbekannter Fehler"));
    }
}

AcadState &acadState()
{
    // One state for the whole program, created on first use.
    static AcadState state;
    return state;
}

AcadServices defaultAcadServices()
{
    AcadServices s;
    s.getActiveObject = [](const QString &progId) { return Value(bus::GetActiveObject(progId)); };
    s.createObject = [](const QString &progId) { return Value(bus::CreateObject(progId)); };
    s.openDde = [](const QString &service) -> std::unique_ptr<HostDdeConversation> {
        return std::make_unique<BusDdeConversation>(service);
    };
    s.findWindow = [](const QString &title) -> quintptr {
        const auto control = standInControl();
        if (!control)
            return 0;
        try {
            return quintptr(control->call(QStringLiteral("FindWindow"), {title}).toInteger());
        } catch (const std::exception &) {
            return 0;
        }
    };
    s.showMaximized = [](quintptr window) {
        callStandInWindow(QStringLiteral("ShowWindow"), {qint64(window), 3});
    };
    s.setForeground = [](quintptr window) {
        callStandInWindow(QStringLiteral("SetForegroundWindow"), {qint64(window)});
    };
    // A host counts as gone only when it is a RemoteObject that reports its server gone; any other
    // Value never does.
    s.hostGone = [](const Value &host) {
        const auto remote = host.objectAs<bus::RemoteObject>();
        return remote && remote->serverGone();
    };
    return s;
}

AcadServices &acadServices()
{
    // Initialised once with the bus-backed defaults. setAcadServices assigns over it for every
    // later caller.
    static AcadServices services = defaultAcadServices();
    return services;
}

void setAcadServices(AcadServices services) { acadServices() = std::move(services); }

// Starts a fresh stopwatch, so each guarded call, including one nested inside another's body, gets
// its own kHostCallLimit.
Value guardedCall(const std::function<Value()> &body, const Value &giveUp)
{
    const Stopwatch watch;
    return runGuarded(watch, body, giveUp);
}

Value hostCall(const Value &object, const QString &member, const std::vector<Value> &args)
{
    // A Value holding no Dispatchable raises a HostError naming the member. A surrounding guarded
    // call treats that like any failure that does not say gone, and retries.
    const platform::ObjectRef ref = object.toObject();
    auto *target = dynamic_cast<bus::Dispatchable *>(ref.get());
    if (!target)
        throw HostError(QString::fromLatin1(kProgramSubsystem), QStringLiteral("Kein Automationsobjekt für ") + member);
    return target->invoke(bus::InvokeKind::Call, member, args);
}

Value hostGet(const Value &object, const QString &member)
{
    const platform::ObjectRef ref = object.toObject();
    auto *target = dynamic_cast<bus::Dispatchable *>(ref.get());
    if (!target)
        throw HostError(QString::fromLatin1(kProgramSubsystem), QStringLiteral("Kein Automationsobjekt für ") + member);
    return target->invoke(bus::InvokeKind::Get, member, {});
}

void hostPut(const Value &object, const QString &member, const Value &value)
{
    const platform::ObjectRef ref = object.toObject();
    auto *target = dynamic_cast<bus::Dispatchable *>(ref.get());
    if (!target)
        throw HostError(QString::fromLatin1(kProgramSubsystem), QStringLiteral("Kein Automationsobjekt für ") + member);
    target->invoke(bus::InvokeKind::Put, member, {value});
}

// The version is read once, outside the body, so retries reuse it. Unhandled names and releases
// other than 14 and 15 do nothing, and the result is an empty Value in every case.
Value ACADSETPROPERTY(Symbol name, const Value &value)
{
    const QString version = CACADVERSION();
    const bool r14 = isR14(version);
    const bool r15 = isR15(version);
    guardedCall([&]() -> Value {
        const auto prefs = [] { return hostGet(app(), QStringLiteral("Preferences")); };
        if (name == kVisible) {
            hostPut(app(), QStringLiteral("Visible"), value);
        } else if (name == kSupportPath) {
            if (r14)
                hostPut(prefs(), QStringLiteral("SupportPath"), value);
            else if (r15)
                hostPut(hostGet(prefs(), QStringLiteral("Files")), QStringLiteral("SupportPath"), value);
        } else if (name == kPrinterStyleSheetPath) {
            // Set only for a version text that contains 15 but not 14.
            if (!r14 && r15)
                hostPut(hostGet(prefs(), QStringLiteral("Files")), QStringLiteral("PrinterStyleSheetPath"), value);
        } else if (name == kActiveProfile) {
            if (r14)
                hostPut(prefs(), QStringLiteral("ActiveProfile"), value);
            else if (r15)
                hostPut(hostGet(prefs(), QStringLiteral("Profiles")), QStringLiteral("ActiveProfile"), value);
        }
        return {};
    });
    return {};
}

Value ACADGETPROPERTY(Symbol name)
{
    const QString version = CACADVERSION();
    const bool r14 = isR14(version);
    const bool r15 = isR15(version);
    return guardedCall([&]() -> Value {
        const auto prefs = [] { return hostGet(app(), QStringLiteral("Preferences")); };
        // The result is true only when the host answers -1, so callers get a logical rather than
        // the raw value.
        if (name == kVisible)
            return hostGet(app(), QStringLiteral("Visible")) == Value(-1);
        if (name == kSupportPath) {
            if (r14)
                return hostGet(prefs(), QStringLiteral("SupportPath"));
            if (r15)
                return hostGet(hostGet(prefs(), QStringLiteral("Files")), QStringLiteral("SupportPath"));
            return {};
        }
        if (name == kPrinterStyleSheetPath) {
            // Release 14 answers an empty text, not an empty Value.
            if (r14)
                return QString();
            if (r15)
                return hostGet(hostGet(prefs(), QStringLiteral("Files")), QStringLiteral("PrinterStyleSheetPath"));
            return {};
        }
        if (name == kActiveProfile) {
            if (r14)
                return hostGet(prefs(), QStringLiteral("ActiveProfile"));
            if (r15)
                return hostGet(hostGet(prefs(), QStringLiteral("Profiles")), QStringLiteral("ActiveProfile"));
            return {};
        }
        if (name == kCaption)
            return hostGet(app(), QStringLiteral("Caption"));
        if (name == kActiveDocument)
            return hostGet(app(), QStringLiteral("ActiveDocument"));
        return {};
    });
}

Value ACADMETHOD(Symbol name, const Value &args)
{
    // Only the first argument is used. A non-array or empty args passes an empty Value to the
    // host.
    const platform::ArrayRef list = args.toArray();
    const Value first = list && !list->empty() ? list->front() : Value();
    const QString n = name.name();
    return guardedCall([&]() -> Value {
        if (n == QLatin1String("LOADARX"))
            return hostCall(app(), QStringLiteral("LoadArx"), {first});
        if (n == QLatin1String("QUIT"))
            return hostCall(app(), QStringLiteral("Quit"));
        if (n == QLatin1String("ZOOMEXTENTS")) {
            const Value viewport = hostGet(hostGet(app(), QStringLiteral("ActiveDocument")),
                                           QStringLiteral("ActiveViewport"));
            return hostCall(viewport, QStringLiteral("ZoomExtents"));
        }
        if (n == QLatin1String("SAVEAS"))
            return hostCall(hostGet(app(), QStringLiteral("ActiveDocument")), QStringLiteral("SaveAs"), {first});
        if (n == QLatin1String("OPEN")) {
            // The version is read inside the body, so each retry sees the current one.
            if (isR15(CACADVERSION())) {
                // An open drawing is activated only when it is the same file:
                // the full path is compared, not only the file name.
                const QString wanted = platform::upperCp1252(first.toString());
                const Value documents = hostGet(app(), QStringLiteral("Documents"));
                // Documents are walked by index through Item; with Count 3, items 0, 1 and 2 are
                // compared case-folded. The first match is made active and returns without opening
                // anything.
                const std::int64_t count = hostGet(documents, QStringLiteral("Count")).toInteger();
                for (std::int64_t i = 0; i < count; ++i) {
                    const Value document = hostCall(documents, QStringLiteral("Item"), {i});
                    if (platform::upperCp1252(hostGet(document, QStringLiteral("FullName")).toString()) == wanted) {
                        hostPut(app(), QStringLiteral("ActiveDocument"), document);
                        return {};
                    }
                }
                // No open document matched, so the collection's Open is asked for the file.
                hostCall(documents, QStringLiteral("Open"), {first});
            } else {
                // Other releases open through the active document.
                hostCall(hostGet(app(), QStringLiteral("ActiveDocument")), QStringLiteral("Open"), {first});
            }
            return {};
        }
        if (n == QLatin1String("LISTARX"))
            return hostCall(app(), QStringLiteral("ListArx"));
        if (n == QLatin1String("UNLOADARX")) {
            hostCall(app(), QStringLiteral("UnloadArx"), {first});
            return {};
        }
        return {};
    });
}

// Names are compared upper-cased and given ".ARX" when it is missing, so "mytool" becomes
// "MYTOOL.ARX" and is unloaded only if LISTARX listed it. A list that is not an array unloads
// nothing.
void ACADUNLOADARX(const QStringList &names)
{
    QStringList loaded;
    if (const platform::ArrayRef list = ACADMETHOD(Symbol("LISTARX")).toArray()) {
        for (const Value &entry : *list)
            loaded.append(platform::upperCp1252(entry.toString()));
    }
    for (const QString &given : names) {
        QString name = platform::upperCp1252(given);
        if (!name.contains(QLatin1String(".ARX")))
            name += QStringLiteral(".ARX");
        if (loaded.contains(name))
            ACADMETHOD(Symbol("UNLOADARX"), Value::array({name}));
    }
}

quintptr ACADHANDLE()
{
    // A non-text caption falls back to the caption ACADCMD saved before its last command, then to
    // an empty text, for which findHostWindow answers 0.
    Value caption = ACADGETPROPERTY(kCaption);
    if (!caption.isString())
        caption = acadState().lastCaption.isString() ? acadState().lastCaption : Value(QString());
    return findHostWindow(caption.toString());
}

QString hostFailedText(const QString &first, const QString &cause, const QString &last)
{
    // The cause sits in parentheses on its own line between the first and last texts, joined by CR
    // LF breaks.
    return first + QStringLiteral("\r\n(") + cause +
           QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet und \r\n") + last;
}

quintptr findHostWindow(const QString &title)
{
    if (title.isEmpty())
        return 0;
    return acadServices().findWindow ? acadServices().findWindow(title) : 0;
}

void showHostWindow(quintptr window)
{
    if (!window)
        return;
    if (acadServices().showMaximized)
        acadServices().showMaximized(window);
    if (acadServices().setForeground)
        acadServices().setForeground(window);
}

void ACADSHOW()
{
    showHostWindow(ACADHANDLE());
}

bool CHKOLEOPEN()
{
    QString suffix;
    // The ACADVERSION setting from the System section of the global ini becomes a dotted suffix of
    // the progId. Without an ini or a setting, the bare kHostProgId is used.
    if (const auto ini = vexaclas::GetGlobal(Symbol("OINI")).objectAs<outside::vexastd::IniFileSpec>())
        suffix = ini->GetString(QStringLiteral("System"), QStringLiteral("ACADVERSION"));
    QString progId = QString::fromLatin1(kHostProgId);
    if (!suffix.isEmpty())
        progId += QLatin1Char('.') + suffix;
    // An unset getActiveObject, an empty answer or any exception from the lookup all mean no
    // running host.
    try {
        return acadServices().getActiveObject && !acadServices().getActiveObject(progId).isNil();
    } catch (...) {
        return false;
    }
}

// Raised inside a guarded body, this ends the attempt like any other failure.
void ACADERROR(const HostError &error) { throw error; }

// Automation-client errors are rethrown at once, and host errors are shown in a warning box and
// then rethrown. Every other subsystem beeps and is passed as a {subsystem, description} array to
// the BSTDERROR global, and the function returns an empty Value.
Value OLEERROR(const HostError &error)
{
    const Value standard = vexaclas::GetGlobal(Symbol("BSTDERROR"));
    if (error.subsystem() == QLatin1String(kAutomationClientSubsystem))
        ACADERROR(error);
    if (error.subsystem() == QLatin1String(kHostSubsystem)) {
        platform::warningBox(QStringLiteral("Systemmeldung"), error.description());
        ACADERROR(error);
    }
    platform::beep();
    standard.eval({Value::array({error.subsystem(), error.description()})});
    return {};
}

Value ACADCMD(const QString &command)
{
    const Stopwatch watch;
    // The caption is saved before the command runs, so ACADHANDLE can still find the window if the
    // caption cannot be read afterwards.
    acadState().lastCaption = ACADGETPROPERTY(kCaption);
    // One stopwatch bounds both the outer retries and the DDE loop below, so the whole command
    // stays within a single kHostCallLimit.
    runGuarded(watch,
               [&]() -> Value {
                   const QString version = CACADVERSION();
                   if (isR15(version)) {
                       hostCall(hostGet(app(), QStringLiteral("ActiveDocument")), QStringLiteral("SendCommand"),
                                {command});
                   } else if (isR14(version)) {
                       // One conversation per command, ended when the client goes.
                       const auto conversation = acadServices().openDde(QString::fromLatin1(kHostR14Service));
                       // A null conversation, a failed connect or a refused execute all retry with
                       // the same conversation until retryAfterFailure gives up. The command then
                       // ends without sending and without an error.
                       while (!(conversation && conversation->connectTopic(QStringLiteral("SYSTEM")) &&
                                conversation->execute(command))) {
                           if (!retryAfterFailure(watch))
                               return {};
                       }
                   }
                   return {};
               },
               {});
    return {};
}

Value ACADVAR(Symbol name)
{
    const QString variable = name.name();
    // Gives false, not an empty Value, when the host never answers, so GETMAPVERSION sees a
    // non-text and throws.
    return guardedCall(
        [&]() -> Value {
            return hostCall(hostGet(app(), QStringLiteral("ActiveDocument")), QStringLiteral("GetVariable"),
                            {variable});
        },
        false);
}

namespace {

// ACADNEW's work; false when it gave up or no release form applied, so that
// nothing was created.
bool newDrawing(const QString &templ)
{
    // When the host's SDI variable is above 0, New replaces the active document; otherwise a
    // document is added to Documents.
    const Value created = guardedCall(
        [&]() -> Value {
            const QString version = CACADVERSION();
            bool made = false;
            if (isR15(version)) {
                const Value document = hostGet(app(), QStringLiteral("ActiveDocument"));
                if (hostCall(document, QStringLiteral("GetVariable"), {QStringLiteral("SDI")}).toNumber() > 0)
                    hostCall(document, QStringLiteral("New"), {templ});
                else
                    hostCall(hostGet(app(), QStringLiteral("Documents")), QStringLiteral("Add"), {templ});
                made = true;
            } else if (isR14(version)) {
                hostCall(hostGet(app(), QStringLiteral("ActiveDocument")), QStringLiteral("New"), {templ});
                made = true;
            }
            // Runs in every attempt that gets this far, even when no release matched and made
            // stays false.
            ACADSHOW();
            return made;
        },
        false);
    // A give-up yields the false passed as giveUp, so the result reports nothing created.
    return created.toLogic();
}

}  // namespace

Value ACADNEW(const QString &templ)
{
    newDrawing(templ);
    return {};
}

bool ACADOPEN(const QString &fileName, const QString &templ)
{
    // The host is made visible first, in both branches.
    ACADSETPROPERTY(kVisible, true);
    if (platform::fileExists(fileName)) {
        ACADMETHOD(Symbol("OPEN"), Value::array({fileName}));
        return false;
    }
    // Saving without a new drawing would store whatever drawing is active
    // under the new name.
    if (!newDrawing(templ))
        return false;
    ACADMETHOD(Symbol("SAVEAS"), Value::array({fileName}));
    // Success is judged by the file existing on disk, because the guarded calls above hide the
    // host's failures.
    return platform::fileExists(fileName);
}

// Uses the host's USERS1 variable to carry the answer. Its current text is kept, the version query
// command is sent, USERS1 is read again as the version, and the kept text is written back. A
// non-text read throws, so the outer guarded call retries the whole sequence and finally yields
// "?".
QString GETMAPVERSION()
{
    const Value result = guardedCall(
        []() -> Value {
            const Value previous = ACADVAR(Symbol("USERS1"));
            if (!previous.isString())
                throw HostError(QString::fromLatin1(kProgramSubsystem), QStringLiteral("USERS1 ist kein Text"));
            ACADCMD(addon::kMapVersionQuery);
            const Value version = ACADVAR(Symbol("USERS1"));
            if (!version.isString())
                throw HostError(QString::fromLatin1(kProgramSubsystem), QStringLiteral("USERS1 ist kein Text"));
            ACADCMD(addon::restoreUsers1(previous.toString()));
            return version;
        },
        QStringLiteral("?"));
    return result.toString();
}

}  // namespace vandrel
