#pragma once
// The stand-in host's automation objects (Application, Preferences, Files,
// Profiles, Documents, Document, Viewport), its control object and its
// release-14 DDE service. Every call of a host object is journalled and may
// fail by an injected failure.

#include "hoststate.h"

#include "platform/bus/automation.h"
#include "platform/bus/dde.h"

#include <memory>
#include <vector>

namespace cadhost {

class HostObject : public platform::bus::AutomationObject {
public:
    HostObject(HostState &state, QString name) : state_(state), name_(std::move(name)) {}
    platform::Symbol className() const override { return platform::Symbol(name_); }
    Value invoke(platform::bus::InvokeKind kind, const QString &member, const std::vector<Value> &args) override;

protected:
    HostState &state_;
    QString name_;
};

class Document;

class Application final : public HostObject {
public:
    explicit Application(HostState &state);
    std::shared_ptr<Document> activeDocument() const { return active_; }
    const std::vector<std::shared_ptr<Document>> &documents() const { return documents_; }
    std::shared_ptr<Document> addDocument(const QString &fullName);
    void activate(const std::shared_ptr<Document> &document) { active_ = document; }

private:
    std::shared_ptr<HostObject> preferences_, files_, profiles_, documentsObject_;
    std::vector<std::shared_ptr<Document>> documents_;
    std::shared_ptr<Document> active_;
    int unnamed_ = 0;
    friend class Document;
};

class Document final : public HostObject {
public:
    Document(HostState &state, Application &app, QString fullName, QString name);
    QString fullName;
    QString name;

private:
    std::shared_ptr<HostObject> viewport_;
};

// The control object of tests and scripts (not journalled).
class Control final : public platform::bus::AutomationObject {
public:
    Control(HostState &state, Application &app, std::function<void()> quit);
    platform::Symbol className() const override { return platform::Symbol("CADHOSTCONTROL"); }
};

// The DDE service "autocad.r14.dde", topic SYSTEM: executes are commands.
class R14DdeServer final : public platform::bus::DdeServer {
public:
    R14DdeServer(HostState &state, QDBusConnection connection);

protected:
    bool executeRequest(const platform::bus::DdeEvent &event) override;

private:
    HostState &state_;
};

}  // namespace cadhost
