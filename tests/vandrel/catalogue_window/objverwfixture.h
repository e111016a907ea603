#pragma once
// A stand-in main window over a program home made by the default
// installation, and the catalogue window opened in it as from the menu, with
// pages of test classes registered by name where a test needs them.

#include "tests/vandrel/install/cataloguehome.h"
#include "tests/vandrel/support/mainwindow/mainwindowtest.h"

#include "outside/vexastd/inifilespec.h"
#include "outside/vexastd/logfile.h"
#include "outside/vexaserv/servers.h"
#include "platform/core/clock.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbobjprof.h"
#include "platform/gui/treeview.h"
#include "tolvadb/dbobjverw.h"
#include "vandrel/catalogue/objverwpage.h"
#include "vandrel/catalogue/wdtaobjverw.h"
#include "vandrel/cadlink/zemtddeserver.h"
#include "vandrel/install/defaulthome.h"
#include "vexaclas/core/registry.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <initializer_list>
#include <string>

namespace objverwtest {

using platform::Symbol;
using platform::Value;
using platform::gui::Window;
using vandrel::ObjVerwPage;
using vandrel::WDTAOBJVERW;

// A page with one check box, enabled while the record has a hatch code in
// its black-and-white half; it counts what it is told.
class HatchPage : public ObjVerwPage {
public:
    explicit HatchPage(Window *owner) : ObjVerwPage(owner, 0)
    {
        auto *box = new QCheckBox(QStringLiteral("Schraffur"), Surface());
        box->setObjectName(QStringLiteral("CHKHATCH"));
        ControlsCreated();
    }
    int fills = 0, checks = 0, filledWhileReporting = 0;

protected:
    void FILLCONTROLS() override
    {
        ++fills;
        // A fill that sets a control is not the user's edit.
        if (!filling())
            ++filledWhileReporting;
        Control<QCheckBox>("CHKHATCH")->setChecked(STATE().LSWSCHRAFF);
    }
    void CHKCONTROLS() override
    {
        ++checks;
        switchControl(Symbol("CHKHATCH"), STATE().NTOPO == 1 && STATE().LSWSCHRAFF);
    }
};

class ObjVerwTest : public mainwindowtest::StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        ini = cataloguehome::prepare(home);
        ASSERT_TRUE(ini);
        messages.clear();
        vandrel::registerCatalogueWindow();
    }
    void TearDown() override
    {
        for (Symbol page : registered)
            platform::gui::WindowClasses::Unregister(page);
        if (window)
            window->EndWindow();
        vandrel::programGlobals().log.reset();
        platform::gui::WindowClasses::Unregister(Symbol("WDTAOBJVERW"));
        StandInTest::TearDown();
    }

    // The application DDE server "ZEMT" on the session bus, held by the main
    // window, as the start makes it.
    vandrel::ZEMT_DDESERVER *startZemtServer()
    {
        auto server = std::make_shared<vandrel::ZEMT_DDESERVER>();
        vandrel::ZemtOwner owner;
        owner.window = shell();
        owner.activeProject = [main = shell()] { return main->AKTIVESPROJEKT(); };
        server->INIT(QStringLiteral("ZEMT"), std::move(owner));
        if (!server->serveOnBus())
            return nullptr;
        server->INITTOPICS();
        shell()->setODDESERVER(server);
        return server.get();
    }
    void registerHatchPage()
    {
        registered << Symbol("WDTAOBJVERWSCHRAFF");
        platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWSCHRAFF"),
                                               [](Window *owner) { return new HatchPage(owner); });
    }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the window as the menu item does.
    WDTAOBJVERW *open()
    {
        shell()->DispatchCommand(Symbol("WDTAOBJVERW"));
        window = shell()->ActiveChild() ? dynamic_cast<WDTAOBJVERW *>(shell()->ActiveChild()) : nullptr;
        if (!window)
            for (QWidget *w : QApplication::allWidgets())
                if (auto *candidate = dynamic_cast<WDTAOBJVERW *>(w); candidate && !candidate->isDestroyed())
                    window = candidate;
        return window;
    }
    // The pages linked to the window's server, by page number.
    QList<int> linkedPages() const
    {
        QList<int> out;
        for (int i = 0; i < window->ATABS().size(); ++i)
            if (window->ATABS()[i]->Server())
                out << i + 1;
        return out;
    }
    // Chooses a tab as the user does.
    void chooseTab(int index) { window->TABCONTROL()->setCurrentIndex(index); }
    // Chooses a tree item as the user does.
    void choose(const char *key) { window->TVFESTSETZ()->SelectItem(Symbol(key)); }
    QString currentKey() const
    {
        return platform::AllTrim(window->catalogue()->FieldGet(Symbol("CODE_NR")).toString());
    }
    // Lets the once-a-second check see the changes.
    void tick(platform::FakeClock &clock)
    {
        clock.advance(std::chrono::seconds(1));
        platform::gui::runDueWindowTimers();
    }
    // Picks each entry (a struct with its key) with each of the tabs current
    // and lets a recheck pass: nothing of it may change; check then looks at
    // what the tabs show for that entry.
    template <class Entries, class Check>
    void showUnchanged(platform::FakeClock &clock, std::initializer_list<int> tabIndexes, const Entries &entries,
                       Check check)
    {
        for (int tab : tabIndexes) {
            chooseTab(tab);
            for (const auto &e : entries) {
                SCOPED_TRACE(std::to_string(tab) + " " + e.key);
                choose(e.key);
                ASSERT_EQ(currentKey(), QString::fromLatin1(e.key));
                tick(clock);
                EXPECT_FALSE(window->LGEAENDERT());
                EXPECT_FALSE(window->ui.PBSAVE->isEnabled());
                check(e);
            }
        }
        EXPECT_TRUE(messages.entries().isEmpty());
    }
    QStringList logLines() const
    {
        QFile f(home + "PC7.LOG");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : platform::fromCp1252(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
            lines << line.section(u'\t', 1);
        return lines;
    }

    std::shared_ptr<outside::vexastd::IniFileSpec> ini;
    QPointer<WDTAOBJVERW> window;
    QList<Symbol> registered;
};

}  // namespace objverwtest
