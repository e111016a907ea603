#pragma once
// Registering the catalogue's windows that open on a table of their own.

#include "platform/gui/window.h"

namespace vandrel {

// Registers a window class W under its name. W's opened() tells whether its
// table could be opened; when not (its server has warned), no window is made.
template <class W>
void registerOpenedWindow(const char *name)
{
    platform::gui::WindowClasses::Register(platform::Symbol(name), [](platform::gui::Window *owner) -> platform::gui::Window * {
        auto *window = new W(owner);
        if (window->opened())
            return window;
        delete window->frame();
        return nullptr;
    });
}

}  // namespace vandrel
