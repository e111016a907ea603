#pragma once
// A main window with the real project manager window over a register
// fixture: projects with folders, stamps and descriptions in PROJEKTE.DBF of
// a temporary program directory; pages of tabs 1 to 6 recorded by a stand-in.
// The main window is the program's (tests/vandrel/shell_mainwindow/
// projectfixture.h) or the stand-in.

#include "tests/vandrel/support/mainwindow/mainwindowtest.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/cp1252.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/projects/register.h"
#include "vandrel/projects/tab_info.h"
#include "vandrel/projects/wdtapm.h"
#include "vandrel/base/programcontext.h"
#include "vexaclas/mydatawindow.h"

#include <QDate>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace projecttest {

using platform::Symbol;
using platform::Value;
using platform::gui::Window;

// Each setter keeps the value it receives, the list builders append "columns" or "items" to calls
// in the order they are called, and PB_BEARBEITEN records the start file set at that moment.
class StandInPage : public vexaclas::MyDataWindow, public vandrel::ProjectPage {
public:
    explicit StandInPage(Window *owner) : MyDataWindow(owner) {}
    void setPFAD(const QString &folder) override { pfad = folder; }
    void setTYP(const QString &mask) override { typ = mask; }
    void setIMAGELIST(platform::gui::ImageListRef list) override { images = std::move(list); }
    void setICONINDEX(int image) override { icon = image; }
    void setSTARTDATEI(const QString &file) override { start = file; }
    void setNAME(const QString &text) override { name = text; }
    void CREATELISTVIEWCOLUMNS() override { calls << "columns"; }
    void CREATELISTVIEWITEMS() override { calls << "items"; }
    void PB_BEARBEITEN() override { opened << start; }

    QString pfad, typ, start, name;
    int icon = 0;
    platform::gui::ImageListRef images;
    QStringList calls, opened;
};

// Opens the register with its indexes and appends a blank record.
inline bool appendProjectRecord(outside::vexaserv::MyServer &s)
{
    // The steps run left to right and stop at the first failure; both index files are attached
    // before Append so the new record is keyed in both orders.
    return s.Init("PROJEKTE") && s.SetIndex("PROJEKTE") && s.SetIndex("PROJ_NR") && s.Append();
}

struct Project {
    QString name;
    QString folder;  // the folders are folder + "CAD/", "RASTER/", ...
    QString info;
};

template <class Base>
class ProjectWindowTestOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        ASSERT_TRUE(vandrel::CHKPROJEKTDB());
        vandrel::registerProjects(vandrel::services());
        for (const char *page : {"TAB_ZEICHN", "PM_TAB"})
            platform::gui::WindowClasses::Register(Symbol(page), [](Window *owner) { return new StandInPage(owner); });
        // Pre-increment numbers the fixture projects 1001, 1002 and so on, in list order.
        long number = 1000;
        for (const Project &p : projects)
            addProject(p, ++number);
    }
    void TearDown() override
    {
        for (const char *page : {"TAB_ZEICHN", "PM_TAB"})
            platform::gui::WindowClasses::Unregister(Symbol(page));
        Base::TearDown();
    }

    static QString folderOf(const Project &p, const char *field)
    {
        // Maps each path field to its subfolder; for any other field value() returns an empty
        // string, which leaves the bare project folder.
        static const QHash<QString, QString> sub{{"Z_PFAD", "CAD/"},      {"R_PFAD", "RASTER/"},
                                                 {"S_PFAD", "SACHDATEN/"}, {"T_PFAD", "TEXTE/"},
                                                 {"K_PFAD", "TABELLEN/"},  {"M_PFAD", "MULTIMEDIA/"}};
        return p.folder + sub.value(QString::fromLatin1(field));
    }
    void addProject(const Project &p, long number)
    {
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(appendProjectRecord(s));
        s.FieldPut(Symbol("NAME"), p.name);
        s.FieldPut(Symbol("P_NR"), number);
        s.FieldPut(Symbol("INFO"), p.info);
        for (const char *field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"})
            s.FieldPut(Symbol(field), folderOf(p, field));
        s.FieldPut(Symbol("FIRSTWRITE"), QDate(2026, 3, 2));
        s.FieldPut(Symbol("FIRSTTIME"), "09:15:00");
        s.FieldPut(Symbol("LASTWRITE"), QDate(2026, 11, 30));
        s.FieldPut(Symbol("LASTTIME"), "17:40:12");
        ASSERT_TRUE(s.Commit());
    }
    // The open project window of that caption.
    vandrel::WDTAPM *window(const QString &caption)
    {
        // Matches the caption exactly and skips entries whose window is already gone.
        for (const auto &p : this->shell()->openProjectList())
            if (p.name == caption && p.window)
                return dynamic_cast<vandrel::WDTAPM *>(Window::of(p.window.data()));
        return nullptr;
    }
    vandrel::WDTAPM *open(const QString &name, const QString &tab = {}, const Value &file = {})
    {
        // The shell opens the project by the given name. The window is then looked up under the
        // fixture's own spelling of the name that matches case-insensitively with CP1252
        // upper-casing; a name not in projects gives null.
        this->shell()->DATEIPROJEKTBEARBEITEN(name, tab, file);
        for (const auto &p : projects)
            if (platform::upperCp1252(p.name) == platform::upperCp1252(name))
                return window(p.name);
        return nullptr;
    }
    StandInPage *page(vandrel::WDTAPM *w, const char *tab)
    {
        return dynamic_cast<StandInPage *>(w->page(Symbol(tab)));
    }
    // Runs deferred deletions (closed windows).
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Alpha's info spans two CRLF-separated lines, and one name holds a character outside ASCII.
    QList<Project> projects{
        {"Alpha", "/plan/alpha/", "Erste Zeile\r\nZweite Zeile"},
        {"Beta", "/plan/beta/", ""},
        {"Bebauungsplan Süd", "/plan/sued/", "Süd"},
        {"Nordstadt", "/plan/nordstadt/", ""},
    };
};

// The project windows in the stand-in main window.
class StandInProjectWindowTest : public ProjectWindowTestOn<mainwindowtest::StandInTest> {};

}  // namespace projecttest
