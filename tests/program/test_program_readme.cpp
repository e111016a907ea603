// The README's DDE and automation examples against the running program, as a
// user types them: every vandrel-dde and vandrel-automation line of the
// README's code blocks is run by the shell, in the README's order, on the
// program's bus. An example must answer at once: one that opens a box in the
// program (the client then waits for the user, and every other peer is told
// "busy") or ends with a failure fails. The project the examples name,
// "Bebauungsplan Süd", is in the register and opened before they run.
// The area the balance example writes counts in the installation's schema.

#include "tests/program/programsession.h"

#include "outside/vexaserv/servers.h"
#include "platform/xbase/table.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/projects/projectregister.h"
#include "vexaclas/core/registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>

using namespace programtest;

namespace {

using platform::Symbol;
using platform::Value;

const QString kProject = QStringLiteral("Bebauungsplan Süd");

// The client lines of the README's fenced code blocks; usage forms (with
// "...") are not examples.
QStringList readmeExamples()
{
    QFile f(QStringLiteral(VANDREL_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    bool inBlock = false;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("```"))) {
            inBlock = !inBlock;
            continue;
        }
        static const QRegularExpression client(QStringLiteral("^vandrel-(dde|automation) "));
        if (inBlock && client.match(line).hasMatch() && !line.contains(QLatin1String("...")))
            out << line.trimmed();
    }
    return out;
}

// kProject in the register, its six folders under folder, and first in the
// user's recent projects (so "Datei > 1" opens it).
bool addProject(const QString &home, const QString &folder)
{
    platform::xbase::setProgramDirectory(home);
    bool ok = vandrel::CHKPROJEKTDB();
    {
        outside::vexaserv::MyServer projects;
        ok = ok && projects.Init(QStringLiteral("PROJEKTE")) && projects.SetIndex(QStringLiteral("PROJEKTE")) &&
             projects.SetIndex(QStringLiteral("PROJ_NR")) && projects.Append();
        if (ok) {
            projects.FieldPut(Symbol("NAME"), kProject);
            projects.FieldPut(Symbol("P_NR"), Value(qint64(1)));
            for (const char *field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"}) {
                const QString path = folder + u'/' + QLatin1String(field) + u'/';
                ok = ok && QDir().mkpath(path);
                projects.FieldPut(Symbol(field), path);
            }
            ok = projects.Commit() && ok;
        }
    }
    platform::xbase::setProgramDirectory({});
    return ok && vexaclas::RegistryWrite(Value(Symbol("CU")),
                                         QString::fromLatin1(vandrel::kRegistryRoot) + QStringLiteral("\\Projekte"),
                                         QStringLiteral("1"), Value(kProject));
}

class ProgramReadme : public ProgramSuite<ProgramReadme> {
    friend ProgramSuite;  // calls the hooks below

protected:
    static bool arrange()
    {
        EXPECT_TRUE(addProject(session->home(), session->userHome() + QStringLiteral("/bplan-sued")));
        return true;
    }
    static void started()
    {
        session->key(QStringLiteral("alt+d"));
        session->key(QStringLiteral("1"));
        EXPECT_TRUE(session->waitForWindow(kProject)) << "Datei > 1 does not open the project";
    }

    // The program's top-level windows on the screen, by title.
    static QSet<QString> shownWindows()
    {
        QSet<QString> out;
        for (const Accessible &top : session->children(session->root())) {
            const AccessibleInfo i = session->info(top);
            if (i.visible && i.showing)
                out << i.name;
        }
        return out;
    }
};

TEST_F(ProgramReadme, EveryClientExampleAnswersAtOnce)
{
    const QStringList examples = readmeExamples();
    // A change of the README's form must not leave this test with nothing to run.
    ASSERT_GE(examples.size(), 6) << "the README's examples were not found";
    QProcessEnvironment env = session->environment();
    env.insert(QStringLiteral("PATH"), session->binary(QString()) + u':' + env.value(QStringLiteral("PATH")));

    for (const QString &example : examples) {
        SCOPED_TRACE(example.toStdString());
        const QSet<QString> before = shownWindows();
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), example});
        QString box;
        const bool ended = waitFor([&] {
            if (client.state() == QProcess::NotRunning)
                return true;
            for (const QString &title : shownWindows() - before)
                box = title;
            return !box.isEmpty();
        });
        if (!box.isEmpty()) {
            const Accessible window = session->findWindow(box);
            ADD_FAILURE() << "the example opens the box \"" << box.toStdString()
                          << "\" in the program, and the client waits for it: "
                          << session->namesUnder(window).join(u'|').toStdString();
            // Confirmed, it lets the client and the next examples go on.
            session->focusWindow(box);
            session->key(QStringLiteral("Return"));
            waitFor([&] { return client.state() == QProcess::NotRunning; });
        } else if (!ended) {
            ADD_FAILURE() << "the example did not answer";
        }
        if (client.state() != QProcess::NotRunning) {
            client.kill();
            client.waitForFinished(10000);
            continue;
        }
        const QString out = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
        const QString errors = QString::fromUtf8(client.readAllStandardError()).trimmed();
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.exitCode(), 0) << errors.toStdString();
        // What an example asks for is there to be seen.
        static const QRegularExpression asks(QStringLiteral(" (request|get) "));
        if (asks.match(example).hasMatch()) {
            EXPECT_FALSE(out.isEmpty()) << "the example answers nothing";
        }
        std::cout << example.toStdString() << "\n  -> " << QString(out).replace(u'\n', QStringLiteral("\n     ")).toStdString()
                  << '\n';
    }
    EXPECT_TRUE(session->running());
}

// The README's example that writes a drawing's area table writes an area
// that the installation's balance schema counts: the drawing's balance
// window shows it in the schema's sum.
TEST_F(ProgramReadme, TheAreaExampleIsCountedByTheInstallationsBalanceSchema)
{
    QString example;
    for (const QString &line : readmeExamples())
        if (line.contains(QLatin1String(" CREATEDB ")))
            example = line;
    static const QRegularExpression form(QStringLiteral(R"( CREATEDB (\S+) .* num:([0-9.]+))"));
    const QRegularExpressionMatch parts = form.match(example);
    ASSERT_TRUE(parts.hasMatch()) << "the README has no example that writes an area: " << example.toStdString();
    QProcessEnvironment env = session->environment();
    env.insert(QStringLiteral("PATH"), session->binary(QString()) + u':' + env.value(QStringLiteral("PATH")));
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), example});
    ASSERT_TRUE(waitFor([&] { return client.state() == QProcess::NotRunning; })) << "the example did not answer";
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();

    const Outcome shown = session->run(QStringLiteral("vandrel-automation"),
                                       {"--active", "Vandrel2000.Application", "get", "APPLICATIONWINDOW", ":", "get",
                                        "ACTIVEDOCUMENT", ":", "call", "SHOWFLBIL", parts.captured(1)});
    ASSERT_EQ(shown.exitCode, 0) << shown.out.toStdString();
    const Accessible window = session->waitForWindow(QStringLiteral("Bilanz"));
    ASSERT_TRUE(window) << "SHOWFLBIL opens no balance window";
    const Accessible tree = session->waitForObject(window, QStringLiteral("tree"), QString());
    ASSERT_TRUE(tree);
    const QString sum = QStringLiteral("PLANGEBIET GESAMT    (%1 m²)").arg(parts.captured(2).toDouble(), 0, 'f', 2);
    EXPECT_TRUE(waitFor([&] { return session->namesUnder(tree).contains(sum); }))
        << "the schema's sum is not " << sum.toStdString() << ": " << session->namesUnder(tree).join(u'|').toStdString();
    session->click(session->waitForObject(window, QStringLiteral("push button"), QStringLiteral("Abbrechen")));
    EXPECT_TRUE(waitFor([&] { return !session->info(window).visible; }));
}

}  // namespace
