#include "globals.h"

#include <algorithm>

namespace vexaclas {

namespace {
struct Entry {
    Symbol name;
    Value value;
};

std::vector<Entry> &table()
{
    static std::vector<Entry> t;
    return t;
}

const std::vector<Symbol> &releasableClasses()
{
    static const std::vector<Symbol> classes{Symbol("Font"), Symbol("Brush"), Symbol("DrawObject"),
                                             Symbol("HelpDisplay")};
    return classes;
}

void destroyIfReleasable(const Value &v)
{
    if (IsInstanceInList(v, releasableClasses()))
        v.toObject()->Destroy();
}
}  // namespace

bool IsInstanceInList(const Value &object, const std::vector<Symbol> &classes)
{
    const platform::ObjectRef o = object.toObject();
    if (!o)
        return false;
    const Symbol own = o->className();
    return std::find(classes.begin(), classes.end(), own) != classes.end();
}

bool IsInstanceInList(const Value &object, const Value &classList)
{
    const platform::ArrayRef list = classList.toArray();
    if (!list)
        return false;
    std::vector<Symbol> classes;
    classes.reserve(list->size());
    for (const Value &v : *list)
        classes.push_back(v.isSymbol() ? v.toSymbol() : Symbol(v.toString()));
    return IsInstanceInList(object, classes);
}

Value FUNGLOBAL(Symbol name, const Value &value, GlobalAction action)
{
    std::vector<Entry> &t = table();
    if (action == GlobalAction::Axit) {
        // Take the table out first, so a Destroy that touches the registry
        // sees it empty instead of a table being torn down.
        std::vector<Entry> old;
        old.swap(t);
        for (const Entry &e : old)
            destroyIfReleasable(e.value);
        return {};
    }
    auto it = std::find_if(t.begin(), t.end(), [&](const Entry &e) { return e.name == name; });
    if (it == t.end()) {
        if (action == GlobalAction::Set || action == GlobalAction::Add) {
            t.push_back({name, value});
            return value;
        }
        return {};
    }
    Value result = it->value;
    switch (action) {
    case GlobalAction::Kill:
        t.erase(it);
        destroyIfReleasable(result);
        break;
    case GlobalAction::Set:
    case GlobalAction::Add:
        it->value = value;
        break;
    default:
        break;
    }
    return result;
}

Value GetGlobal(Symbol name)
{
    return FUNGLOBAL(name, {}, GlobalAction::Get);
}

Value SetGlobal(Symbol name, const Value &value)
{
    return FUNGLOBAL(name, value, GlobalAction::Set);
}

Value AddGlobal(Symbol name, const Value &value)
{
    return FUNGLOBAL(name, value, GlobalAction::Add);
}

Value KillGlobal(Symbol name)
{
    return FUNGLOBAL(name, {}, GlobalAction::Kill);
}

Value AxitGlobal()
{
    return FUNGLOBAL({}, {}, GlobalAction::Axit);
}

std::vector<Symbol> GlobalNames()
{
    std::vector<Symbol> names;
    for (const Entry &e : table())
        names.push_back(e.name);
    return names;
}

}  // namespace vexaclas
