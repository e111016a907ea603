#pragma once
// The catalogue's part of the program. Its windows opened from the main menu
// (WDTAOBJVERW, WDTAOBJEKTPROFIL, the master catalogue WDTAFESTSETZ) are
// registered here, and the project window's object list (WEXPLOBJTOP); it
// updates the catalogues at start and has the start check rebuild the current
// catalogue's indexes. (The designation tool window belongs to the
// application DDE server: useCatalogueParts.)

#include "vandrel/base/programcontext.h"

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


// Registers the catalogue's windows and hooks; the composition root calls it once.
void registerCatalogueWindows(StartServices &start);

}  // namespace vandrel
