#pragma once
// Typed wrappers of the CAD host's automation objects: the application, a
// drawing document, the preferences, the layer collection of a document and
// one layer. Each is a client object over an object of the host (reached over
// the bus) whose members call the host's member of the same name. A member
// that returns another host object gives a new wrapper of it, or an empty
// object (nullptr) when the host returned none.
//
// The wrappers catch nothing: failures of a call reach the caller as
// platform::bus::AutomationError.

#include "platform/bus/automationclient.h"

#include <optional>

namespace vandrel {

using platform::Value;

// The part all wrappers share: the host object and calls by name.
class HostObjectWrapper : public platform::Object, public platform::bus::Dispatchable {
public:
    // The object must be one (an empty object is nullptr, never a wrapper).
    explicit HostObjectWrapper(platform::bus::RemoteObjectRef object);

    Value invoke(platform::bus::InvokeKind kind, const QString &member, const std::vector<Value> &args) override;
    QStringList memberNames() const override { return object_->memberNames(); }

protected:
    Value get(const char *member);
    void put(const char *member, const Value &value);
    Value call(const char *member, const std::vector<Value> &args = {});
    // The arguments a caller passed: none for an argument left out.
    static std::vector<Value> given(const std::optional<Value> &argument);
    // A new wrapper of the object a result holds; nullptr when it holds none.
    template <class Wrapper>
    static std::shared_ptr<Wrapper> wrap(const Value &result)
    {
        const auto object = result.objectAs<platform::bus::RemoteObject>();
        if (!object || object->isDestroyed())
            return nullptr;
        return std::make_shared<Wrapper>(object);
    }

private:
    platform::bus::RemoteObjectRef object_;
};

class IACADDOCUMENT;
class IACADPREFERENCES;
class IACADLAYER;

class IACADAPPLICATION : public HostObjectWrapper {
public:
    // The host application of the ProgID (started when none runs).
    explicit IACADAPPLICATION(const QString &progId, const platform::bus::ClientOptions &options = {});
    using HostObjectWrapper::HostObjectWrapper;
    platform::Symbol className() const override { return platform::Symbol("IACADAPPLICATION"); }

    std::shared_ptr<IACADDOCUMENT> ActiveDocument();
    Value Quit();
    bool Visible();
    void SetVisible(bool visible);
    std::shared_ptr<IACADPREFERENCES> Preferences();
    // The list of loaded ARX modules.
    Value ListArx();
    QString Version();
    QString Caption();
};

class IACADDOCUMENT : public HostObjectWrapper {
public:
    using HostObjectWrapper::HostObjectWrapper;
    platform::Symbol className() const override { return platform::Symbol("IACADDOCUMENT"); }

    std::shared_ptr<IACADDOCUMENT> New(const std::optional<QString> &prototype = {});
    void SaveAs(const std::optional<QString> &newFileName = {});
    std::shared_ptr<IACADDOCUMENT> Open(const std::optional<QString> &fileName = {});
    // The value of a system variable.
    Value GetVariable(const std::optional<QString> &name = {});
    // The layer collection as an IACADLAYERS object; a result that is not
    // an object comes back unchanged.
    Value Layers();
};

class IACADPREFERENCES : public HostObjectWrapper {
public:
    using HostObjectWrapper::HostObjectWrapper;
    platform::Symbol className() const override { return platform::Symbol("IACADPREFERENCES"); }

    QString SupportPath();
    void SetSupportPath(const QString &path);
    QString ActiveProfile();
    void SetActiveProfile(const QString &profile);
    QString TemplateDwgPath();
    void SetTemplateDwgPath(const QString &path);
};

class IACADLAYERS : public HostObjectWrapper {
public:
    using HostObjectWrapper::HostObjectWrapper;
    platform::Symbol className() const override { return platform::Symbol("IACADLAYERS"); }

    int Count();
    // A layer by number or name.
    std::shared_ptr<IACADLAYER> Item(const std::optional<Value> &index = {});
};

class IACADLAYER : public HostObjectWrapper {
public:
    using HostObjectWrapper::HostObjectWrapper;
    platform::Symbol className() const override { return platform::Symbol("IACADLAYER"); }

    QString Name();
    void SetName(const QString &name);
    int Color();
    void SetColor(int color);
    bool Freeze();
    void SetFreeze(bool on);
    bool LayerOn();
    void SetLayerOn(bool on);
    QString Linetype();
    void SetLinetype(const QString &linetype);
    bool Lock();
    void SetLock(bool on);
};

}  // namespace vandrel
