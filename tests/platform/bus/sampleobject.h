#pragma once
// Automation objects that the bus tests serve: a sample with properties,
// methods and errors, and the children it hands out (counted, so that tests
// see when the server lets them go).

#include "platform/bus/automation.h"

#include <atomic>
#include <stdexcept>

namespace bustest {

namespace bus = platform::bus;
using platform::Value;

class Child final : public bus::AutomationObject {
public:
    static inline std::atomic<int> alive{0};
    explicit Child(QString name) : name_(std::move(name))
    {
        ++alive;
        addProperty(QStringLiteral("Name"), [this] { return Value(name_); });
    }
    ~Child() override { --alive; }
    platform::Symbol className() const override { return platform::Symbol("CHILD"); }

private:
    QString name_;
};

class Sample final : public bus::AutomationObject {
public:
    Sample()
    {
        addProperty(QStringLiteral("Name"), [] { return Value("Sample"); });
        addProperty(QStringLiteral("Counter"), [this] { return counter_; },
                    [this](const Value &v) {
                        if (v.isNumeric())
                            counter_ = v;
                        return counter_;
                    });
        addMethod(QStringLiteral("Add"), [](const std::vector<Value> &a) {
            if (a.size() != 2)
                throw bus::DispatchError(QStringLiteral("Add takes two numbers"));
            return Value(a[0].toNumber() + a[1].toNumber());
        });
        addMethod(QStringLiteral("Echo"), [](const std::vector<Value> &a) { return a.empty() ? Value() : a[0]; });
        addMethod(QStringLiteral("MakeChild"), [](const std::vector<Value> &a) {
            return Value(std::make_shared<Child>(a.empty() ? QString() : a[0].toString()));
        });
        addMethod(QStringLiteral("NameOf"), [](const std::vector<Value> &a) {
            const auto child = a.empty() ? nullptr : a[0].objectAs<Child>();
            return child ? child->get(QStringLiteral("Name")) : Value();
        });
        addMethod(QStringLiteral("Self"), [this](const std::vector<Value> &) { return Value(shared_from_this()); });
        addMethod(QStringLiteral("Fail"), [](const std::vector<Value> &a) -> Value {
            throw bus::AutomationException(QStringLiteral("Sample"), a.empty() ? QString() : a[0].toString());
        });
        addMethod(QStringLiteral("Crash"), [](const std::vector<Value> &) -> Value {
            throw std::runtime_error("broken invariant");
        });
    }
    platform::Symbol className() const override { return platform::Symbol("SAMPLE"); }

private:
    Value counter_ = 0;
};

}  // namespace bustest
