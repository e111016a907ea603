#pragma once
// The application object's automation server as the subsystems see it: the
// object that automation clients receive, to which a subsystem adds its
// members, and the properties the subsystems read or set. The shell's
// ComServer is the implementation; current() is the process's one server.

#include "platform/core/value.h"

#include <QString>
#include <memory>

namespace platform::bus {
class AutomationObject;
}

namespace vandrel {

class AutomationServer {
public:
    AutomationServer();
    virtual ~AutomationServer();
    AutomationServer(const AutomationServer &) = delete;
    AutomationServer &operator=(const AutomationServer &) = delete;

    // The server constructed last and still alive; nullptr when none.
    static AutomationServer *current();

    virtual std::shared_ptr<platform::bus::AutomationObject> automationObject() const = 0;
    // The main window as automation object; nil before it exists.
    virtual platform::Value APPLICATIONWINDOW() const = 0;
    // The program directory, ending with "/".
    virtual QString WORKINGDIRECTORY() const = 0;
    // Whether a balance window is open: the open ones are counted, so closing
    // one of two keeps it TRUE. Assigning TRUE makes the count at least 1,
    // FALSE makes it 0.
    virtual bool LFLBILOPEN() const = 0;
    virtual void setLFLBILOPEN(const platform::Value &value) = 0;
    // A balance window counts in when it is built and out when destroyed.
    virtual void balanceWindowOpened() = 0;
    virtual void balanceWindowClosed() = 0;
};

// A method call that was not carried out, after the box that told the
// user why: throws the reason to the client as the call's error.
[[noreturn]] void refuseCall(const QString &why);

}  // namespace vandrel
