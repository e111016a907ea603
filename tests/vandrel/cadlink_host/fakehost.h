/*
 * Runs the host's in-process objects behind a proxy whose every member call first consults a
 * per-member script, so a test can make a call let time pass on the clock and then fail. Script
 * keeps queues of steps and call counts keyed by the upper-cased member name, and both Proxy and
 * Conversation hold a reference to the same Script. Proxies wrap every object a call returns, so
 * the script reaches objects found through other objects. The Script must outlive every proxy and
 * conversation made from it.
 */
#pragma once
// The stand-in host's objects in-process, behind a proxy that can make any
// member fail and let time pass on the fake clock, by a script per member.

#include "tools/cadhost/hostobjects.h"
#include "vandrel/cadlink/acadhost.h"

#include "platform/core/clock.h"

#include <QHash>
#include <QTemporaryDir>
#include <deque>

namespace fakehost {

using platform::Value;
namespace bus = platform::bus;

// One scripted outcome: first advance the clock by advanceMs, then throw. hostException is checked
// before fail, so a step with both set throws the host exception.
struct Step {
    int advanceMs = 0;
    bool fail = false;
    bool hostException = false;
};

struct Script {
    QHash<QString, std::deque<Step>> steps;  // by upper-cased member
    QHash<QString, int> calls;
    platform::FakeClock *clock = nullptr;

    void add(const QString &member, Step step, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            steps[member.toUpper()].push_back(step);
    }
    void run(const QString &member)
    {
        const QString key = member.toUpper();
        // The count rises even when no step is queued and before a step throws, so tests can count
        // failed attempts too.
        ++calls[key];
        auto it = steps.find(key);
        if (it == steps.end() || it->empty())
            return;
        const Step step = it->front();
        it->pop_front();
        // Time passes before the throw, so a failing step still uses up time that counts toward a
        // retry limit.
        if (clock)
            clock->advance(std::chrono::milliseconds(step.advanceMs));
        if (step.hostException)
            throw bus::AutomationException(QStringLiteral("AutoCAD"), QStringLiteral("Fehler in ") + member);
        if (step.fail)
            throw bus::DispatchError(QStringLiteral("Der Aufruf wurde abgelehnt"));
    }
};

class Proxy final : public platform::Object, public bus::Dispatchable {
public:
    Proxy(platform::ObjectRef target, Script &script) : target_(std::move(target)), script_(script) {}
    platform::Symbol className() const override { return target_->className(); }
    Value invoke(bus::InvokeKind kind, const QString &member, const std::vector<Value> &args) override
    {
        script_.run(member);
        // A property write runs the script twice, as the plain member and as "PUT member". A
        // script can target writes alone, but each write takes a step from both queues.
        if (kind == bus::InvokeKind::Put)
            script_.run(QStringLiteral("PUT ") + member);
        std::vector<Value> plain;
        // Proxy arguments are unwrapped so the target only ever sees its own objects.
        for (const Value &a : args) {
            const auto proxy = a.objectAs<Proxy>();
            plain.push_back(proxy ? Value(proxy->target_) : a);
        }
        const Value result = dynamic_cast<bus::Dispatchable &>(*target_).invoke(kind, member, plain);
        // Object results are wrapped so that calls on them follow the same script.
        if (result.isObject())
            return Value(std::make_shared<Proxy>(result.toObject(), script_));
        return result;
    }

private:
    platform::ObjectRef target_;
    Script &script_;
};

// A DDE conversation that hands executes to the host state.
class Conversation final : public vandrel::HostDdeConversation {
public:
    Conversation(cadhost::HostState &state, Script &script, int &opened) : state_(state), script_(script)
    {
        ++opened;
    }
    bool connectTopic(const QString &topic) override
    {
        topic_ = topic;
        return true;
    }
    bool execute(const QString &command) override
    {
        // A scripted failure turns into false before the topic is checked.
        try {
            script_.run(QStringLiteral("Execute"));
        } catch (const std::exception &) {
            return false;
        }
        // Only the SYSTEM topic, in any letter case, takes commands.
        if (topic_.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) != 0)
            return false;
        state_.command(QStringLiteral("DDE"), command);
        return true;
    }

private:
    cadhost::HostState &state_;
    Script &script_;
    QString topic_;
};

}  // namespace fakehost
