// A table's files in the running program while its own windows or another
// program hold them: the standard catalogue made anew while the catalogue
// window has the old one open; the register's index rebuilt at the start
// while another program has the register open; and the catalogue's structure
// upgrade left undone, with a box, while another program has the catalogue
// open, and done at the next start without it; and the profile table cut
// short under the profile manager, whose "Kopieren..." says so.

#include "tests/platform/testtime.h"
#include "tests/program/programsession.h"
#include "tests/program/projectsetup.h"
#include "tests/program/visibleinput.h"
#include "tests/vandrel/install/cataloguehome.h"

#include "platform/xbase/table.h"
#include "tests/platform/core/flock_peer.h"
#include "vandrel/projects/projectregister.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

using namespace programtest;
using platform::Value;

namespace {

const QString kMainWindow = QStringLiteral("Plandora Vandrel Manager");
const QString kCatalogue = QStringLiteral("Objektverwaltung [Standard]");
const QString kProfiles = QStringLiteral("Objektprofile");
// In the register before the start, appended by another program that left
// the register's index files as they were.
const QString kAppended = QStringLiteral("Ostwiese");

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The main window's title; it names a maximised inner window too.
QString mainWindowTitle(const ProgramSession &session)
{
    for (const Accessible &top : session.children(session.root()))
        if (const QString name = session.info(top).name; name.startsWith(kMainWindow))
            return name;
    return kMainWindow;
}

// The program's top-level windows on the screen but the main window: its boxes.
QList<Accessible> boxWindows(const ProgramSession &session)
{
    QList<Accessible> out;
    for (const Accessible &top : session.children(session.root()))
        if (const AccessibleInfo i = session.info(top); i.visible && !i.name.startsWith(kMainWindow))
            out << top;
    return out;
}

// What the boxes say: title and texts.
QStringList boxes(const ProgramSession &session)
{
    QStringList out;
    for (const Accessible &box : boxWindows(session))
        out << session.info(box).name + QStringLiteral(": ") + session.namesUnder(box).join(u'|');
    return out;
}

// Confirms every box that stands.
void confirmBoxes(ProgramSession &session)
{
    for (const Accessible &box : boxWindows(session))
        if (const Accessible ok = session.find(box, QStringLiteral("push button"), QStringLiteral("OK")))
            session.click(ok);
}

// The files of the folder that the process has open but that are no longer
// there (erased or replaced since), by name.
QStringList heldGone(qint64 process, const QString &folder)
{
    QStringList out;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(process);
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + u'/' + fd);
        if (target.startsWith(folder) && target.endsWith(QLatin1String(" (deleted)")))
            out << target.mid(folder.size());
    }
    return out;
}

// The add-on asks for a designation of the current catalogue and for its
// CODE_NR; what the program answers, or the box it shows instead (confirmed).
QString askForDesignation(ProgramSession &session, const QString &code)
{
    QProcess addOn;
    addOn.setProcessEnvironment(session.environment());
    addOn.start(session.binary(QStringLiteral("vandrel-dde")),
                {"--timeout", testtime::secondsText(60), "ZEMT", "FESTSETZUNG", "execute", code, "request", "CODE_NR"});
    Accessible box;
    waitFor([&] {
        return addOn.state() == QProcess::NotRunning || bool(box = session.findWindow(QStringLiteral("Suche...")));
    });
    if (box) {
        const QString said = session.namesUnder(box).join(u'|');
        session.click(session.find(box, QStringLiteral("push button"), QStringLiteral("OK")));
        addOn.waitForFinished(testtime::ms(60000));
        return QStringLiteral("box: ") + said;
    }
    return addOn.exitCode() == 0 ? QString::fromUtf8(addOn.readAllStandardOutput()).trimmed()
                                 : QStringLiteral("failed: ") + QString::fromUtf8(addOn.readAllStandardError());
}

// The field a program update adds to the catalogue's entry "ZEMT" of the
// home's data dictionary, with its default.
const QString kNewField = QStringLiteral("BEMERKUNG");
const QString kNewDefault = QStringLiteral("keine");

bool addDictionaryField(const QString &home)
{
    platform::xbase::Table structure;
    const bool ok = structure.Open(home + QStringLiteral("STRUCTURE.DBF"), true, false, QStringLiteral("DBFCDX")) &&
                    structure.Append() && structure.FieldPut(QStringLiteral("NR"), Value(1)) &&
                    structure.FieldPut(QStringLiteral("NAME"), kNewField) &&
                    structure.FieldPut(QStringLiteral("TYPE"), QStringLiteral("C")) &&
                    structure.FieldPut(QStringLiteral("LENGTH"), Value(20)) &&
                    structure.FieldPut(QStringLiteral("DECS"), Value(0)) &&
                    structure.FieldPut(QStringLiteral("DEFAULT"), kNewDefault);
    return structure.Close() && ok;
}

class ProgramFiles : public ProgramSuite<ProgramFiles> {
    friend ProgramSuite;  // calls the hooks below

protected:
    static bool arrange()
    {
        // The register with its index files as a start makes them, then a
        // project appended behind them, as another program without the
        // index files appends; that program keeps the register open during
        // the start.
        platform::xbase::setProgramDirectory(session->home());
        EXPECT_TRUE(vandrel::CHKPROJEKTDB());
        platform::xbase::setProgramDirectory({});
        staleIndex = contents(session->home() + QStringLiteral("PROJEKTE.NTX"));
        EXPECT_FALSE(staleIndex.isEmpty());
        EXPECT_TRUE(addProject(session->home(), kAppended, 950, session->userHome() + u'/' + kAppended));
        EXPECT_EQ(contents(session->home() + QStringLiteral("PROJEKTE.NTX")), staleIndex);
        // An earlier start was killed between writing the rebuilt index and
        // moving it in.
        QFile leftover(session->home() + kLeftover);
        EXPECT_TRUE(leftover.open(QIODevice::WriteOnly) && leftover.write(staleIndex) == staleIndex.size());
        // It holds the register as such programs do: with flock() alone, or
        // as this table engine does, with the byte that marks a table in use
        // as well.
        const QString projects = session->home() + QStringLiteral("PROJEKTE.DBF");
        registerPeer = std::make_unique<test_support::FlockPeer>(QStringList{projects});
        EXPECT_TRUE(registerPeer->holding());
        registerHolder = std::make_unique<platform::xbase::Table>();
        EXPECT_TRUE(registerHolder->Open(projects, true, false, QStringLiteral("DBFNTX")));
        return true;
    }

    static Accessible openFromMenu(const QStringList &keys, const QString &title)
    {
        session->focusWindow(mainWindowTitle(*session));
        for (const QString &k : keys)
            session->key(k);
        return session->waitForWindow(title);
    }

    static inline QByteArray staleIndex;
    static inline const QString kLeftover = QStringLiteral("PROJEKTE.NTX.~87822cd7");
    static inline std::unique_ptr<test_support::FlockPeer> registerPeer;
    static inline std::unique_ptr<platform::xbase::Table> registerHolder;
};

// The start rebuilds the register's index although another program has the
// register open: that program does not read the index file. The appended
// project is in the new index and opens from the explorer; what a rebuild
// cut short left beside the index is gone.
TEST_F(ProgramFiles, TheRegistersIndexIsRebuiltWhileAnotherProgramHasOnlyTheRegisterOpen)
{
    const auto leave = qScopeGuard([] {
        registerPeer.reset();
        registerHolder.reset();
    });
    const QByteArray index = contents(session->home() + QStringLiteral("PROJEKTE.NTX"));
    EXPECT_NE(index, staleIndex);
    EXPECT_TRUE(index.contains(kAppended.toUpper().toLatin1())) << "the appended project's key is not in the index";
    EXPECT_FALSE(QFile::exists(session->home() + kLeftover));
    const Accessible project = openFromExplorer(*session, kAppended);
    ASSERT_TRUE(project);
    session->focusWindow(mainWindowTitle(*session));
    session->key(QStringLiteral("ctrl+F4"));
    EXPECT_TRUE(waitFor([&] { return !session->info(project).visible; }));
}

// The standard catalogue's table is gone while the catalogue window has it
// open; "Aktuell" on the standard profile makes it anew from the template:
// the window lets go of the old files and works on with the new ones, and
// shows their rows.
TEST_F(ProgramFiles, TheStandardCatalogueIsMadeAnewWhileItsWindowHasItOpen)
{
    const QString table = session->home() + QStringLiteral("ZEMTSTD.DBF");
    Accessible profiles;
    // A step that failed leaves no box in the next test's way: each is
    // confirmed until "Aktuell" is done.
    const auto confirmLeft = qScopeGuard([&] {
        waitFor([&] {
            confirmBoxes(*session);
            const Accessible done =
                profiles ? session->find(profiles, QStringLiteral("push button"), QStringLiteral("Beenden")) : Accessible();
            return boxes(*session).isEmpty() && (!done || session->info(done).enabled);
        });
    });
    // The user renamed an entry and stands on it in the catalogue window,
    // reached through its group, which "*" opens.
    ASSERT_TRUE(cataloguehome::renameEntry(table, QStringLiteral("01130"), QStringLiteral("Vorher WA")));
    const Accessible catalogue = openFromMenu({"alt+o", "a"}, kCatalogue);
    ASSERT_TRUE(catalogue);
    const Accessible tree = session->waitForObject(catalogue, QStringLiteral("tree"), QString());
    const Accessible areas =
        session->waitForObject(catalogue, QStringLiteral("tree item"), QStringLiteral("01000 Art der baulichen Nutzung"));
    ASSERT_TRUE(tree && areas);
    clickVisible(*session, areas, tree);
    session->key(QStringLiteral("asterisk"));
    const Accessible renamed = session->waitForObject(tree, QStringLiteral("tree item"), QStringLiteral("01130 Vorher WA"));
    ASSERT_TRUE(renamed);
    clickVisible(*session, renamed, tree);
    ASSERT_TRUE(waitFor([&] { return session->info(renamed).selected; }));
    ASSERT_EQ(askForDesignation(*session, QStringLiteral("01130")), QStringLiteral("01130"));
    ASSERT_TRUE(QFile::remove(table));
    // The window (and the add-on's server) hold on to it.
    ASSERT_TRUE(heldGone(session->processId(), session->home()).contains(QStringLiteral("ZEMTSTD.DBF (deleted)")));
    ASSERT_TRUE(QFile::exists(session->home() + QStringLiteral("ZEMTSTD.CDX")));

    profiles = openFromMenu({"alt+o", "o"}, kProfiles);
    ASSERT_TRUE(profiles);
    const Accessible standard = session->waitForObject(profiles, QStringLiteral("list item"), QStringLiteral("Standard"));
    ASSERT_TRUE(standard);
    session->click(standard);
    session->click(session->waitForObject(profiles, QStringLiteral("push button"), QStringLiteral("Aktuell")));
    // The profile's table is missing: the user is told so, as ever.
    const Accessible missing = session->waitForWindow(QStringLiteral("Objektprofil"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(session->namesUnder(missing).join(u'|').contains(QStringLiteral("(ZEMTSTD)\r\nist nicht vorhanden!")))
        << session->namesUnder(missing).join(u'|').toStdString();
    session->click(session->find(missing, QStringLiteral("push button"), QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(table) || !boxes(*session).isEmpty(); }));
    // "Beenden" is enabled again once "Aktuell" is done.
    const Accessible done = session->find(profiles, QStringLiteral("push button"), QStringLiteral("Beenden"));
    EXPECT_TRUE(waitFor([&] { return session->info(done).enabled || !boxes(*session).isEmpty(); }));
    EXPECT_EQ(boxes(*session).join(u'\n').toStdString(), "");

    // Whole: every row of the template, and the add-on finds a designation.
    ASSERT_TRUE(QFile::exists(table));
    const qsizetype rows = ProgramSession::readTable(session->home() + QStringLiteral("ZEMT.DBF")).size();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(ProgramSession::readTable(table).size(), rows);
    EXPECT_EQ(askForDesignation(*session, QStringLiteral("01130")), QStringLiteral("01130"));
    // The window works on the new files, not on the old ones: those are held
    // (with their marks) only while another program might still mark them.
    EXPECT_TRUE(waitFor([&] { return heldGone(session->processId(), session->home()).isEmpty(); }))
        << heldGone(session->processId(), session->home()).join(u' ').toStdString();

    // The catalogue window, in front again, shows the new table's rows: its
    // tree as its form, on the entry it stood on.
    session->click(session->find(profiles, QStringLiteral("push button"), QStringLiteral("Beenden")));
    EXPECT_TRUE(waitFor([&] { return !session->info(profiles).visible; }));
    QString name;
    for (const QVariantMap &row : ProgramSession::readTable(session->home() + QStringLiteral("ZEMT.DBF")))
        if (row.value(QStringLiteral("CODE_NR")).toString().trimmed() == QLatin1String("01130"))
            name = row.value(QStringLiteral("TYPUS")).toString().trimmed();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_NE(name, QLatin1String("Vorher WA"));
    EXPECT_TRUE(waitFor([&] { return bool(session->find(tree, QStringLiteral("tree item"), "01130 " + name)); }))
        << session->namesUnder(tree).mid(0, 12).join(u'|').toStdString();
    EXPECT_FALSE(session->find(tree, QStringLiteral("tree item"), QStringLiteral("01130 Vorher WA")));
    const auto formShows = [&](const QString &text) {
        for (const Accessible &field : session->findAll(catalogue, QStringLiteral("text")))
            if (session->text(field).trimmed() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return formShows(name); }));
    const Accessible group =
        session->waitForObject(catalogue, QStringLiteral("tree item"), QStringLiteral("02000 Maß der baulichen Nutzung"));
    ASSERT_TRUE(tree && group);
    clickVisible(*session, group, tree);
    const Accessible code = session->findAll(catalogue, QStringLiteral("text")).value(0);
    EXPECT_TRUE(waitFor([&] { return session->text(code).trimmed() == QLatin1String("02000"); }))
        << "the catalogue window shows \"" << session->text(code).toStdString() << "\"";
    session->click(session->find(catalogue, QStringLiteral("push button"), QStringLiteral("Beenden")));
    EXPECT_TRUE(waitFor([&] { return !session->info(catalogue).visible; }));
}

// Another program cuts ObjProf.DBF to its header while the profile manager
// has it open: "Kopieren..." cannot check the new profile's name and says so
// with the reason, as the other name checks do, and writes nothing.
TEST_F(ProgramFiles, CopyingAProfileIsRefusedWhileTheProfileTableIsCutShort)
{
    QString table;
    for (const QString &name : QDir(session->home()).entryList(QDir::Files))
        if (name.toUpper() == QLatin1String("OBJPROF.DBF"))
            table = session->home() + name;
    ASSERT_FALSE(table.isEmpty());
    const QByteArray sound = contents(table);
    ASSERT_GT(sound.size(), 32);
    Accessible profiles;
    const auto restore = qScopeGuard([&] {
        confirmBoxes(*session);
        if (profiles && session->info(profiles).visible) {
            session->click(session->find(profiles, QStringLiteral("push button"), QStringLiteral("Beenden")));
            waitFor([&] { return !session->info(profiles).visible; });
        }
        QFile f(table);
        if (f.open(QIODevice::WriteOnly))
            f.write(sound);
    });
    profiles = openFromMenu({"alt+o", "o"}, kProfiles);
    ASSERT_TRUE(profiles);
    const Accessible standard = session->waitForObject(profiles, QStringLiteral("list item"), QStringLiteral("Standard"));
    ASSERT_TRUE(standard);
    session->click(standard);
    ASSERT_TRUE(waitFor([&] { return session->info(standard).selected; }));
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(qFromLittleEndian<quint16>(sound.constData() + 8)));
    }
    const QByteArray cut = contents(table);
    session->click(session->waitForObject(profiles, QStringLiteral("push button"), QStringLiteral("Kopieren...")));
    Accessible box, dialog;
    ASSERT_TRUE(waitFor([&] {
        return bool(box = session->findWindow(QStringLiteral("Neues Objektprofil"))) ||
               bool(dialog = session->findWindow(QStringLiteral("Profil erstellen")));
    })) << "\"Kopieren...\" does nothing";
    if (dialog)
        session->key(QStringLiteral("Escape"));
    ASSERT_TRUE(box) << "the name dialog opens over a profile table that cannot be read";
    const QString said = session->namesUnder(box).join(u'|');
    EXPECT_TRUE(said.contains(QStringLiteral("Die Objektprofile (ObjProf.DBF) können nicht gelesen werden; der Name "
                                             "kann nicht geprüft werden. Es wurde nichts gespeichert.")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(table)) << said.toStdString();
    session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([&] { return !session->info(box).visible; }));
    EXPECT_EQ(contents(table), cut);
}

// A program update adds a field to the catalogue's entry of the data
// dictionary (closed, the program is updated); the start that follows brings
// the standard catalogue up to it. While another program has the catalogue
// open it is left as it is and a box says why; the next start without that
// program upgrades it.
TEST_F(ProgramFiles, TheCatalogueIsUpgradedAtTheFirstStartThatNoOtherProgramHasItOpen)
{
    session->closeProgram();
    const QString table = session->home() + QStringLiteral("ZEMTSTD.DBF");
    ASSERT_TRUE(QFile::exists(table)) << "no standard catalogue to upgrade";
    ASSERT_TRUE(addDictionaryField(session->home()));
    const QByteArray bytes = contents(table);
    const QList<QVariantMap> rows = ProgramSession::readTable(table);
    ASSERT_FALSE(rows.isEmpty());
    ASSERT_FALSE(rows.front().contains(kNewField));

    {
        test_support::FlockPeer peer({table});
        ASSERT_TRUE(peer.holding());
        ASSERT_TRUE(session->launchProgram());
        const Accessible box = session->waitForWindow(QStringLiteral("Datenprüfung"));
        ASSERT_TRUE(box);
        const QString said = session->namesUnder(box).join(u'|');
        EXPECT_TRUE(said.contains(QStringLiteral("Ich konnte die Datei ZEMTSTD nicht aktualisieren!\r\nDie Datei ")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("ZEMTSTD.DBF ist in einem anderen Programm oder auf einem anderen "
                                                 "Arbeitsplatz geöffnet.")))
            << said.toStdString();
        session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
        ASSERT_TRUE(session->waitForWindow(kMainWindow)) << boxes(*session).join(u'\n').toStdString();
        EXPECT_EQ(boxes(*session).join(u'\n').toStdString(), "");
        // The program works on with the catalogue as it was.
        EXPECT_EQ(askForDesignation(*session, QStringLiteral("01130")), QStringLiteral("01130"));
        session->closeProgram();
        EXPECT_TRUE(contents(table) == bytes) << "the catalogue was changed";
    }

    ASSERT_TRUE(session->startProgram());
    EXPECT_EQ(boxes(*session).join(u'\n').toStdString(), "");
    EXPECT_EQ(askForDesignation(*session, QStringLiteral("01130")), QStringLiteral("01130"));
    const QList<QVariantMap> upgraded = ProgramSession::readTable(table);
    ASSERT_EQ(upgraded.size(), rows.size());
    // Every row with its values, the new field with its default; the line
    // weights, which an upgrade fills from the colours, aside.
    const auto kept = [&](QVariantMap row) {
        for (const char *weight : {"L_S_LSTARK", "L_G_LSTARK", "L_N_LSTARK"})
            row.remove(QLatin1String(weight));
        return row;
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVariantMap expected = kept(rows[i]);
        expected.insert(kNewField, kNewDefault);
        if (kept(upgraded[i]) != expected) {
            ADD_FAILURE() << "row " << i + 1 << " is not kept: "
                          << QJsonDocument::fromVariant(upgraded[i]).toJson(QJsonDocument::Compact).toStdString();
            break;
        }
    }
}

}  // namespace
