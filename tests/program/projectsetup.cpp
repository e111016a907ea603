/*
 * Puts a project into the program home before the start and, once the program runs, opens it as a
 * user does. addProject points the xBase layer at the home, appends one PROJEKTE row with the
 * name, number and one created subfolder per kProjectFolders entry, commits, then clears the
 * directory again. openFromExplorer needs the running program: it opens the explorer with Ctrl+O,
 * finds the project in the list pane and double-clicks it.
 */
#include "tests/program/projectsetup.h"

#include "outside/vexaserv/servers.h"
#include "platform/xbase/table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace programtest {

using platform::Symbol;
using platform::Value;

bool addProject(const QString &home, const QString &name, int number, const QString &folder)
{
    platform::xbase::setProgramDirectory(home);
    outside::vexaserv::MyServer projects;
    // The program makes the register's index files at its start.
    bool ok = projects.Init(QStringLiteral("PROJEKTE")) && projects.Append();
    if (ok) {
        projects.FieldPut(Symbol("NAME"), name);
        projects.FieldPut(Symbol("P_NR"), Value(qint64(number)));
        for (const ProjectFolder &f : kProjectFolders) {
            const QString path = folder + u'/' + QLatin1String(f.sub) + u'/';
            // The ok && keeps an earlier failure: once a mkpath fails no further folder is made,
            // but each field is still written.
            ok = ok && QDir().mkpath(path);
            projects.FieldPut(Symbol(f.field), path);
        }
        projects.FieldPut(Symbol("FIRSTWRITE"), QDate(2026, 3, 2));
        projects.FieldPut(Symbol("FIRSTTIME"), QStringLiteral("09:15:00"));
        // Commit runs even after a folder failed; either failure makes the result false.
        ok = projects.Commit() && ok;
    }
    projects.Close();
    platform::xbase::setProgramDirectory({});
    QFile drawing(folder + QStringLiteral("/CAD/PLAN.DWG"));
    // Through && the empty drawing is only created when the register step succeeded.
    return ok && drawing.open(QIODevice::WriteOnly);
}

Accessible openFromExplorer(ProgramSession &session, const QString &name)
{
    // Datei > Projektexplorer brings the explorer to the front; its list
    // pane (the tree without the register's top entry) lists the projects.
    session.focusWindow(QStringLiteral("Plandora Vandrel Manager"));
    session.key(QStringLiteral("ctrl+o"));
    const Accessible explorer = session.waitForWindow(QStringLiteral("Projekt-Explorer"));
    const QString top = QStringLiteral("Plandora Vandrel-Projekte");
    // A tree pane counts as the list pane only when it lacks the top entry; the first matching
    // tree item in such a pane wins.
    const auto listed = [&] {
        for (const Accessible &pane : session.findAll(explorer, QStringLiteral("tree")))
            if (!session.find(pane, QString(), top))
                if (const Accessible entry = session.find(pane, QStringLiteral("tree item"), name))
                    return entry;
        return Accessible{};
    };
    Accessible entry = listed();
    if (!entry) {
        // The explorer shows the project opened before: its top entry lists
        // all projects again.
        session.click(session.find(explorer, QStringLiteral("tree item"), top));
        // Polls up to kDeadlineMs; entry holds the last search's result.
        waitFor([&] { return bool(entry = listed()); });
    }
    if (!entry) {
        ADD_FAILURE() << "the explorer lists no " << name.toStdString() << '\n'
                      << session.describe(explorer, 12).toStdString();
        return {};
    }
    session.doubleClick(entry);
    const Accessible window = session.waitForWindow(name);
    if (!window)
        ADD_FAILURE() << "a double click in the explorer's list does not open project " << name.toStdString();
    return window;
}

}  // namespace programtest
