#include "automation.h"

#include "platform/core/cp1252.h"

namespace platform::bus {

void AutomationObject::add(const QString &name, Member member)
{
    const QString key = upperCp1252(name);
    if (!members_.contains(key))
        order_.append(name);
    members_.insert(key, std::move(member));
}

void AutomationObject::addProperty(const QString &name, Getter get, Setter set)
{
    add(name, Member{std::move(get), std::move(set), {}});
}

void AutomationObject::addMethod(const QString &name, Method method)
{
    add(name, Member{{}, {}, std::move(method)});
}

bool AutomationObject::hasMember(const QString &name) const
{
    return members_.contains(upperCp1252(name));
}

Value AutomationObject::invoke(InvokeKind kind, const QString &member, const std::vector<Value> &args)
{
    const auto it = members_.constFind(upperCp1252(member));
    if (it == members_.constEnd())
        throw DispatchError(QStringLiteral("Unknown member %1").arg(member));
    const Member m = *it;  // a member may change the table while it runs
    if (m.method) {
        if (kind == InvokeKind::Put)
            throw DispatchError(QStringLiteral("%1 is a method and cannot be assigned").arg(member));
        return m.method(args);
    }
    if (kind == InvokeKind::Put) {
        if (!m.set)
            throw DispatchError(QStringLiteral("The property %1 is read-only").arg(member));
        if (args.size() != 1)
            throw DispatchError(QStringLiteral("The property %1 takes one value").arg(member));
        return m.set(args.front());
    }
    if (!args.empty())
        throw DispatchError(QStringLiteral("The property %1 takes no arguments").arg(member));
    return m.get ? m.get() : Value();
}

}  // namespace platform::bus
