#pragma once
// Starting the application DDE server "ZEMT" for the CAD-side add-on: the
// start sequence calls startZemtDdeServer once the main window exists.

namespace vandrel {

class MYSHELLWINDOW;
class ZEMT_DDESERVER;

// Creates the server with its topics on the session bus, owned by the main
// window (its ODDESERVER), and answers it (nullptr without a main window). The server also works when the bus
// name cannot be had; the log then says so.
ZEMT_DDESERVER *startZemtDdeServer(MYSHELLWINDOW *shell);

}  // namespace vandrel
