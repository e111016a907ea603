#pragma once
// The CAD host application with the program's own start-up: on creation it
// attaches to the host, makes a CAD profile the active one and starts the
// CAD-side add-on; it sends AutoLISP texts over the host's DDE service, reads
// the version of the host's map extension, tests for menu groups and ARX
// modules, brings the host window to the front and ends the host.
//
// Host calls run guarded: an error of the automation client (or of the DDE
// conversation) comes back to the guard silently, an error raised by the host
// ("AutoCAD") after the warning box "Systemmeldung"; any other error sounds the
// beep and goes on to the caller. The repeating guards try again at once, but
// never longer than kMapRetryLimit on the program's clock.

#include "iacadapplication.h"

#include <chrono>
#include <functional>

namespace vandrel {

inline constexpr std::chrono::milliseconds kMapRetryLimit{60000};

struct MapApplicationOptions {
    // The bus connection of the automation calls and of the DDE conversations.
    platform::bus::ClientOptions client;
    // Shows the top-level window of that title maximised in the foreground
    // (without it the host link's window functions are used, as ACADSHOW does).
    std::function<void(const QString &title)> showWindow;
};

class MAPAPPLICATION : public IACADAPPLICATION {
public:
    // INIT: the menu group defaults to the profile name.
    explicit MAPAPPLICATION(const QString &progId = QStringLiteral("autocad.application"),
                            const QString &profile = {}, const std::optional<QString> &menuGroup = {},
                            MapApplicationOptions options = {});
    platform::Symbol className() const override { return platform::Symbol("MAPAPPLICATION"); }

    // Ends the host; the host's answer.
    Value QUIT();
    // The host's answer to the map-version query ("" when it gave up).
    QString MAPVERSION();
    MAPAPPLICATION &SHOW();
    // Sends a command or AutoLISP text unchanged over the host's DDE service.
    MAPAPPLICATION &EXECUTE(const QString &command);
    bool ISMENU(const QString &menuGroup);
    const QString &PROFIL() const { return profile_; }
    void SetPROFIL(const QString &profile) { profile_ = profile; }
    bool ISARX(const QString &module);
    MAPAPPLICATION &LOADARX(const QString &module);

    const QString &AKTPROFIL() const { return aktProfil_; }
    const platform::bus::RemoteObjectRef &OCOMSERVER() const { return comServer_; }

private:
    QString users1();

    MapApplicationOptions options_;
    QString aktProfil_;
    QString profile_;
    platform::bus::RemoteObjectRef comServer_;
};

// A text as an AutoLISP string literal's contents: backslash and quotation
// mark escaped, so that the text cannot end the literal.
QString lispText(const QString &text);

}  // namespace vandrel
