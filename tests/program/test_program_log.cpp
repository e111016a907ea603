// The program log as the README describes it: with "Logging=1" in the home's
// Plandora.INI the program is started, linked to the stand-in CAD host, and
// does what a user and the CAD add-on do (a project window opened and closed,
// the about window, law texts asked for that are missing and a name refused as
// one, a FLAECHEN write refused, automation calls of the application object
// and of a project window); then it is closed and its log,
// <computer name>.LOG in the home, is read back line by line.

#include "tests/platform/testtime.h"
#include "tests/program/programsession.h"
#include "tests/program/projectsetup.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/cp1252.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <gtest/gtest.h>

using namespace programtest;

namespace {

const QString kMainWindow = QStringLiteral("Plandora Vandrel Manager");
const QString kProject = QStringLiteral("Uferpark");
const QString kApp = QStringLiteral("Vandrel2000.Application");

class ProgramLog : public ProgramSuite<ProgramLog> {
    friend ProgramSuite;  // calls the hooks below

protected:
    static bool arrange()
    {
        EXPECT_TRUE(addProject(session->home(), kProject, 7, session->userHome() + u'/' + kProject));
        return true;
    }

    // A client run while the box it brings up is confirmed with OK; its
    // exit status.
    static int runConfirming(const QString &tool, QStringList arguments, const QString &box)
    {
        QProcess client;
        client.setProcessEnvironment(session->environment());
        arguments.prepend(testtime::secondsText(60));
        arguments.prepend(QStringLiteral("--timeout"));
        client.start(session->binary(tool), arguments);
        confirm(box);
        if (!waitFor([&] { return client.state() == QProcess::NotRunning; })) {
            ADD_FAILURE() << tool.toStdString() << " did not finish";
            client.kill();
            client.waitForFinished(10000);
        }
        return client.exitCode();
    }

    static void confirm(const QString &box)
    {
        const Accessible window = session->waitForWindow(box);
        ASSERT_TRUE(window) << "no box " << box.toStdString();
        session->click(session->waitForObject(window, QStringLiteral("push button"), QStringLiteral("OK")));
        EXPECT_TRUE(waitFor([&] { return !session->info(window).visible; })) << box.toStdString() << " stayed";
    }

    // The computer name as the README gives it: the host name up to its first
    // dot, at most 15 characters, in capitals.
    static QString computerName() { return QSysInfo::machineHostName().section(u'.', 0, 0).left(15).toUpper(); }
};

TEST_F(ProgramLog, HoldsWhatTheReadmeLists)
{
    // The profile the program activates: the home's [ACAD] "Profil".
    const QString profile =
        outside::vexastd::IniFileSpec(session->home() + QStringLiteral("Plandora.INI"))
            .GetString(QStringLiteral("ACAD"), QStringLiteral("Profil"));
    ASSERT_FALSE(profile.isEmpty());
    QString sys = session->home();
    sys.replace(sys.size() - 4, 3, QStringLiteral("SYS"));  // ".../ZOD/" -> ".../SYS/"

    // A law text that is not installed, from the menu: Gesetzestexte > BauGB.
    session->focusWindow(kMainWindow);
    session->key(QStringLiteral("alt+g"));
    session->key(QStringLiteral("b"));
    confirm(QStringLiteral("BauGB"));
    // The same law text asked for by the add-on over DDE: refused without a box.
    EXPECT_EQ(session->run(QStringLiteral("vandrel-dde"), {"ZEMT", "GESETZE", "execute", "BAUGB"}).exitCode, 5);
    // The about window, Hilfe > Über Plandora Vandrel.
    session->focusWindow(kMainWindow);
    session->key(QStringLiteral("alt+h"));
    session->key(QStringLiteral("p"));
    const Accessible about = session->waitForWindow(QStringLiteral("Über Plandora Vandrel"));
    ASSERT_TRUE(about);
    session->click(session->waitForObject(about, QStringLiteral("push button"), QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([&] { return !session->info(about).visible; }));

    // Automation calls of the application object: one answered, a name that
    // is no law text and a law text that is missing (each refused after its box).
    const Outcome info =
        session->run(QStringLiteral("vandrel-automation"), {"--active", kApp, "call", "GETSYSTEMINFO", "zod-pfad"});
    EXPECT_EQ(info.exitCode, 0) << info.out.toStdString();
    for (const char *law : {"../ZOD/Geheim", "BauNVO"}) {
        EXPECT_EQ(runConfirming(QStringLiteral("vandrel-automation"), {"--active", kApp, "call", "SHOWGESETZ", law},
                                QStringLiteral("Plandora Vandrel")),
                  3)
            << law;
    }

    // A project window, a call on its object, and a balance row written over
    // its DDE service with no balance table open.
    const Accessible project = openFromExplorer(*session, kProject);
    ASSERT_TRUE(project);
    const Outcome counted = session->run(
        QStringLiteral("vandrel-automation"),
        {"--active", kApp, "get", "APPLICATIONWINDOW", ":", "get", "OPENPROJECTS", ":", "call", "Item", kProject, ":",
         "call", "NUMDB"});
    EXPECT_EQ(counted.exitCode, 0) << counted.out.toStdString();
    EXPECT_EQ(runConfirming(QStringLiteral("vandrel-dde"),
                            {kProject.toUpper(), "FLAECHEN", "execute", "WRITE|01100|Wohnen|12.5|A1"},
                            QStringLiteral("Write")),
              5);
    session->focusWindow(kMainWindow);
    session->key(QStringLiteral("ctrl+F4"));  // Datei > Projekt schließen
    ASSERT_TRUE(waitFor([&] { return !session->info(project).visible; }));

    session->finish();
    QFile file(session->home() + computerName() + QStringLiteral(".LOG"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // Each line: date, time, the computer name, a tab and the message.
    QStringList messages;
    const QRegularExpression stamped(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d ") +
                                     QRegularExpression::escape(computerName()) + QStringLiteral("\t(.*)$"));
    for (const QString &line : platform::fromCp1252(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = stamped.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        messages << m.captured(1);
    }

    // In this order, with other lines between them.
    const auto exact = [](const QString &text) {
        return QRegularExpression(u'^' + QRegularExpression::escape(text) + u'$');
    };
    const auto prefix = [](const QString &text) { return QRegularExpression(u'^' + QRegularExpression::escape(text)); };
    // The project's name in capitals (as the explorer hands it on) or as the register holds it.
    const auto ofProject = [](const QString &before, const QString &after) {
        return QRegularExpression(u'^' + QRegularExpression::escape(before + kProject + after) + u'$',
                                  QRegularExpression::CaseInsensitiveOption);
    };
    const QRegularExpression expected[] = {
        // The start of and link to the CAD host: its release and profile.
        prefix(QStringLiteral("Starte AutoCAD... -Arbeitsverzeichnis: ") + session->home()),
        prefix(QStringLiteral("Aktuelles AutoCAD-Profil (vor AutoCAD-Start): ") + profile),
        prefix(QStringLiteral("Starte AutoCAD.Application")),
        prefix(QStringLiteral("AutoCAD-Version: 15")),
        exact(QStringLiteral("ChkAcadProfile(") + profile + QStringLiteral(") Ok ")),
        // The program's start with its working folder.
        exact(QStringLiteral("Start...")),
        prefix(QStringLiteral("Arbeitsverzeichnis: ") + session->home()),
        // The law texts asked for.
        exact(sys + QStringLiteral("BauGB.HLP nicht gefunden!")),
        prefix(QStringLiteral("ShellExecute(0, \"OPEN\", \"BAUGB.HLP\"")),
        exact(sys + QStringLiteral("BAUGB.HLP nicht gefunden!")),
        exact(QStringLiteral("Show wdtaInfo")),
        exact(QStringLiteral("ActiveX-Anfrage: GetSystemInfo ZOD-PFAD")),
        exact(QStringLiteral("ActiveX-Anfrage: ShowGesetz ../ZOD/GEHEIM")),
        exact(QStringLiteral("Gesetzestext abgelehnt: ../ZOD/GEHEIM")),
        exact(QStringLiteral("ActiveX-Anfrage: ShowGesetz BAUNVO")),
        exact(sys + QStringLiteral("BAUNVO.HLP nicht gefunden!")),
        // The project window, its object's call and its DDE service's refusal.
        ofProject(QStringLiteral("Öffnen von "), {}),
        ofProject({}, QStringLiteral(" erfolgreich geöffnet")),
        exact(QStringLiteral("ActiveX-Anfrage: NumDB()")),
        ofProject(QStringLiteral("DDE-Server "), QStringLiteral(", FLAECHEN WRITE: Datenbank nicht geöffnet!")),
        ofProject({}, QStringLiteral(" geschlossen!")),
    };
    auto from = messages.cbegin();
    for (const QRegularExpression &line : expected) {
        const auto found =
            std::find_if(from, messages.cend(), [&](const QString &m) { return line.match(m).hasMatch(); });
        EXPECT_NE(found, messages.cend()) << "no line " << line.pattern().toStdString() << " after line "
                                          << (from - messages.cbegin()) << " of\n"
                                          << messages.join(u'\n').toStdString();
        if (found != messages.cend())
            from = found + 1;
    }
    // The end is the last line.
    EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("Ende..."));
}

}  // namespace
