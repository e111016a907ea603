/*
 * Stands up a fake CAD host for the wrapper tests. HostFixture maps the ProgID to kHostClass in a
 * temporary registry, serves an Application through an automation server on the host bus, and
 * starts HostDde on that same bus; the client options point at a second bus. Each host object
 * publishes its members through addProperty and addMethod lambdas. Application, Document,
 * Preferences and HostDde all hold a reference to one HostState, so a test steers the host by
 * setting its fields and reads back from the journal what was called. Preferences uses
 * profileFailures to inject errors, and HostDde rewrites USERS1 for the few commands it
 * recognizes.
 */
#pragma once
// A small in-test CAD host: the automation objects that the wrappers reach
// (application, documents, preferences, layers) and the DDE service
// "autocad.r14.dde" with its SYSTEM topic, which understands the few AutoLISP
// forms the program sends and notes every command. The host serves on a bus
// connection of its own; the program side calls over another one.

#include "platform/bus/automation.h"
#include "platform/bus/automationclient.h"
#include "platform/bus/automationserver.h"
#include "platform/bus/dde.h"
#include "tests/platform/bus/bustest.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testhost {

namespace bus = platform::bus;
using platform::Value;

// A fixed class id, so that SetUp and the no-host test write the same registry entries.
const bus::ClassId kHostClass = bus::ClassId::fromString(QStringLiteral("{5F0E6A4B-1C2D-4E3F-8A9B-0C1D2E3F4A5B}"));

// Every host object and the DDE service share this by reference. It is a fixture member declared
// before them, so it is built before them and destroyed after them.
struct HostState {
    QStringList journal;  // calls and DDE commands
    // USERS1 starts as "vorher", so a test can see whether the queries put the old value back.
    QHash<QString, Value> variables{{QStringLiteral("USERS1"), Value("vorher")}};
    QString activeProfile = QStringLiteral("<<Unbenanntes Profil>>");
    bool profileSwitches = true;    // false: ActiveProfile ignores assignments
    int profileFailures = 0;        // the next reads of ActiveProfile fail
    QString failureSource;          // with this source ("" for a dispatch error)
    bool hasDocument = true;
    QString mapVersion = QStringLiteral("Map 4.0");
    // The groups are stored upper-case, and HostDde upper-cases the name it is asked for before
    // looking, so any spelling matches.
    QStringList menuGroups{QStringLiteral("ACAD"), QStringLiteral("VANDREL")};
    // LoadArx appends to this list, so a module it loads shows up in the next ListArx.
    QStringList arx{QStringLiteral("ACADAPP.ARX"), QStringLiteral("SARKIL.ARX")};
};

class Layer final : public bus::AutomationObject {
public:
    explicit Layer(QString name) : name_(std::move(name))
    {
        // Name lives outside props_, so that Layers::Item can read it through get and a rename
        // changes what Item matches.
        addProperty(QStringLiteral("Name"), [this] { return Value(name_); }, [this](const Value &v) {
            name_ = v.toString();
            return Value(name_);
        });
        // The key is captured by value because it is a local of each loop pass and is gone once
        // the lambdas run.
        for (const char *p : {"Color", "Freeze", "LayerOn", "Linetype", "Lock"}) {
            const QString key = QString::fromLatin1(p);
            addProperty(key, [this, key] { return props_.value(key); }, [this, key](const Value &v) {
                props_.insert(key, v);
                return v;
            });
        }
        // These defaults are set after the properties. Freeze and Lock get no entry, so they read
        // as a default-constructed Value until they are assigned.
        props_.insert(QStringLiteral("Color"), 7);
        props_.insert(QStringLiteral("LayerOn"), true);
        props_.insert(QStringLiteral("Linetype"), Value("CONTINUOUS"));
    }
    platform::Symbol className() const override { return platform::Symbol("LAYER"); }

private:
    QString name_;
    QHash<QString, Value> props_;
};

class Layers final : public bus::AutomationObject {
public:
    Layers()
    {
        layers_ = {std::make_shared<Layer>(QStringLiteral("0")), std::make_shared<Layer>(QStringLiteral("BAUGRENZE"))};
        addProperty(QStringLiteral("Count"), [this] { return Value(int(layers_.size())); });
        // Any other number of arguments throws a DispatchError, which the wrapper test expects to
        // reach the caller as an exception.
        addMethod(QStringLiteral("Item"), [this](const std::vector<Value> &a) -> Value {
            if (a.size() != 1)
                throw bus::DispatchError(QStringLiteral("Item takes one argument"));
            // A numeric argument is an index counted from 0; any argument is also compared with
            // each name, ignoring case. Value(1) and Value("baugrenze") both pick BAUGRENZE. With
            // no match the result is an empty Value, the host's way of saying "no object".
            for (size_t i = 0; i < layers_.size(); ++i)
                if ((a[0].isNumeric() && a[0].toInteger() == qint64(i)) ||
                    a[0].toString().compare(layers_[i]->get(QStringLiteral("Name")).toString(), Qt::CaseInsensitive) == 0)
                    return Value(layers_[i]);
            return Value();
        });
    }
    platform::Symbol className() const override { return platform::Symbol("LAYERS"); }

private:
    std::vector<std::shared_ptr<Layer>> layers_;
};

class Document final : public bus::AutomationObject {
public:
    Document(HostState &state, QString name) : state_(state), name_(std::move(name))
    {
        addProperty(QStringLiteral("Name"), [this] { return Value(name_); });
        // The file name ohne-layer.dwg yields the number 0 instead of an object, so the wrappers
        // can be tested on a non-object result.
        addProperty(QStringLiteral("Layers"), [this]() -> Value {
            if (name_ == QLatin1String("ohne-layer.dwg"))
                return Value(0);
            // Each Document owns its own Layers, so a layer changed through one document does not
            // change the documents returned by New or Open.
            return Value(layers_);
        });
        addMethod(QStringLiteral("New"), [this](const std::vector<Value> &a) {
            note(QStringLiteral("New"), a);
            return Value(std::make_shared<Document>(state_, QStringLiteral("Zeichnung1.dwg")));
        });
        addMethod(QStringLiteral("Open"), [this](const std::vector<Value> &a) -> Value {
            note(QStringLiteral("Open"), a);
            // Open without an argument gets an empty file name. Any name that contains fehlt
            // yields an empty Value instead of a document.
            const QString file = a.empty() ? QString() : a[0].toString();
            if (file.contains(QLatin1String("fehlt")))
                return Value();
            return Value(std::make_shared<Document>(state_, file));
        });
        addMethod(QStringLiteral("SaveAs"), [this](const std::vector<Value> &a) {
            note(QStringLiteral("SaveAs"), a);
            return Value();
        });
        addMethod(QStringLiteral("GetVariable"), [this](const std::vector<Value> &a) {
            // The name is upper-cased before the lookup, so users1 reads USERS1. A call without an
            // argument yields an empty Value.
            return a.empty() ? Value() : state_.variables.value(a[0].toString().toUpper());
        });
    }
    platform::Symbol className() const override { return platform::Symbol("DOCUMENT"); }

private:
    // Records member(arg,arg) from each value's string form. A call without arguments becomes
    // "New()", which lets a test tell a left-out argument apart from an empty one.
    void note(const QString &member, const std::vector<Value> &a)
    {
        QStringList args;
        for (const Value &v : a)
            args << v.toString();
        state_.journal << member + QStringLiteral("(") + args.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    HostState &state_;
    QString name_;
    std::shared_ptr<Layers> layers_ = std::make_shared<Layers>();
};

class Preferences final : public bus::AutomationObject {
public:
    explicit Preferences(HostState &state) : state_(state)
    {
        // Each read while profileFailures is positive uses up one failure. An empty failureSource
        // throws a DispatchError; any other source throws an AutomationException that carries it,
        // with the text Profil nicht lesbar.
        addProperty(QStringLiteral("ActiveProfile"), [this]() -> Value {
            if (state_.profileFailures > 0) {
                --state_.profileFailures;
                if (state_.failureSource.isEmpty())
                    throw bus::DispatchError(QStringLiteral("busy"));
                throw bus::AutomationException(state_.failureSource, QStringLiteral("Profil nicht lesbar"));
            }
            return Value(state_.activeProfile);
        }, [this](const Value &v) {
            // Every assignment is journaled even when profileSwitches is false, so a test can
            // count the attempts the map application makes.
            state_.journal << QStringLiteral("ActiveProfile=") + v.toString();
            if (state_.profileSwitches)
                state_.activeProfile = v.toString();
            return Value(state_.activeProfile);
        });
        for (const char *p : {"SupportPath", "TemplateDwgPath"}) {
            const QString key = QString::fromLatin1(p);
            // A path that was never set reads as an empty string, not as an empty Value.
            addProperty(key, [this, key] { return props_.value(key, Value("")); }, [this, key](const Value &v) {
                props_.insert(key, v);
                return v;
            });
        }
    }
    platform::Symbol className() const override { return platform::Symbol("PREFERENCES"); }

private:
    HostState &state_;
    QHash<QString, Value> props_;
};

class Application final : public bus::AutomationObject {
public:
    explicit Application(HostState &state) : state_(state)
    {
        addProperty(QStringLiteral("ActiveDocument"), [this]() -> Value {
            // With hasDocument false this yields an empty Value, which the wrappers turn into "no
            // document".
            return state_.hasDocument ? Value(document_) : Value();
        });
        addProperty(QStringLiteral("Preferences"), [this] { return Value(preferences_); });
        addProperty(QStringLiteral("Visible"), [this] { return Value(visible_); }, [this](const Value &v) {
            visible_ = v.toLogic();
            return Value(visible_);
        });
        addProperty(QStringLiteral("Version"), [] { return Value("15.0"); });
        addProperty(QStringLiteral("Caption"), [] { return Value("AutoCAD Map 2000 - [Zeichnung1.dwg]"); });
        addMethod(QStringLiteral("Quit"), [this](const std::vector<Value> &) {
            state_.journal << QStringLiteral("Quit");
            return Value();
        });
        addMethod(QStringLiteral("ListArx"), [this](const std::vector<Value> &) {
            platform::Array list;
            for (const QString &m : state_.arx)
                list.push_back(m);
            return Value::array(list);
        });
        addMethod(QStringLiteral("LoadArx"), [this](const std::vector<Value> &a) {
            state_.journal << QStringLiteral("LoadArx(") + a.at(0).toString() + QStringLiteral(")");
            state_.arx << a.at(0).toString();
            return Value();
        });
    }
    platform::Symbol className() const override { return platform::Symbol("APPLICATION"); }

private:
    HostState &state_;
    bool visible_ = false;
    // These two initializers use state_, which is declared before them, so the reference is
    // already bound when they run.
    std::shared_ptr<Document> document_ = std::make_shared<Document>(state_, QStringLiteral("Zeichnung1.dwg"));
    std::shared_ptr<Preferences> preferences_ = std::make_shared<Preferences>(state_);
};

// The host's DDE service: (setvar "users1" ...) with (map_version),
// (menugroup "...") or a literal; every command is noted.
class HostDde final : public bus::DdeServer {
public:
    HostDde(HostState &state, QDBusConnection connection)
        : DdeServer(QStringLiteral("autocad.r14.dde"), connection), state_(state)
    {
        addTopic(bus::DdeTopic(QStringLiteral("SYSTEM")));
    }

protected:
    bool executeRequest(const bus::DdeEvent &event) override
    {
        // Each command is journaled before matching, including commands that no pattern accepts.
        state_.journal << event.data;
        // A quoted string in which a backslash escapes the next character, so an escaped quote
        // does not end it. captured(1) is the text between the outer quotes.
        static const QString literal = QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"");
        // Each pattern requires the trailing blank the program side appends; a command without it
        // changes nothing.
        static const QRegularExpression mapVersion(QStringLiteral("^\\(setvar \"users1\" \\(map_version\\)\\) $"));
        static const QRegularExpression menuGroup(
            QStringLiteral("^\\(setvar \"users1\" \\(menugroup %1\\)\\) $").arg(literal));
        static const QRegularExpression setText(QStringLiteral("^\\(setvar \"users1\" %1\\) $").arg(literal));
        QRegularExpressionMatch m;
        if (mapVersion.match(event.data).hasMatch()) {
            state_.variables.insert(QStringLiteral("USERS1"), state_.mapVersion);
        } else if ((m = menuGroup.match(event.data)).hasMatch()) {
            const QString group = unescape(m.captured(1));
            // An unknown group leaves USERS1 untouched, so the value set before the query stays in
            // place.
            if (state_.menuGroups.contains(group.toUpper()))
                state_.variables.insert(QStringLiteral("USERS1"), group.toUpper());
        } else if ((m = setText.match(event.data)).hasMatch()) {
            state_.variables.insert(QStringLiteral("USERS1"), unescape(m.captured(1)));
        }
        return true;
    }

private:
    // Drops each backslash and keeps the character after it; a lone trailing backslash stays. For
    // example, C:\\Plan \"A\" becomes C:\Plan "A".
    static QString unescape(const QString &s)
    {
        QString out;
        for (int i = 0; i < s.size(); ++i)
            out += (s[i] == QLatin1Char('\\') && i + 1 < s.size()) ? s[++i] : s[i];
        return out;
    }
    HostState &state_;
};

// The host registered as "AutoCAD.Application" and served with its DDE
// service; `options` is the program side.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Maps the ProgID to the test class in the temporary registry, so the wrapper constructors
        // find the server.
        ASSERT_TRUE(bus::setClassesRootDefault(QStringLiteral("AutoCAD.Application\\CLSID"), kHostClass.toString()));
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        ASSERT_TRUE(dde->isRunning());
        options.connection = clientBus;
    }

    // Members are built in this order and destroyed in reverse. The registry and both connections
    // exist before the server and the DDE service, and state outlives every object that refers to
    // it.
    bustest::TemporaryRegistry registry;
    QDBusConnection hostBus = bustest::connection(QStringLiteral("host"));
    QDBusConnection clientBus = bustest::connection(QStringLiteral("program"));
    HostState state;
    std::shared_ptr<Application> application = std::make_shared<Application>(state);
    std::unique_ptr<bus::AutomationServer> server = std::make_unique<bus::AutomationServer>(kHostClass, application, hostBus);
    std::unique_ptr<HostDde> dde = std::make_unique<HostDde>(state, hostBus);
    // SetUp fills in the program-side connection, and every wrapper under test is built with these
    // options.
    bus::ClientOptions options;
};

}  // namespace testhost
