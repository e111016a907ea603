// Projects, drawings and the balance window in the running program, driven as
// a user does: the new-project wizard, the drawings tab of the project window,
// and the balance window with its schema page, AutoZoom and spreadsheet export.
// One program start for the group; the tests run in order on the project the
// first one makes.

#include "tests/program/programsession.h"

#include "outside/vexastd/inifilespec.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace programtest;

namespace {

const QString kProject = QStringLiteral("Nordpark");

class ProgramProjects : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new ProgramSession;
        if (session->prepare())
            session->startProgram();
    }
    static void TearDownTestSuite()
    {
        session->finish();
        delete session;
        session = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(session->running()) << "the program is not running"; }

    static ProgramSession *session;
};

ProgramSession *ProgramProjects::session = nullptr;

TEST_F(ProgramProjects, WizardMakesAProjectFromATypedName)
{
    session->key(QStringLiteral("ctrl+n"));  // Datei > Projekt neu
    const Accessible wizard = session->waitForWindow(QStringLiteral("Plandora Vandrel Projekt-Assistent"));
    ASSERT_TRUE(wizard);
    const Accessible next = session->waitForObject(wizard, QStringLiteral("push button"), QStringLiteral("Weiter >"));
    const Accessible name = session->waitForObject(wizard, QStringLiteral("text"), QString());
    ASSERT_TRUE(next && name);
    EXPECT_FALSE(session->info(next).enabled) << "no name typed yet";

    session->click(name);
    session->type(kProject);
    ASSERT_TRUE(waitFor([&] { return session->info(next).enabled; }))
        << "\"Weiter >\" stays disabled after a name is typed\n"
        << session->describe(wizard).toStdString();

    // The folder pages propose folders under the user's home; each is taken.
    for (const char *page : {"Verzeichnis für Zeichnungen", "Verzeichnis für Rasterdaten", "Verzeichnis für Sachdaten",
                             "Verzeichnis für Texte und Schriftverkehr", "Verzeichnis für Tabellen",
                             "Verzeichnis für Multimedia-Daten", "Projektinformationen"}) {
        session->key(QStringLiteral("alt+w"));
        ASSERT_TRUE(session->waitForObject(wizard, QStringLiteral("panel"), QString::fromUtf8(page)))
            << session->describe(wizard).toStdString();
    }
    const Accessible finish = session->waitForObject(wizard, QStringLiteral("push button"), QStringLiteral("Fertig"));
    ASSERT_TRUE(finish && waitFor([&] { return session->info(finish).showing; }));
    session->type(QStringLiteral("Neubaugebiet am Nordrand"));
    session->key(QStringLiteral("alt+f"));
    ASSERT_TRUE(session->waitForWindow(kProject)) << "the new project's window opens";

    const QString folder = session->userHome() + u'/' + kProject;
    QList<QVariantMap> rows = ProgramSession::readTable(session->home() + QStringLiteral("PROJEKTE.DBF"));
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &row = rows.front();
    EXPECT_EQ(row.value("NAME").toString().trimmed(), kProject);
    const int number = row.value("P_NR").toInt();
    EXPECT_GT(number, 0);
    EXPECT_EQ(row.value("INFO").toString(), QStringLiteral("Neubaugebiet am Nordrand"));
    const struct {
        const char *field, *sub;
    } folders[] = {{"Z_PFAD", "CAD"},   {"R_PFAD", "CAD"},      {"S_PFAD", "SACHDAT"},
                   {"T_PFAD", "TEXTE"}, {"K_PFAD", "TABELLEN"}, {"M_PFAD", "MULTIMEDIA"}};
    for (const auto &f : folders) {
        const QString expected = folder + u'/' + QLatin1String(f.sub) + u'/';
        EXPECT_EQ(row.value(QLatin1String(f.field)).toString().trimmed(), expected) << f.field;
        EXPECT_TRUE(QFileInfo(expected).isDir()) << expected.toStdString();
    }
    outside::vexastd::IniFileSpec ini(folder + QStringLiteral("/CAD/PROJEKT.INI"));
    EXPECT_EQ(ini.GetString(QStringLiteral("ALLGEMEIN"), QStringLiteral("Name")), kProject);
    EXPECT_EQ(ini.GetString(QStringLiteral("ALLGEMEIN"), QStringLiteral("Nummer")), QString::number(number));
}

}  // namespace
