#include "iacadapplication.h"

namespace vandrel {

namespace bus = platform::bus;

HostObjectWrapper::HostObjectWrapper(bus::RemoteObjectRef object) : object_(std::move(object))
{
    if (!object_)
        throw bus::AutomationError::client(QStringLiteral("No object to wrap"));
}

Value HostObjectWrapper::invoke(bus::InvokeKind kind, const QString &member, const std::vector<Value> &args)
{
    return object_->invoke(kind, member, args);
}

Value HostObjectWrapper::get(const char *member)
{
    return object_->get(QString::fromLatin1(member));
}

void HostObjectWrapper::put(const char *member, const Value &value)
{
    object_->put(QString::fromLatin1(member), value);
}

Value HostObjectWrapper::call(const char *member, const std::vector<Value> &args)
{
    return object_->call(QString::fromLatin1(member), args);
}

std::vector<Value> HostObjectWrapper::given(const std::optional<Value> &argument)
{
    return argument ? std::vector<Value>{*argument} : std::vector<Value>{};
}

// ---- IACADAPPLICATION ----

IACADAPPLICATION::IACADAPPLICATION(const QString &progId, const bus::ClientOptions &options)
    : HostObjectWrapper(bus::CreateObject(progId, options))
{
}

std::shared_ptr<IACADDOCUMENT> IACADAPPLICATION::ActiveDocument()
{
    return wrap<IACADDOCUMENT>(get("ActiveDocument"));
}

Value IACADAPPLICATION::Quit()
{
    return call("Quit");
}

bool IACADAPPLICATION::Visible()
{
    return get("Visible").toLogic();
}

void IACADAPPLICATION::SetVisible(bool visible)
{
    put("Visible", visible);
}

std::shared_ptr<IACADPREFERENCES> IACADAPPLICATION::Preferences()
{
    return wrap<IACADPREFERENCES>(get("Preferences"));
}

Value IACADAPPLICATION::ListArx()
{
    return call("ListArx");
}

QString IACADAPPLICATION::Version()
{
    return get("Version").toString();
}

QString IACADAPPLICATION::Caption()
{
    return get("Caption").toString();
}

// ---- IACADDOCUMENT ----

namespace {
std::optional<Value> text(const std::optional<QString> &s)
{
    return s ? std::optional<Value>(Value(*s)) : std::nullopt;
}
}  // namespace

std::shared_ptr<IACADDOCUMENT> IACADDOCUMENT::New(const std::optional<QString> &prototype)
{
    return wrap<IACADDOCUMENT>(call("New", given(text(prototype))));
}

void IACADDOCUMENT::SaveAs(const std::optional<QString> &newFileName)
{
    call("SaveAs", given(text(newFileName)));
}

std::shared_ptr<IACADDOCUMENT> IACADDOCUMENT::Open(const std::optional<QString> &fileName)
{
    return wrap<IACADDOCUMENT>(call("Open", given(text(fileName))));
}

Value IACADDOCUMENT::GetVariable(const std::optional<QString> &name)
{
    return call("GetVariable", given(text(name)));
}

Value IACADDOCUMENT::Layers()
{
    const Value result = get("Layers");
    if (const auto layers = wrap<IACADLAYERS>(result))
        return Value(layers);
    return result;
}

// ---- IACADPREFERENCES ----

QString IACADPREFERENCES::SupportPath()
{
    return get("SupportPath").toString();
}

void IACADPREFERENCES::SetSupportPath(const QString &path)
{
    put("SupportPath", path);
}

QString IACADPREFERENCES::ActiveProfile()
{
    return get("ActiveProfile").toString();
}

void IACADPREFERENCES::SetActiveProfile(const QString &profile)
{
    put("ActiveProfile", profile);
}

QString IACADPREFERENCES::TemplateDwgPath()
{
    return get("TemplateDwgPath").toString();
}

void IACADPREFERENCES::SetTemplateDwgPath(const QString &path)
{
    put("TemplateDwgPath", path);
}

// ---- IACADLAYERS ----

int IACADLAYERS::Count()
{
    return int(get("Count").toInteger());
}

std::shared_ptr<IACADLAYER> IACADLAYERS::Item(const std::optional<Value> &index)
{
    return wrap<IACADLAYER>(call("Item", given(index)));
}

// ---- IACADLAYER ----

QString IACADLAYER::Name()
{
    return get("Name").toString();
}

void IACADLAYER::SetName(const QString &name)
{
    put("Name", name);
}

int IACADLAYER::Color()
{
    return int(get("Color").toInteger());
}

void IACADLAYER::SetColor(int color)
{
    put("Color", color);
}

bool IACADLAYER::Freeze()
{
    return get("Freeze").toLogic();
}

void IACADLAYER::SetFreeze(bool on)
{
    put("Freeze", on);
}

bool IACADLAYER::LayerOn()
{
    return get("LayerOn").toLogic();
}

void IACADLAYER::SetLayerOn(bool on)
{
    put("LayerOn", on);
}

QString IACADLAYER::Linetype()
{
    return get("Linetype").toString();
}

void IACADLAYER::SetLinetype(const QString &linetype)
{
    put("Linetype", linetype);
}

bool IACADLAYER::Lock()
{
    return get("Lock").toLogic();
}

void IACADLAYER::SetLock(bool on)
{
    put("Lock", on);
}

}  // namespace vandrel
