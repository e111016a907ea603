#pragma once
// Methods reached by name. A menu item, a push button or a caller that knows
// only a name ("PBOK", "WINDOWTILE") finds the method through its window
// class's handler table. Each class declares one table that chains to its base
// class's table, so a subclass inherits, extends and overrides by name. Names
// are symbols: case does not matter.
//
//   const gui::Handlers &wdlgFoo::handlers() const
//   {
//       static const gui::Handlers table(MyDialogWindow::handlers(), {
//           VANDREL_HANDLER(wdlgFoo, PBOK),
//           VANDREL_HANDLER(wdlgFoo, PBAbbruch),
//       });
//       return table;
//   }

#include "platform/core/symbol.h"

#include <functional>
#include <initializer_list>
#include <unordered_map>

namespace platform::gui {

class Window;

class Handlers {
public:
    using Fn = std::function<void(Window &)>;
    struct Entry {
        const char *name;
        Fn fn;
    };

    Handlers() = default;
    Handlers(const Handlers &base, std::initializer_list<Entry> entries);

    // The handler of that name, this class's own before its bases'.
    const Fn *find(Symbol name) const;

private:
    const Handlers *base_ = nullptr;
    std::unordered_map<Symbol, Fn> own_;
};

// Adapts a member function without arguments (any result, which is dropped).
template <class T, class R>
Handlers::Entry handler(const char *name, R (T::*method)())
{
    return {name, [method](Window &w) { (static_cast<T &>(w).*method)(); }};
}

}  // namespace platform::gui

// One table entry whose name is the method's own name.
#define VANDREL_HANDLER(Class, method) ::platform::gui::handler(#method, &Class::method)
