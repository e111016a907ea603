#pragma once
// Registering the windows that open on tables of their own.

#include "platform/gui/window.h"

namespace vandrel {

// Registers a window class W under its name, made with its owner and args.
// W's opened() tells whether its tables could be opened; when not (a box has
// said why), no window is made.
template <class W, class... Args>
void registerOpenedWindow(const char *name, Args... args)
{
    platform::gui::WindowClasses::Register(
        platform::Symbol(name), [args...](platform::gui::Window *owner) -> platform::gui::Window * {
            auto *window = new W(owner, args...);
            if (window->opened())
                return window;
            delete window->frame();
            return nullptr;
        });
}

}  // namespace vandrel
