/*
 * Makes the program a local automation server. It writes and removes its registration under the
 * classes root, reacts to the registration switches, and serves one application object whose
 * properties read the running program through ApplicationState and ProcessInfo. The constructor
 * creates the component on the given D-Bus connection and attaches every property to the object.
 * construct() then registers, handles the switches and, unless a switch was found, adds the object
 * definition and starts the component. The destructor shuts the component down. VDR2000COMOBJECT
 * hands every client the current server's object.
 */
#include "comserver.h"

#include "platform/bus/classes.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"

#include <QCoreApplication>
#include <optional>

namespace vandrel {

using platform::Value;

namespace {

class ApplicationObject final : public platform::bus::AutomationObject {
public:
    platform::Symbol className() const override
    {
        static const platform::Symbol name("VDR2000");
        return name;
    }
};

const QString kProgIdText = QString::fromLatin1(kProgId);
const QString kVersionedProgIdText = QString::fromLatin1(kVersionedProgId);
const QString kServerNameText = QString::fromLatin1(kServerName);

// The executable's name as the APPID key names it.
QString executableName(const QString &path)
{
    // The path's name part, upper-cased in CP1252, so the key does not depend on how the path is
    // cased.
    return platform::upperCp1252(platform::fileNamePart(path));
}

}  // namespace

CLSID_VDR2000::CLSID_VDR2000()
    : ClassId(QUuid::fromString(QStringLiteral("{4E7A9C21-58D3-4B6F-A0E2-1D95C83F7B64}")))
{
}

ProcessInfo ProcessInfo::current()
{
    return {QCoreApplication::applicationFilePath(), QCoreApplication::arguments()};
}

ComServer::ComServer(ApplicationState &state, ProcessInfo process, QDBusConnection connection)
    : state_(state), process_(std::move(process)),
      component_(std::make_shared<platform::bus::ComComponent>(process_.arguments, std::move(connection))),
      object_(std::make_shared<ApplicationObject>())
{
    // The properties are attached here, so the object is complete before construct() publishes it.
    addProperties();
}

ComServer::~ComServer()
{
    component_->Shutdown();
}

ComServer *ComServer::current()
{
    // Null when the current automation server is not a ComServer.
    return dynamic_cast<ComServer *>(AutomationServer::current());
}

QString ComServer::classKey()
{
    return QStringLiteral("CLSID\\") + CLSID_VDR2000().toString();
}

void ComServer::construct()
{
    // Registration runs on every start, not only with a switch, so the LocalServer command follows
    // this run's path and home.
    REGISTERCOMPONENT();
    // After a registration switch the program ends at once; it does not
    // offer itself to clients any more.
    if (!PROCESSCOMMANDLINE()) {
        component_->addObjectDefinition(std::make_shared<VDR2000COMOBJECT>(), CLSID_VDR2000(),
                                        platform::bus::ComComponent::kMultipleUse);
        component_->Startup(true, false);
        if (component_->isInteractive())
            component_->LockComponent();
    }
    balanceWindows_ = 0;
}

QString ComServer::serverCommand() const
{
    namespace bus = platform::bus;
    // For example, path /opt/v/vdr with home /data/zod/ gives: vdr's quoted path, /Automation,
    // --home and the quoted /data/zod.
    QString command = bus::quoteCommandWord(process_.executablePath) + QStringLiteral(" /Automation");
    // A client starts the program with this line alone: the home it runs with
    // goes with it, else a started program would open the default home.
    QString home = state_.programDirectory();
    // Trailing slashes are cut, but a lone "/" is kept because of the size check.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    if (!home.isEmpty())
        command += QStringLiteral(" --home ") + bus::quoteCommandWord(home);
    return command;
}

bool ComServer::REGISTERCOMPONENT()
{
    const QString &path = process_.executablePath;
    // The check is case-insensitive through the upper-casing; it returns true without writing
    // anything or showing the error box.
    if (platform::upperCp1252(path).endsWith(QLatin1String(".DBG")))
        return true;
    const QString id = CLSID_VDR2000().toString();
    const QString cls = classKey();
    const QString appId = QStringLiteral("APPID\\") + executableName(path);
    const QString command = serverCommand();
    const struct {
        QString key;
        std::optional<QString> value;
    } rows[] = {
        {kVersionedProgIdText, kServerNameText},
        {kVersionedProgIdText + QStringLiteral("\\CLSID"), id},
        {kProgIdText, kServerNameText},
        {kProgIdText + QStringLiteral("\\CLSID"), id},
        {kProgIdText + QStringLiteral("\\CurVer"), kVersionedProgIdText},
        {cls, kServerNameText},
        {cls + QStringLiteral("\\LocalServer"), command},
        {cls + QStringLiteral("\\LocalServer32"), command},
        {cls + QStringLiteral("\\ProgID"), kVersionedProgIdText},
        {cls + QStringLiteral("\\VersionIndependentProgID"), kProgIdText},
        {QStringLiteral("APPID\\") + id, kServerNameText},
        {appId, std::nullopt},
        {appId + QStringLiteral("\\APPID"), id},
    };
    // Without a name the APPID rows would address the APPID key itself.
    bool ok = !executableName(path).isEmpty();
    // Writing stops at the first failure; keys already written stay, and the error box shows once.
    for (const auto &row : rows) {
        if (!ok)
            break;
        ok = platform::bus::setClassesRootDefault(row.key, row.value);
    }
    if (!ok)
        platform::errorBox(QString(), QStringLiteral("ActiveX Server Registration Error Encountered"));
    return ok;
}

void ComServer::UNREGISTERCOMPONENT()
{
    const QString cls = classKey();
    // Subkeys come before their parents: the CLSID and CurVer keys before the prog ids, and the
    // server keys before the class key.
    QStringList keys{kVersionedProgIdText + QStringLiteral("\\CLSID"),
                     kProgIdText + QStringLiteral("\\CLSID"),
                     kProgIdText + QStringLiteral("\\CurVer"),
                     kVersionedProgIdText,
                     kProgIdText,
                     cls + QStringLiteral("\\LocalServer"),
                     cls + QStringLiteral("\\LocalServer32"),
                     cls + QStringLiteral("\\ProgID"),
                     cls + QStringLiteral("\\VersionIndependentProgID"),
                     cls,
                     QStringLiteral("APPID\\") + CLSID_VDR2000().toString()};
    const QString name = executableName(process_.executablePath);
    // An empty name would address APPID itself, so these two keys are skipped then; the subkey
    // comes before its parent.
    if (!name.isEmpty())
        keys << QStringLiteral("APPID\\") + name + QStringLiteral("\\APPID") << QStringLiteral("APPID\\") + name;
    for (const QString &key : keys)
        platform::bus::deleteClassesRootKey(key);
}

bool ComServer::PROCESSCOMMANDLINE()
{
    enum class Action { Register, Unregister };
    const struct {
        const char *name;
        Action action;
        const char *note;  // "" is the silent form
    } switches[] = {
        {"REGISTER", Action::Register, "registered!"},
        {"UNREGISTER", Action::Unregister, "unregistered!"},
        {"REGSERVER", Action::Register, ""},
        {"UNREGSERVER", Action::Unregister, ""},
    };
    // Only whole arguments count, never the program's own path.
    const QStringList args = process_.arguments.mid(1);
    // Only a whole argument matches: "/REGISTER" or "-register" in any case, but not "/REGISTERX".
    const auto given = [&args](const QString &name) {
        for (const QString &a : args)
            if (platform::equalsIgnoreCase(a, QLatin1Char('/') + name) ||
                platform::equalsIgnoreCase(a, QLatin1Char('-') + name))
                return true;
        return false;
    };
    bool found = false;
    bool failed = false;
    QString note;
    // Every switch that is given is handled, in table order. "/register /unregister" registers and
    // then unregisters with the note "unregistered!". Once a registration fails, failed stays
    // true. The note is taken from the last switch handled.
    for (const auto &s : switches) {
        if (!given(QString::fromLatin1(s.name)))
            continue;
        found = true;
        if (s.action == Action::Register)
            failed = !REGISTERCOMPONENT() || failed;
        else
            UNREGISTERCOMPONENT();
        note = QString::fromLatin1(s.note);
    }
    if (!found)
        return false;
    // A silent last switch shows no box, so "/REGISTER /REGSERVER" is silent.
    if (!failed && !note.isEmpty())
        platform::infoBox(QStringLiteral("Command Line Switch Processing"), QStringLiteral("Server successfully ") + note);
    registrationExit_ = true;
    // Exit code 1 when any registration failed, else 0; the loop is only asked to quit here.
    exitCode_ = failed ? 1 : 0;
    state_.quitApplication();
    return true;
}

Value ComServer::APPLICATION() const
{
    return Value(object_);
}

Value ComServer::APPLICATIONWINDOW() const
{
    return state_.mainWindow();
}

Value ComServer::DEFAULTFILEPATH()
{
    // On the first read the path falls back to the executable's folder; a later assignment
    // replaces it.
    if (defaultFilePath_.isEmpty())
        defaultFilePath_ = FULLNAMEDIRECTORY();
    return defaultFilePath_;
}

Value ComServer::setDEFAULTFILEPATH(const Value &value)
{
    // A value that is not a string leaves the path as it was; "/data/x  " becomes "/data/x/".
    if (value.isString()) {
        QString path = platform::RTrim(value.toString());
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        defaultFilePath_ = path;
    }
    return defaultFilePath_;
}

QString ComServer::FULLNAMEDIRECTORY() const
{
    const QString &path = process_.executablePath;
    // Keeps everything up to and including the last '/': "/opt/v/vdr" gives "/opt/v/"; a path
    // without '/' gives "".
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool ComServer::INTERACTIVE() const
{
    return component_->isInteractive();
}

Value ComServer::setINTERACTIVE(const Value &value)
{
    // A value that is not logical is ignored; the state in force is returned.
    if (value.isLogic())
        component_->setInteractive(value.toLogic());
    return INTERACTIVE();
}

Value ComServer::setVISIBLE(const Value &value)
{
    if (!value.isLogic())
        return visible_;
    // Showing works only once the main window exists; without it, VISIBLE stays false and the
    // interactive setting is left unchanged. Hiding always makes VISIBLE false.
    const bool haveWindow = !state_.mainWindow().isNil();
    if (value.toLogic()) {
        if (haveWindow) {
            state_.setMainWindowVisible(true);
            setINTERACTIVE(true);
        }
        visible_ = haveWindow;
    } else {
        if (haveWindow) {
            state_.setMainWindowVisible(false);
            setINTERACTIVE(false);
        }
        visible_ = false;
    }
    return visible_;
}

QString ComServer::WORKINGDIRECTORY() const
{
    // Cached on the first read; a later change of the program directory is not seen here.
    if (programDirectory_.isEmpty())
        programDirectory_ = platform::folderValue(state_.programDirectory());
    return programDirectory_;
}

void ComServer::addProperties()
{
    auto &o = *object_;
    o.addProperty(QStringLiteral("APPLICATION"), [this] { return APPLICATION(); });
    o.addProperty(QStringLiteral("PARENT"), [this] { return APPLICATION(); });
    o.addProperty(QStringLiteral("APPLICATIONWINDOW"), [this] { return APPLICATIONWINDOW(); });
    o.addProperty(QStringLiteral("COMCOMPONENT"), [this] { return Value(component_); });
    o.addProperty(QStringLiteral("DEFAULTFILEPATH"), [this] { return DEFAULTFILEPATH(); },
                  [this](const Value &v) { return setDEFAULTFILEPATH(v); });
    // Returns the constant "NAME".
    o.addProperty(QStringLiteral("DEFAULTVALUEDEFINITION"), [] { return Value("NAME"); });
    o.addProperty(QStringLiteral("FULLNAME"), [this] { return Value(FULLNAME()); });
    o.addProperty(QStringLiteral("FULLNAMEDIRECTORY"), [this] { return Value(FULLNAMEDIRECTORY()); });
    o.addProperty(QStringLiteral("INTERACTIVE"), [this] { return Value(INTERACTIVE()); },
                  [this](const Value &v) { return setINTERACTIVE(v); });
    o.addProperty(QStringLiteral("NAME"), [] { return Value(kServerNameText); });
    o.addProperty(QStringLiteral("VISIBLE"), [this] { return Value(VISIBLE()); },
                  [this](const Value &v) { return setVISIBLE(v); });
    o.addProperty(QStringLiteral("WORKINGDIRECTORY"), [this] { return Value(WORKINGDIRECTORY()); });
    o.addProperty(QStringLiteral("REGISTRATIONEXIT"), [this] { return Value(registrationExit_); });
    // Assigning true while the count is 0 counts one window; assigning false resets the count to
    // 0; the flag is then read back.
    o.addProperty(QStringLiteral("LFLBILOPEN"), [this] { return Value(LFLBILOPEN()); },
                  [this](const Value &v) {
                      setLFLBILOPEN(v);
                      return Value(LFLBILOPEN());
                  });
}

platform::ObjectRef VDR2000COMOBJECT::dispatchObject()
{
    ComServer *server = ComServer::current();
    // Without a current ComServer the client gets null.
    return server ? platform::ObjectRef(server->automationObject()) : nullptr;
}

}  // namespace vandrel
