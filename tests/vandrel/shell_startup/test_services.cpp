// The program's seams: every subsystem fills its own hooks in the one
// services object, and no subsystem's register function empties another's.

#include "outside/vexaserv/servers.h"
#include "platform/gui/application.h"
#include "outside/vexastd/logfile.h"
#include "platform/xbase/table.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/balances/register.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/services.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/register.h"
#include "vandrel/catalogue/register.h"
#include "vandrel/projects/register.h"
#include "vandrel/representation/register.h"
#include "vandrel/install/defaulthome.h"
#include "vandrel/shell/programservices.h"
#include "vandrel/shell/register.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>
#include <utility>

using namespace vandrel;

namespace {

// Checks the one shared services() object by emptying it, running subsystem register functions or
// installProgramServices, and then reading which hooks are set. The fixture makes sure an
// application object exists before each test and resets services() afterwards, so no test sees
// hooks that an earlier one left. The lower libraries' hooks (the server extension, the
// deleted-hidden default and the CAD log) live outside services(), and the fixture does not reset
// them. The log test builds a temporary home, opens the program globals and reads the log file
// back after they are destroyed.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { platform::gui::ensureApplication(); }
    void TearDown() override { services() = {}; }
};

}  // namespace

TEST_F(ServicesTest, TwoSubsystemsFillTheDrawingWindowFactoryAndBothMembersStaySet)
{
    using Register = void (*)(Services &);
    // Both orders run, so a register function that replaced the whole DrawingWindowFactory instead
    // of setting its own member fails in one of them: balances then catalogue would leave balance
    // empty.
    const std::pair<Register, Register> orders[] = {{registerCatalogue, registerBalances},
                                                    {registerBalances, registerCatalogue}};
    for (const auto &[first, second] : orders) {
        // Each order starts from an empty object; otherwise hooks left by the first round would
        // hide one that the second round failed to set.
        services() = {};
        first(services());
        second(services());
        const DrawingWindowFactory &windows = services().drawingWindows;
        EXPECT_TRUE(windows.objectList);
        EXPECT_TRUE(windows.balance);
        // The start check's servers come from the same two subsystems.
        EXPECT_TRUE(services().startChecks.openAndCloseCatalogue);
        EXPECT_TRUE(services().startChecks.openAndCloseBalanceSchemas);
    }
}

TEST_F(ServicesTest, TheCompositionRootFillsEveryHook)
{
    services() = {};
    installProgramServices();
    const Services &s = services();
    // Each hook is paired with its name so that a failure reports which one is empty; bool(...)
    // tests whether the function object holds a target.
    const std::pair<const char *, bool> hooks[] = {
        {"start.catalogueUpdate", bool(s.start.catalogueUpdate)},
        {"start.ddeServer", bool(s.start.ddeServer)},
        {"start.mapVersion", bool(s.start.mapVersion)},
        {"start.projectRegisterCheck", bool(s.start.projectRegisterCheck)},
        {"startChecks.openAndCloseCatalogue", bool(s.startChecks.openAndCloseCatalogue)},
        {"startChecks.openAndCloseBalanceSchemas", bool(s.startChecks.openAndCloseBalanceSchemas)},
        {"hostStarter", bool(s.hostStarter)},
        {"host.running", bool(s.host.running)},
        {"host.quit", bool(s.host.quit)},
        {"host.show", bool(s.host.show)},
        {"projectWindow.open", bool(s.projectWindow.open)},
        {"projectWindow.automation", bool(s.projectWindow.automation)},
        {"drawingWindows.objectList", bool(s.drawingWindows.objectList)},
        {"drawingWindows.balance", bool(s.drawingWindows.balance)},
        {"applicationDde.newFsPopup", bool(s.applicationDde.newFsPopup)},
        {"desktop.open", bool(s.desktop.open)},
        {"desktop.start", bool(s.desktop.start)},
    };
    for (const auto &[name, filled] : hooks)
        EXPECT_TRUE(filled) << name;
}

// The setters of the libraries below vandrel/base are the composition root's:
// a subsystem's register function fills only its own hooks.
TEST_F(ServicesTest, OnlyTheCompositionRootInstallsTheLowerLibrariesHooks)
{
    // The three values are read as one tuple so that one comparison covers them all, in the order
    // of the false and true triples below.
    const auto lowerHooks = [] {
        return std::tuple{outside::vexaserv::MyServer::extension() != nullptr,
                          platform::xbase::deletedHiddenDefault(), bool(acadServices().log)};
    };
    // The lower hooks are cleared by hand first, because an earlier test in the same process may
    // have run installProgramServices, and TearDown resets only services().
    outside::vexaserv::MyServer::setExtension(nullptr);
    platform::xbase::setDeletedHiddenDefault(false);
    acadServices().log = {};
    services() = {};
    for (void (*registerFolder)(Services &) : {registerCadLink, registerProjects, registerCatalogue,
                                               registerRepresentation, registerBalances, registerShell})
        registerFolder(services());
    EXPECT_EQ(lowerHooks(), std::tuple(false, false, false));

    installProgramServices();
    EXPECT_EQ(lowerHooks(), std::tuple(true, true, true));
    // sharedDefault has no cleared baseline, so only its value after the root has run is checked.
    EXPECT_TRUE(platform::xbase::sharedDefault());
}

// The lower libraries' log lines go to the program log once the root has
// installed its hooks.
TEST_F(ServicesTest, TheLowerLibrariesWriteIntoTheProgramLog)
{
    QTemporaryDir tmp;
    const QString home = tmp.path() + QStringLiteral("/Plan/ZOD/");
    QString error;
    ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
    QFile ini(home + QStringLiteral("Plandora.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The INI in the fresh home turns logging on, which the assertion on programGlobals().log
    // relies on.
    ini.write("[System]\r\nLogging=1\r\n");
    ini.close();
    setProgramDirectory(home);
    INITGLOBALS();
    ASSERT_TRUE(programGlobals().log);
    // The file name is taken now, because the log object goes away with DESTROYGLOBALS below.
    const QString logFile = programGlobals().log->fileName();
    installProgramServices();
    tolvadb::writeLog(QStringLiteral("Zeile der Tabellenserver"));
    acadServices().log(QStringLiteral("Zeile der CAD-Verbindung"));
    // The globals are destroyed before the file is read, so both lines must be in the file by
    // then.
    DESTROYGLOBALS();
    // Clears the temporary home so that later tests do not run against it.
    setProgramDirectory({});
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Zeile der Tabellenserver"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Zeile der CAD-Verbindung"))) << text.toStdString();
}
