#include "mapapplication.h"

#include "acadhost.h"

#include "platform/bus/dde.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"

namespace vandrel {

namespace bus = platform::bus;

namespace {

const QString kHostProgId = QStringLiteral("AutoCAD.Application");
const QString kHostDdeService = QStringLiteral("autocad.r14.dde");
const QString kSystemTopic = QStringLiteral("SYSTEM");
constexpr char kHostSubsystem[] = "AutoCAD";

// Whether an error comes back to the guard: automation client errors
// silently, the host's own after a warning box; others beep and go on.
bool backToGuard(const bus::AutomationError &e)
{
    if (e.kind() == bus::AutomationError::Kind::Client)
        return true;
    if (e.subsystem() == QLatin1String(kHostSubsystem)) {
        platform::warningBox(QStringLiteral("Systemmeldung"), e.description());
        return true;
    }
    platform::beep();
    return false;
}

// Runs one pass, or passes until one answers true; after an error that came
// back to the guard the next pass starts at once. Repeating ends when
// kMapRetryLimit has passed since the start. True when a pass answered true.
bool guarded(const std::function<bool()> &pass, bool repeat)
{
    const platform::Stopwatch watch;
    for (;;) {
        try {
            if (pass())
                return true;
        } catch (const bus::AutomationError &e) {
            if (!backToGuard(e))
                throw;
        }
        if (!repeat || watch.elapsed() > kMapRetryLimit)
            return false;
    }
}

// A conversation with the host's SYSTEM topic whose failures are errors of
// the automation client, so that the guard treats them alike.
class HostConversation {
public:
    explicit HostConversation(const QDBusConnection &connection) : client_(kHostDdeService, connection) {}
    void open()
    {
        if (!client_.connectTopic(kSystemTopic))
            fail();
    }
    void execute(const QString &command)
    {
        if (!client_.execute(command))
            fail();
    }

private:
    [[noreturn]] void fail() { throw bus::AutomationError::client(client_.lastErrorText()); }
    bus::DdeClient client_;
};

}  // namespace

QString lispText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return out;
}

MAPAPPLICATION::MAPAPPLICATION(const QString &progId, const QString &profile,
                               const std::optional<QString> &menuGroup, MapApplicationOptions options)
    : IACADAPPLICATION(progId, options.client), options_(std::move(options)), profile_(profile)
{
    const QString group = menuGroup.value_or(profile).toUpper();
    try {
        comServer_ = bus::GetActiveObject(kHostProgId, options_.client);
    } catch (const bus::AutomationError &) {
        // no running host object: ISARX and LOADARX have nothing to ask
    }
    guarded(
        [&] {
            const auto preferences = Preferences();
            if (!preferences)
                throw bus::AutomationError::client(QStringLiteral("The host has no preferences"));
            aktProfil_ = preferences->ActiveProfile();
            if (!profile_.isEmpty())
                preferences->SetActiveProfile(profile_);
            if (!aktProfil_.startsWith(profile_))
                return false;  // switched now: the next pass finds it active
            if (group.contains(QLatin1String("SARKIL"))) {
                EXECUTE(QStringLiteral("(ARXLOAD \"sarkil\") "));
                EXECUTE(QStringLiteral("(load \"start\") "));
                EXECUTE(QStringLiteral("(s::startup) "));
            } else if (group.contains(QLatin1String("VANDREL"))) {
                EXECUTE(QStringLiteral("(load \"start\") "));
                EXECUTE(QStringLiteral("(s::startup) "));
            }
            return true;
        },
        true);
}

Value MAPAPPLICATION::QUIT()
{
    aktProfil_.clear();
    comServer_.reset();
    return Quit();
}

QString MAPAPPLICATION::users1()
{
    const auto document = ActiveDocument();
    if (!document)
        throw bus::AutomationError::client(QStringLiteral("The host has no active document"));
    return document->GetVariable(QStringLiteral("USERS1")).toString();
}

QString MAPAPPLICATION::MAPVERSION()
{
    HostConversation dde(options_.client.connection);
    QString result;
    guarded(
        [&] {
            const QString saved = users1();
            dde.open();
            dde.execute(QStringLiteral("(setvar \"users1\" (map_version)) "));
            result = users1();
            dde.execute(QStringLiteral("(setvar \"users1\" \"%1\") ").arg(lispText(saved)));
            return true;
        },
        true);
    return result;
}

MAPAPPLICATION &MAPAPPLICATION::SHOW()
{
    const QString caption = Caption();
    if (options_.showWindow) {
        options_.showWindow(caption);
    } else {
        showHostWindow(findHostWindow(caption));
    }
    return *this;
}

MAPAPPLICATION &MAPAPPLICATION::EXECUTE(const QString &command)
{
    HostConversation dde(options_.client.connection);
    guarded(
        [&] {
            dde.open();
            dde.execute(command);
            return true;
        },
        true);
    return *this;
}

bool MAPAPPLICATION::ISMENU(const QString &menuGroup)
{
    HostConversation dde(options_.client.connection);
    bool result = false;
    guarded(
        [&] {
            const QString saved = users1();
            dde.open();
            dde.execute(QStringLiteral("(setvar \"users1\" (menugroup \"%1\")) ").arg(lispText(menuGroup)));
            result = users1().toUpper() == menuGroup.toUpper();
            dde.execute(QStringLiteral("(setvar \"users1\" \"%1\") ").arg(lispText(saved)));
            return true;
        },
        false);
    return result;
}

bool MAPAPPLICATION::ISARX(const QString &module)
{
    if (!comServer_)
        return false;
    const QString name = module.toUpper();
    const auto list = comServer_->call(QStringLiteral("ListArx")).toArray();
    if (!list)
        return false;
    for (const Value &entry : *list)
        if (entry.toString().toUpper() == name)
            return true;
    return false;
}

MAPAPPLICATION &MAPAPPLICATION::LOADARX(const QString &module)
{
    const QString name = module.toUpper();
    if (comServer_ && !ISARX(name))
        comServer_->call(QStringLiteral("LoadArx"), {name});
    return *this;
}

}  // namespace vandrel
