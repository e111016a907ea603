#pragma once
// The program as a local automation server: its registration under
// HKEY_CLASSES_ROOT of the registry store, the registration switches of the
// command line, the COM component serving the application object to clients
// under "Vandrel2000.Application" and "Vandrel2000.Application.15", and the
// application object's properties.
//
// The application object owns one ComServer and gives it what the properties
// read of the running program through ApplicationState. Its constructor calls
// construct(); when registrationExit() is then true the program ends with
// exitCode() without starting up. Further automation members are added to
// automationObject().

#include "platform/bus/automation.h"
#include "platform/bus/classid.h"
#include "platform/bus/comcomponent.h"
#include "vandrel/base/automationserver.h"

#include <QDBusConnection>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace vandrel {

inline constexpr char kServerName[] = "Vandrel2000-ActiveXServer";
inline constexpr char kProgId[] = "Vandrel2000.Application";
inline constexpr char kVersionedProgId[] = "Vandrel2000.Application.15";

// The application object's class id: fixed for every start and installation.
class CLSID_VDR2000 : public platform::bus::ClassId {
public:
    CLSID_VDR2000();
};

// What the properties read of the running program.
class ApplicationState {
public:
    virtual ~ApplicationState() = default;
    // The main window as automation object; nil until the start-up sequence
    // has created it.
    virtual platform::Value mainWindow() const = 0;
    virtual void setMainWindowVisible(bool visible) = 0;
    // The program directory (the "ZOD" data folder), ending with "/".
    virtual QString programDirectory() const = 0;
    // Ends the GUI application's message loop (not the full exit sequence).
    virtual void quitApplication() = 0;
};

// The running executable and its arguments.
struct ProcessInfo {
    QString executablePath;
    QStringList arguments;  // with the program itself first
    static ProcessInfo current();
};

class ComServer final : public AutomationServer {
public:
    explicit ComServer(ApplicationState &state, ProcessInfo process = ProcessInfo::current(),
                       QDBusConnection connection = QDBusConnection::sessionBus());
    ~ComServer() override;

    // The process's one COM server, for the object definition; null when none.
    static ComServer *current();

    // The constructor's part of the application object: register, handle the
    // switches; unless a switch ended the program, publish the application
    // object and lock the component on an interactive start; LFLBILOPEN false.
    void construct();
    // Writes the 13 keys; false (after the error box) when a write failed. An
    // executable whose path ends in ".DBG" is never registered (true).
    bool REGISTERCOMPONENT();
    // The server command: the executable, "/Automation" and "--home" with the
    // program directory this run uses, each word quoted as the client's
    // splitting reads it back.
    QString serverCommand() const;
    // Removes the keys, ignoring every failure.
    void UNREGISTERCOMPONENT();
    // Handles the registration switches; true when one was found (the
    // registration-exit flag is then set and the application asked to quit).
    bool PROCESSCOMMANDLINE();

    bool registrationExit() const { return registrationExit_; }
    // The exit code after a registration switch: 1 when a registration failed.
    int exitCode() const { return exitCode_; }

    // The object that automation clients receive.
    std::shared_ptr<platform::bus::AutomationObject> automationObject() const override { return object_; }
    std::shared_ptr<platform::bus::ComComponent> COMCOMPONENT() const { return component_; }

    // The properties (read and assign forms return the value in force).
    platform::Value APPLICATION() const;
    platform::Value APPLICATIONWINDOW() const override;
    platform::Value DEFAULTFILEPATH();
    platform::Value setDEFAULTFILEPATH(const platform::Value &value);
    QString FULLNAME() const { return process_.executablePath; }
    QString FULLNAMEDIRECTORY() const;
    bool INTERACTIVE() const;
    platform::Value setINTERACTIVE(const platform::Value &value);
    bool VISIBLE() const { return visible_; }
    platform::Value setVISIBLE(const platform::Value &value);
    QString WORKINGDIRECTORY() const override;
    bool LFLBILOPEN() const override { return balanceWindows_ > 0; }
    void setLFLBILOPEN(const platform::Value &value) override
    {
        balanceWindows_ = value.toLogic() ? std::max(balanceWindows_, 1) : 0;
    }
    void balanceWindowOpened() override { ++balanceWindows_; }
    void balanceWindowClosed() override { balanceWindows_ = std::max(balanceWindows_ - 1, 0); }

    static QString classKey();  // "CLSID\{...}"

private:
    void addProperties();

    ApplicationState &state_;
    ProcessInfo process_;
    std::shared_ptr<platform::bus::ComComponent> component_;
    std::shared_ptr<platform::bus::AutomationObject> object_;
    bool visible_ = false;
    QString defaultFilePath_;
    bool registrationExit_ = false;
    int exitCode_ = 0;
    int balanceWindows_ = 0;
    mutable QString programDirectory_;
};

// The definition under which the component serves the application object:
// every client talks to the process's one application object.
class VDR2000COMOBJECT : public platform::bus::ComObjectDefinition {
public:
    explicit VDR2000COMOBJECT(platform::Value argument = {}) : ComObjectDefinition(std::move(argument)) {}
    platform::ObjectRef dispatchObject() override;
};

}  // namespace vandrel
