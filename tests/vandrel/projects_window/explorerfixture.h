/*
 * Test base that puts the project explorer on top of a project-window fixture. The constructor
 * empties the inherited project list so that SetUp writes no records and each test fills
 * PROJEKTE.DBF itself through add. add makes the category folders under tmp/p/ and appends one
 * record whose path fields point into them. explorer() opens the window lazily through the derived
 * openExplorer and finds it by the handle stored in NPROJEKTLADEN; tree, listNames, captions and
 * menuEnabled all go through explorer(), so the first read-out opens the window.
 */
#pragma once
// The project explorer over registers in a temporary program directory, in
// the program's main window or the stand-in.

#include "tests/vandrel/projects_window/projectpages.h"

#include "outside/vexanet/computername.h"
#include "outside/vexaserv/servers.h"
#include "platform/core/xbstring.h"
#include "platform/gui/window.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/utilities.h"
#include "vandrel/projects/projektexplorer.h"

#include <QDir>
#include <QPointer>
#include <utility>

namespace explorertest {

using platform::Symbol;
using vandrel::PROJEKTEXPLORER;

struct Entry {
    Entry(QString name, QString folder, bool made = true, QString creator = {})
        : name(std::move(name)), folder(std::move(folder)), made(made), creator(std::move(creator))
    {
    }
    QString name;
    QString folder;   // relative to the temporary directory; its CAD/ etc. are made when made is set
    bool made;        // the drawings folder exists
    QString creator;  // ERZEUGER; empty: this workstation
};

// The explorer in a main window (Base: a ProjectWindowTestOn), over a
// register filled by each test.
template <class Base>
class ExplorerTestOn : public Base {
protected:
    ExplorerTestOn() { this->projects.clear(); }
    void TearDown() override
    {
        // The window is ended and deferred deletions run before the base tears down, so the
        // explorer is gone before the main window it lives in.
        if (explorer_)
            explorer_->EndWindow();
        Base::settle();
        Base::TearDown();
    }
    // Opens the explorer as the main menu's item does and notes its handle
    // in NPROJEKTLADEN.
    virtual void openExplorer() = 0;

    QString root() const { return this->tmp.path() + QLatin1String("/p/"); }
    void add(const Entry &e)
    {
        // Each entry's folders sit under tmp/p/<folder>/. The six category folders are made only
        // when made is set, but the record points its path fields at them either way.
        const QString base = root() + e.folder + u'/';
        if (e.made) {
            for (const char *sub : {"CAD", "RASTER", "TEXTE", "TABELLEN", "SACHDAT", "MULTIMEDIA"})
                QDir().mkpath(base + QLatin1String(sub));
        }
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(projecttest::appendProjectRecord(s));
        s.FieldPut(Symbol("NAME"), e.name);
        // Numbers count up from 1001 across calls within one test, even when the register was
        // emptied in between.
        s.FieldPut(Symbol("P_NR"), ++number_);
        s.FieldPut(Symbol("Z_PFAD"), base + "CAD/");
        s.FieldPut(Symbol("R_PFAD"), base + "RASTER/");
        s.FieldPut(Symbol("T_PFAD"), base + "TEXTE/");
        s.FieldPut(Symbol("K_PFAD"), base + "TABELLEN/");
        s.FieldPut(Symbol("S_PFAD"), base + "SACHDAT/");
        s.FieldPut(Symbol("M_PFAD"), base + "MULTIMEDIA/");
        s.FieldPut(Symbol("ERZEUGER"), e.creator.isEmpty() ? outside::vexanet::ComputerName() : e.creator);
        s.FieldPut(Symbol("LASTWRITE"), QDate(2026, 11, 30));
        s.FieldPut(Symbol("LASTTIME"), "17:40:12");
        ASSERT_TRUE(s.Commit());
    }
    PROJEKTEXPLORER *explorer()
    {
        if (!explorer_) {
            openExplorer();
            // explorer_ is a QPointer, so once the window has been deleted the next call opens a
            // new one.
            explorer_ = dynamic_cast<PROJEKTEXPLORER *>(vandrel::windowFromHandle(this->shell()->NPROJEKTLADEN()));
        }
        return explorer_;
    }
    // The tree as "project: categories" lines under the root.
    QStringList tree()
    {
        QStringList out;
        auto *t = explorer()->tree();
        auto *top = t->GetItem(Symbol("PROJEKT"));
        // The count is of category child items, for example "Alpha: 6" for six categories.
        for (auto *p = t->GetFirstChildItem(top); p; p = t->GetNextSiblingItem(p)) {
            QStringList cats;
            for (auto *c = t->GetFirstChildItem(p); c; c = t->GetNextSiblingItem(c))
                cats << c->TextValue();
            out << p->TextValue() + QLatin1String(": ") + QString::number(cats.size());
        }
        return out;
    }
    QStringList listNames()
    {
        QStringList out;
        auto *l = explorer()->list();
        // List items and columns are numbered from 1.
        for (int i = 1; i <= l->ItemCount(); ++i)
            out << l->GetItem(i)->GetText(Symbol("Name"));
        return out;
    }
    QStringList captions()
    {
        QStringList out;
        auto *l = explorer()->list();
        for (int i = 1; i <= l->ColumnCount(); ++i)
            out << l->GetColumn(i)->Caption();
        return out;
    }
    bool menuEnabled(const char *name)
    {
        auto *m = explorer()->contextMenu();
        return m->IsItemEnabled(vandrel::MENUGETID(*m, QString::fromLatin1(name)));
    }
    // Selects a category of a project as a click does.
    void clickCategory(const QString &project, const QString &category)
    {
        auto *t = explorer()->tree();
        auto *top = t->GetItem(Symbol("PROJEKT"));
        for (auto *p = t->GetFirstChildItem(top); p; p = t->GetNextSiblingItem(p)) {
            if (p->TextValue() != project)
                continue;
            for (auto *c = t->GetFirstChildItem(p); c; c = t->GetNextSiblingItem(c)) {
                if (c->TextValue() == category) {
                    // Selecting the item and then sending the mouse-down event with it repeats
                    // both steps a click performs.
                    t->SelectItem(c);
                    platform::gui::TreeViewMouseEvent e;
                    e.item = c;
                    explorer()->TreeViewMouseButtonDown(e);
                    return;
                }
            }
        }
        // FAIL here only returns from this helper; the test is marked failed and goes on.
        FAIL() << "no such category";
    }
    void selectProject(const QString &project)
    {
        auto *t = explorer()->tree();
        auto *top = t->GetItem(Symbol("PROJEKT"));
        for (auto *p = t->GetFirstChildItem(top); p; p = t->GetNextSiblingItem(p))
            if (p->TextValue() == project)
                t->SelectItem(p);
    }
    // NAME of every record, deleted ones marked with "*".
    QStringList records()
    {
        outside::vexaserv::MyServer s;
        EXPECT_TRUE(s.Init("PROJEKTE"));
        // SetDeleted(false) makes deleted records visible, and with no index attached the walk is
        // in record order.
        s.SetDeleted(false);
        QStringList out;
        for (s.GoTop(); !s.EoF(); s.Skip(1))
            out << (s.Deleted() ? QLatin1String("*") : QString()) +
                       platform::RTrim(s.FieldGet(Symbol("NAME")).toString());
        return out;
    }

    long number_ = 1000;
    QPointer<PROJEKTEXPLORER> explorer_;
};

}  // namespace explorertest
