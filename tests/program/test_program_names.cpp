// Project names and peers' texts in the running program: the explorer opens a
// project whose name another program changed behind the register's index,
// and a peer's huge text shows cut in its box. One program start for the
// group.

#include "tests/program/programsession.h"

#include "outside/vexaserv/servers.h"
#include "platform/xbase/table.h"
#include "vandrel/projects/projectregister.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace programtest;

namespace {

using platform::Symbol;
using platform::Value;

const QString kBox = QStringLiteral("Plandora Vandrel Info");

// Projects in the register with their index files; then another program
// renames "Nordhang" to "Südhang" in the table alone.
bool addProjects(const QString &home, const QString &folder)
{
    // Tables open relative to the program's home until the reset at the end; clearing it
    // afterwards keeps later table code from resolving against this folder.
    platform::xbase::setProgramDirectory(home);
    bool ok = vandrel::CHKPROJEKTDB();
    {
        outside::vexaserv::MyServer projects;
        // Both index files are set before appending, so the two new rows go into the name index as
        // well as into the table.
        ok = ok && projects.Init(QStringLiteral("PROJEKTE")) && projects.SetIndex(QStringLiteral("PROJEKTE")) &&
             projects.SetIndex(QStringLiteral("PROJ_NR"));
        // ++number gives 901 for "Am Bach" and 902 for "Nordhang", whose folders become
        // folder/902/Z_PFAD/ and so on.
        long number = 900;
        for (const QString &name : {QStringLiteral("Am Bach"), QStringLiteral("Nordhang")}) {
            ok = ok && projects.Append();
            projects.FieldPut(Symbol("NAME"), name);
            projects.FieldPut(Symbol("P_NR"), Value(qint64(++number)));
            const QString base = folder + u'/' + QString::number(number) + u'/';
            for (const char *field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"}) {
                const QString path = base + QLatin1String(field) + u'/';
                ok = ok && QDir().mkpath(path);
                projects.FieldPut(Symbol(field), path);
            }
        }
        // Commit sits left of ok so it runs even after an earlier step failed.
        ok = projects.Commit() && ok;
    }
    {
        outside::vexaserv::MyServer behind;
        // A second server with no SetIndex; IndexOrd() == 0 confirms no index is active, so the
        // rename below changes only the table and the name index still holds "Nordhang".
        ok = ok && behind.Init(QStringLiteral("PROJEKTE")) && behind.IndexOrd() == 0;
        for (behind.GoTop(); ok && !behind.EoF(); behind.Skip(1))
            if (behind.FieldGet(Symbol("NAME")).toString().trimmed() == u"Nordhang")
                behind.FieldPut(Symbol("NAME"), QStringLiteral("Südhang"));
        // Same order as above: the rename is committed whatever ok already says.
        ok = behind.Commit() && ok;
    }
    platform::xbase::setProgramDirectory({});
    return ok;
}

class ProgramNames : public ProgramSuite<ProgramNames> {
    friend ProgramSuite;  // calls the hooks below

protected:
    // Returns true even when setup failed; the EXPECT records that failure instead of stopping the
    // suite.
    static bool arrange()
    {
        EXPECT_TRUE(addProjects(session->home(), session->userHome() + QStringLiteral("/projekte")));
        return true;
    }

    // Double-clicks a project in the explorer's list of all projects.
    static void openFromExplorer(const QString &name)
    {
        session->focusWindow(QStringLiteral("Plandora Vandrel Manager"));
        session->key(QStringLiteral("ctrl+o"));
        const Accessible explorer = session->waitForWindow(QStringLiteral("Projekt-Explorer"));
        // At its start the explorer lists all projects in its list pane.
        Accessible entry;
        // The pane without the register's top entry "Plandora Vandrel-Projekte" is the list pane;
        // the entry is looked up only there, and polling repeats until it appears.
        waitFor([&] {
            for (const Accessible &pane : session->findAll(explorer, QStringLiteral("tree")))
                if (!session->find(pane, QString(), QStringLiteral("Plandora Vandrel-Projekte")))
                    entry = session->find(pane, QStringLiteral("tree item"), name);
            return bool(entry);
        });
        // A fatal assertion here only leaves this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(entry) << "the explorer lists no " << name.toStdString() << '\n'
                           << session->describe(explorer, 12).toStdString();
        session->doubleClick(entry);
    }
    static bool closed(const Accessible &window) { return !session->info(window).showing; }
};

TEST_F(ProgramNames, ExplorerOpensAProjectRenamedBehindTheIndex)
{
    // "Südhang" exists only in the table, not in the index the explorer's register uses.
    ASSERT_NO_FATAL_FAILURE(openFromExplorer(QStringLiteral("Südhang")));
    EXPECT_TRUE(session->waitForWindow(QStringLiteral("Südhang")))
        << "a double click on a project renamed behind the index opens nothing";
}

TEST_F(ProgramNames, APeersHugeTextShowsCutInItsBox)
{
    QString text;
    // Lines are added until the text reaches 100000 characters, far beyond what the box shows.
    for (int i = 1; text.size() < 100000; ++i)
        text += QStringLiteral("Zeile %1 eines langen Textes aus einem anderen Programm\n").arg(i);
    QProcess peer;
    peer.start(session->binary(QStringLiteral("vandrel-dde")),
               {QStringLiteral("ZEMT"), QStringLiteral("MESSAGES"), QStringLiteral("execute"), "INFO|" + text});
    Accessible box;
    // Top-level windows are scanned for a showing one captioned kBox.
    ASSERT_TRUE(waitFor([&] {
        for (const Accessible &window : session->children(session->root())) {
            const AccessibleInfo i = session->info(window);
            if (i.name == kBox && i.showing)
                box = window;
        }
        return bool(box);
    })) << "no box for the peer's text";
    QString shown;
    // The trailing space in "Zeile 1 " skips "Zeile 10" and later lines, so this finds the label
    // that holds the start of the text.
    for (const QString &name : session->namesUnder(box))
        if (name.startsWith(QStringLiteral("Zeile 1 ")))
            shown = name;
    // Together with the next two checks: at most 4000 characters of the text, then one ellipsis
    // (U+2026), and everything before it an unchanged prefix.
    EXPECT_LE(shown.size(), 4001);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.right(80).toStdString();
    EXPECT_TRUE(text.startsWith(shown.chopped(1)));
    session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([&] { return closed(box); }));
    // The peer ends only after the box is confirmed; its standard error is printed if its exit
    // code is not 0.
    ASSERT_TRUE(waitFor([&] { return peer.state() == QProcess::NotRunning; }));
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
}

}  // namespace
