#include "vandrel/shell/vdr2000.h"

#include "platform/bus/automationclient.h"
#include "platform/bus/buscall.h"
#include "vandrel/cadlink/applicationmembers.h"
#include "platform/core/messages.h"
#include "vandrel/shell/myshellwindow.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/utilities.h"
#include "vandrel/base/resources.h"
#include "vandrel/base/services.h"
#include "vandrel/shell/splash.h"
#include "vandrel/shell/startchecks.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QWindow>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

VDR2000 *g_application = nullptr;

// The main window as automation clients see it.
class ShellAutomation final : public platform::bus::AutomationObject {
public:
    Symbol className() const override { return Symbol("MYSHELLWINDOW"); }
};

// A project window as automation clients see it; nil for none.
Value projectAutomation(platform::gui::Window *window)
{
    const ProjectWindowFactory &factory = services().projectWindow;
    return window && factory.automation ? factory.automation(window) : Value();
}

// The open project windows by key (OPENPROJECTS): Item(key) with the key
// brought into key form, nil when absent; Count.
class OpenProjects final : public platform::bus::AutomationObject {
public:
    explicit OpenProjects(QPointer<MYSHELLWINDOW> shell)
    {
        addMethod(QStringLiteral("Item"), [shell](const std::vector<Value> &args) -> Value {
            if (args.size() != 1)
                throw platform::bus::DispatchError(QStringLiteral("Item erwartet einen Schlüssel"));
            if (!shell)
                return {};
            const QPointer<QWidget> window = shell->OPENPROJECTS().value(projectKey(args[0].toString()));
            return window ? projectAutomation(platform::gui::Window::of(window.data())) : Value();
        });
        addProperty(QStringLiteral("Count"), [shell] {
            qint64 count = 0;
            if (shell)
                for (const QPointer<QWidget> &window : shell->OPENPROJECTS())
                    count += window ? 1 : 0;
            return Value(count);
        });
    }
    Symbol className() const override { return Symbol("OPENPROJECTS"); }
};

QString fensterKey()
{
    return QString::fromLatin1(kRegistryRoot) + QLatin1String("\\Fenster");
}

}  // namespace

QRect startGeometry()
{
    const Value cu{Symbol("CU")};
    auto read = [&](const char *name) { return vexaclas::RegistryReadInt(cu, fensterKey(), QString::fromLatin1(name)); };
    const int width = std::max(read("Breite"), 640);
    const int height = std::max(read("Hoehe"), 480);
    const int x = std::max(read("X"), 0);
    const int y = std::max(read("Y"), 0);
    return QRect(x, y, width, height);
}

VDR2000::VDR2000(ProcessInfo process)
{
    g_application = this;
    com_ = std::make_unique<ComServer>(*this, std::move(process));
    com_->construct();
    exitCode_ = com_->exitCode();
    ApplicationMemberHooks hooks;
    hooks.showLaw = [](const QString &fileName) { return SHOWGESETZE(fileName); };
    hooks.showInfo = [this] { SHOWINFO(shell_); };
    members_ = addAutomationMembers(*com_, hooks);
}

VDR2000::~VDR2000()
{
    shutdownCom();
    if (shell_)
        delete shell_.data();
    if (g_application == this)
        g_application = nullptr;
}

VDR2000 *VDR2000::current()
{
    return g_application;
}

void VDR2000::setSplashText(const QString &text)
{
    splashTexts_ << text;
    if (splash_)
        splash_->setTXTACTION(text);
}

bool VDR2000::StartUp()
{
    // 1. Run-time settings: nothing to do here. Tables shared and deleted
    // records hidden are set with the program's services
    // (programservices.cpp); dates and numbers are always formatted the
    // German way with "." as decimal point.

    // 2. Main window.
    shell_ = new MYSHELLWINDOW(nullptr);
    shell_->setQuitHandler([this] { QUIT(); });
    shell_->SetCaption(QStringLiteral("Plandora Vandrel Manager"));
    vexaclas::SetGlobal(Symbol("OSTATUSBAR"),
                        Value(std::static_pointer_cast<platform::Object>(shell_->GetStatusBar())));

    // 3. Splash.
    splash_ = new WDTAWELCOME(nullptr, QStringLiteral("Plandora Vandrel"), GETVER());
    setSplashText(QStringLiteral("Ich lade Systembibliotheken..."));
    splash_->Show();
    splash_->widget()->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // 4. Consistency checks, before the globals exist.
    setSplashText(QStringLiteral("Ich prüfe Datenkonsistenz..."));
    if (const StartServices &start = services().start; start.catalogueUpdate)
        start.catalogueUpdate();
    CHKREORG();
    CHKFLBILINDEX();

    // 5. Globals (and the CAD host).
    setSplashText(QStringLiteral("Ich lade AutoCAD Map..."));
    INITGLOBALS();

    // 6. First log lines.
    LOGGING(QStringLiteral("Start..."));
    LOGGING(QStringLiteral("Arbeitsverzeichnis: ") + programGlobals().programDirectory +
            QStringLiteral(" Aktuelles Verzeichnis: ") + QDir::currentPath().mid(1));
    // 7. Errors are results in this program; there is no handler to install.

    // 8. Application DDE server.
    if (const StartServices &start = services().start; start.ddeServer)
        start.ddeServer(shell_);
    else
        LOGGING(QStringLiteral("DDE-Server ZEMT: noch nicht verfügbar."));

    // 9., 10. Environment and geometry.
    setSplashText(QStringLiteral("Ich prüfe Umgebung..."));
    const QRect geometry = startGeometry();

    // 11. Application icon.
    shell_->SetIcon(AAAAPPICO());

    // 12. Status bar.
    auto status = shell_->GetStatusBar();
    status->SetMessage(QStringLiteral("Plandora Vandrel Manager"));
    status->AddItem(Symbol("DATUM"), 70, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    const QString mapVersion = services().start.mapVersion ? services().start.mapVersion() : QStringLiteral("?");
    status->AddItem(Symbol("MAPVERSION"), 280, QStringLiteral("CAD-Plattform: ") + mapVersion);
    status->AddItem(Symbol("PDVERSION"), 125, GETVERSION());

    // 13. Geometry: the window's outer rectangle, inside the screen however
    // the screen changed since it was stored.
    const QRect place = platform::gui::fitIntoArea(geometry, platform::gui::availableScreenArea(geometry.topLeft()),
                                                   shell_->widget()->minimumSizeHint());
    shell_->SetOrigin(place.topLeft());
    shell_->SetSize(place.size());
    shell_->SetCaption(QStringLiteral("Plandora Vandrel Manager"));

    // 14. The revision command for the older catalogue generation.
    if (qEnvironmentVariable("Plandora") == QLatin1String("ZEMT14"))
        shell_->menu()->InsertItem(kIdAktuellesProfil, kIdFestsetzungenUeberarbeiten,
                                   QStringLiteral("Festsetzungen überarbeiten"), "EXTRASFESTSETZUNGEN");

    // 15.-17. Recent projects, host item, active project.
    shell_->insertRecentProjects();
    shell_->menu()->DisableItem(kIdAutoCADAnzeigen);
    shell_->setAKTIVESPROJEKT(QString());

    // 18. Project register.
    QString registerFault;
    const bool registerOk =
        services().start.projectRegisterCheck ? services().start.projectRegisterCheck(&registerFault) : true;
    if (!registerOk) {
        // The program cannot work without its project register: say which
        // file and why, release everything and leave the CAD host as a
        // normal end does.
        platform::beep();
        platform::warningBox(QStringLiteral("Plandora Vandrel"),
                             QStringLiteral("Das Projektverzeichnis PROJEKTE.DBF konnte nicht angelegt oder geöffnet "
                                            "werden.\r\n") +
                                 (registerFault.isEmpty() ? QString() : registerFault + QStringLiteral("\r\n")) +
                                 QStringLiteral("Das Programm wird beendet."));
        if (splash_)
            splash_->EndWindow();
        shell_->setSkipConfirmation(true);
        shell_->endProgram();
        QUIT();
        vexaclas::AxitGlobal();
        exitCode_ = 1;
        return false;
    }

    // 19.-21. Splash away, main window, project explorer.
    if (splash_)
        splash_->EndWindow();
    shell_->Show(platform::gui::ShowState::Maximized);
    // Without the projects' explorer the start opens nothing (and says nothing).
    if (platform::gui::WindowClasses::Has(Symbol(kProjectExplorerClass)))
        shell_->DATEIPROJEKTEXPLORER();
    return true;
}

namespace {
// The start is over once the main window is on the screen: the first time
// its window is exposed (and so painted, the project explorer in it), or
// hidden before that. Then the calls that waited for the start are answered,
// and only then the program stops saying that it starts, so that a client
// whose time runs out meanwhile hears that the program is still starting,
// not that a box may be waiting.
class StartEnd final : public QObject {
public:
    static void watch(QWidget *window)
    {
        QWindow *handle = window->windowHandle();
        if (!handle || !window->isVisible() || handle->isExposed()) {
            platform::bus::endStartAfterWaitingCalls(QDBusConnection::sessionBus());
            return;
        }
        handle->installEventFilter(new StartEnd(handle));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Any exposure counts, a window minimised before it showed included:
        // the start must end even when nothing of it is in sight.
        if (event->type() == QEvent::Expose || event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            // Queued: after the paint that this exposure brings.
            platform::bus::endStartAfterWaitingCalls(QDBusConnection::sessionBus());
            deleteLater();
        }
        return false;
    }

private:
    using QObject::QObject;
};
}  // namespace

int VDR2000::START()
{
    if (StartUp()) {
        StartEnd::watch(shell_->widget());
        QApplication::exec();
    }
    vexaclas::AxitGlobal();
    return exitCode_;
}

void VDR2000::QUIT()
{
    // The maker's own automation server is only asked to quit when it runs.
    try {
        if (auto other = platform::bus::GetActiveObject(QStringLiteral("RURADuve.Application")))
            other->call(QStringLiteral("Quit"));
    } catch (const std::exception &) {
        // not registered or not running: nothing to end
    }
    shutdownCom();
    QApplication::quit();
}

void VDR2000::shutdownCom()
{
    if (comShutDown_)
        return;
    comShutDown_ = true;
    com_->COMCOMPONENT()->Shutdown();
}

Value VDR2000::mainWindow() const
{
    if (!shell_)
        return {};
    if (!windowObject_)
        const_cast<VDR2000 *>(this)->windowObject_ = shellAutomation(shell_);
    return Value(std::static_pointer_cast<platform::Object>(windowObject_));
}

std::shared_ptr<platform::bus::AutomationObject> shellAutomation(MYSHELLWINDOW *window)
{
    // What automation clients reach of the main window; it holds the window weakly.
    auto object = std::make_shared<ShellAutomation>();
    QPointer<MYSHELLWINDOW> shell = window;
    object->addProperty(
        QStringLiteral("AKTIVESPROJEKT"), [shell] { return shell ? Value(shell->AKTIVESPROJEKT()) : Value(); },
        [shell](const Value &v) {
            if (shell)
                shell->setAKTIVESPROJEKT(v.toString());
            return v;
        });
    object->addProperty(QStringLiteral("ACTIVEDOCUMENTNAME"),
                        [shell] { return shell ? Value(shell->ACTIVEDOCUMENTNAME()) : Value(); });
    object->addProperty(QStringLiteral("PROJEKTCHANGED"),
                        [shell] { return shell ? Value(shell->PROJEKTCHANGED()) : Value(); });
    const auto projects = std::make_shared<OpenProjects>(shell);
    object->addProperty(QStringLiteral("OPENPROJECTS"),
                        [projects] { return Value(std::static_pointer_cast<platform::Object>(projects)); });
    object->addProperty(QStringLiteral("ACTIVEDOCUMENT"),
                        [shell] { return shell ? projectAutomation(shell->ACTIVEDOCUMENT()) : Value(); });
    return object;
}

void VDR2000::setMainWindowVisible(bool visible)
{
    if (!shell_)
        return;
    if (visible)
        shell_->Show();
    else
        shell_->Hide();
}

QString VDR2000::programDirectory() const
{
    return vandrel::programDirectory();
}

void VDR2000::quitApplication()
{
    QApplication::quit();
}

int START()
{
    VDR2000 application;
    if (application.registrationExit())
        return application.exitCode();
    return application.START();
}

}  // namespace vandrel
