#pragma once
// The real drawings page in a project window over a temporary program
// directory, with the stand-in CAD host started through its registration on
// the test's private bus when a test asks for it.

#include "tests/vandrel/projects_window/projectpages.h"
#include "tests/platform/gui/guitest.h"
#include "tests/vandrel/cadlink_host/busservices.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/bus/automationclient.h"
#include "tools/cadhost/registration.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/acadstart.h"
#include "vandrel/projects/tab_zeichn.h"
#include "vandrel/projects/wdlgacadstart.h"
#include "vexaclas/mylistview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

namespace commandstest {

using platform::Symbol;
using platform::Value;
namespace bus = platform::bus;

inline QStringList strings(const Value &v)
{
    QStringList out;
    if (const auto a = v.toArray())
        for (const Value &e : *a)
            out.append(e.toString());
    return out;
}

class CommandsTest : public projecttest::StandInProjectWindowTest {
protected:
    CommandsTest()
    {
        root = QDir(dir.path()).absolutePath() + u'/';
        projects[0].folder = root;
        // A project whose drawings folder is relative: it would name the work folder.
        projects[1].folder = QStringLiteral("relativ/");
    }
    void SetUp() override
    {
        StandInProjectWindowTest::SetUp();
        platform::gui::WindowClasses::Register(Symbol("TAB_ZEICHN"),
                                               [](platform::gui::Window *owner) { return new vandrel::TAB_ZEICHN(owner); });
        QDir(root).mkpath(QStringLiteral("CAD"));
        QDir(root).mkpath(QStringLiteral("SACHDATEN"));
        cad = root + QStringLiteral("CAD/");
        for (const char *name : {"plan.dwg", "alt.dxf", "sk\"iz\\ze.tcd"})
            mainwindowtest::writeFile(cad + QString::fromUtf8(name), "x");
        mainwindowtest::writeFile(home + QStringLiteral("Plandora.INI"), "[System]\r\nLogging=0\r\n");
        vexaclas::SetGlobal(Symbol("CDBKPATH"), home);
        vexaclas::SetGlobal(Symbol("OINI"),
                            Value(std::make_shared<outside::vexastd::IniFileSpec>(home + QStringLiteral("Plandora.INI"))));
        vandrel::setAcadServices(hosttest::servicesOverTheBus(5000));
    }
    void TearDown() override
    {
        if (control) {
            control->call("Quit");
            // The next test starts its own host under the same bus name.
            bustest::waitFor([] { return !vandrel::CHKOLEOPEN(); });
        }
        control.reset();
        vandrel::acadState() = vandrel::AcadState();
        vandrel::programGlobals().hostDrawingWindow = 0;
        vandrel::setAcadServices(vandrel::defaultAcadServices());
        cadhost::unregisterStandInHost();
        StandInProjectWindowTest::TearDown();
    }

    // Registers the stand-in host of a release ("14" or "15"); started by
    // the program when it asks for it.
    void registerHost(const char *release)
    {
        ASSERT_TRUE(cadhost::registerStandInHost(QStringLiteral(VANDREL_CADHOST), QString::fromLatin1(release)));
    }
    // Registers and starts the host as the program does, with an empty journal.
    void startHost(const char *release)
    {
        registerHost(release);
        vandrel::ACADSTART();
        ASSERT_TRUE(attachControl());
        ASSERT_TRUE(vandrel::CACADVERSION().contains(QLatin1String(release == QByteArray("14") ? "14" : "15")))
            << vandrel::CACADVERSION().toStdString();
        control->call("ClearJournal");
        messages.clear();
    }
    bool attachControl()
    {
        try {
            control = bus::attachClass(vandrel::standInControlClassId());
        } catch (const std::exception &) {
            control.reset();
        }
        return bool(control);
    }
    QStringList commands() { return strings(control->get("Commands")); }

    vandrel::TAB_ZEICHN *drawings(const QString &project = QStringLiteral("Alpha"))
    {
        vandrel::WDTAPM *w = open(project);
        auto *page = w ? dynamic_cast<vandrel::TAB_ZEICHN *>(w->page(Symbol("ZEICHNUNGEN"))) : nullptr;
        if (page)
            page->rescan();
        return page;
    }
    static platform::gui::ListViewItem *itemNamed(const vexaclas::MyListView *list, const QString &name)
    {
        for (int i = 1; i <= list->ItemCount(); ++i)
            if (list->GetItem(i)->GetText(Symbol("Name")) == name)
                return list->GetItem(i);
        return nullptr;
    }
    static QStringList names(const vexaclas::MyListView *list)
    {
        QStringList out;
        for (int i = 1; i <= list->ItemCount(); ++i)
            out << list->GetItem(i)->GetText(Symbol("Name"));
        return out;
    }
    // Clicks a file of the list (nullptr: an empty part).
    static void select(vandrel::TAB_ZEICHN *page, const QString &name)
    {
        platform::gui::ListViewMouseEvent e;
        e.window = page;
        e.control = page->LV_DATEIEN;
        e.name = Symbol("LV_DATEIEN");
        e.item = name.isEmpty() ? nullptr : itemNamed(page->LV_DATEIEN, name);
        ASSERT_TRUE(name.isEmpty() || e.item) << name.toStdString();
        page->ListViewMouseButtonDown(e);
    }
    static void chooseType(vandrel::TAB_ZEICHN *page, const QString &mask)
    {
        page->CB_TYP->setCurrentText(mask);
        page->ListBoxSelect({page, page->CB_TYP, Symbol("CB_TYP")});
    }

    // Acts on the new-drawing dialog once it runs modally.
    static void onDialog(std::function<void(vandrel::WDLGACADSTART &)> act)
    {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            if (auto *d = qobject_cast<vandrel::WDLGACADSTART *>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                act(*d);
            }
        });
        timer->start();
    }

    QTemporaryDir dir;
    QString root, cad;
    bus::RemoteObjectRef control;
};

}  // namespace commandstest
