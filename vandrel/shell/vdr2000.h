#pragma once
// The application object VDR2000 and the start routine: the COM server and
// the registration switches at construction, then the start-up sequence
// (run-time settings, main window, splash, consistency checks, program
// globals, DDE server, geometry, status bar, menu additions, project-register
// check), the message loop and the end. What it calls of the other
// subsystems are the start hooks of services() (vandrel/base/services.h).

#include "vandrel/shell/comserver.h"
#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/splash.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

namespace vandrel {

class ApplicationMembers;

// The geometry the main window gets at start: the stored values, raised to
// at least 640 x 480 at an origin of at least (0, 0).
QRect startGeometry();

// The main window as automation clients see it (class MYSHELLWINDOW): its
// project properties, the collection OPENPROJECTS and ACTIVEDOCUMENT. It
// holds the window weakly.
std::shared_ptr<platform::bus::AutomationObject> shellAutomation(MYSHELLWINDOW *window);

class VDR2000 final : public ApplicationState {
public:
    explicit VDR2000(ProcessInfo process = ProcessInfo::current());
    ~VDR2000() override;

    static VDR2000 *current();

    bool registrationExit() const { return com_->registrationExit(); }
    int exitCode() const { return exitCode_; }

    // The start-up sequence up to the shown main window (steps before the
    // message loop); false when start-up ended early.
    bool StartUp();
    // StartUp, the message loop and the release of the named globals.
    int START();
    void QUIT();

    MYSHELLWINDOW *APPLICATIONWINDOW() const { return shell_; }
    bool LFLBILOPEN() const { return com_->LFLBILOPEN(); }
    void setLFLBILOPEN(bool open) { com_->setLFLBILOPEN(open); }
    // The splash texts shown so far, in order.
    const QStringList &splashTexts() const { return splashTexts_; }

    // ApplicationState
    platform::Value mainWindow() const override;
    void setMainWindowVisible(bool visible) override;
    QString programDirectory() const override;
    void quitApplication() override;

private:
    void setSplashText(const QString &text);
    void shutdownCom();

    std::unique_ptr<ComServer> com_;
    std::shared_ptr<ApplicationMembers> members_;
    std::shared_ptr<platform::bus::AutomationObject> windowObject_;
    QPointer<MYSHELLWINDOW> shell_;
    QPointer<WDTAWELCOME> splash_;
    QStringList splashTexts_;
    int exitCode_ = 0;
    bool comShutDown_ = false;
};

// The start routine of the process entry: the application object, then its
// start-up sequence unless a registration switch ended the program.
int START();

}  // namespace vandrel
