// The editors of the running program, driven as a user does: the balance
// schema editor makes a schema from a typed name, appends an area on a double
// click and deletes the schema it shows; values changed on pages of the
// catalogue window and saved land in the catalogue table; and a flood of
// peers asking for message boxes never gets more than one box at a time.
// One program start for the group.

#include "tests/platform/testtime.h"
#include "tests/program/programsession.h"
#include "tests/program/visibleinput.h"

#include "platform/xbase/table.h"
#include "tests/platform/core/flock_peer.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QScopeGuard>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace programtest;

namespace {

const QString kMainWindow = QStringLiteral("Plandora Vandrel Manager");
const QString kEditor = QStringLiteral("Flächenbilanzen verwalten");
const QString kDeleteQuestion = QStringLiteral("Flächenbilanzschema löschen");
const QString kCatalogue = QStringLiteral("Objektverwaltung [Standard]");
// The catalogue of the profile "Standard", which a new home has current.
const QString kCatalogueTable = QStringLiteral("ZEMTSTD.DBF");
const QString kSchemas = QStringLiteral("FlBil.DBF");
const QString kSchemaRows = QStringLiteral("FlBilDef.DBF");

// A second schema besides the default home's "Bebauungsplan", stored before
// the start under a number the counter hands out only much later.
const QString kSecond = QStringLiteral("Zweitbilanz");
constexpr int kSecondNumber = 99;

bool append(const QString &file, const std::function<void(platform::xbase::Table &)> &fill)
{
    platform::xbase::Table table;
    if (!table.Open(file, false, false, QStringLiteral("DBFCDX")) || !table.Append())
        return false;
    fill(table);
    return table.Commit() && table.Close();
}

bool storeSecondSchema(const QString &home)
{
    using platform::Value;
    struct Row {
        int art, ebene;
        const char *name, *code, *parent;
    };
    const Row rows[] = {{0, 1, "Zweite Summe", "", "ROOT"}, {1, 2, "09010 Grünflächen", "09010", "ZWEITE SUMME"}};
    bool ok = append(home + kSchemas, [](platform::xbase::Table &t) {
        t.FieldPut(QStringLiteral("BIL_NR"), Value(kSecondNumber));
        t.FieldPut(QStringLiteral("NAME"), Value(kSecond));
    });
    for (const Row &r : rows)
        ok = ok && append(home + kSchemaRows, [&r](platform::xbase::Table &t) {
                 t.FieldPut(QStringLiteral("BIL_NR"), Value(kSecondNumber));
                 t.FieldPut(QStringLiteral("EBENE"), Value(r.ebene));
                 t.FieldPut(QStringLiteral("ART"), Value(r.art));
                 t.FieldPut(QStringLiteral("NAME"), Value(QString::fromUtf8(r.name)));
                 t.FieldPut(QStringLiteral("CODE_NR"), Value(QString::fromUtf8(r.code)));
                 t.FieldPut(QStringLiteral("PARENTNAME"), Value(QString::fromUtf8(r.parent)));
             });
    return ok;
}

QList<QVariantMap> rowsWhere(const QList<QVariantMap> &rows, const QString &field, const QVariant &value)
{
    QList<QVariantMap> out;
    for (const QVariantMap &row : rows)
        if (row.value(field).toString() == value.toString())
            out << row;
    return out;
}

class ProgramEditors : public ProgramSuite<ProgramEditors> {
    friend ProgramSuite;  // calls the hooks below

protected:
    static bool arrange()
    {
        if (!storeSecondSchema(session->home())) {
            ADD_FAILURE() << "the second schema was not stored";
            return false;
        }
        return true;
    }
    static void started()
    {
        // As large as a user makes it: an inner window it shows only in part
        // is off the screen for the accessibility tree.
        resizeWindow(*session, kMainWindow, QSize(1280, 1000));
    }

    static QList<QVariantMap> table(const QString &file) { return ProgramSession::readTable(session->home() + file); }

    // Opens a window with the main menu's keys.
    static Accessible openFromMenu(const QStringList &keys, const QString &title)
    {
        session->focusWindow(kMainWindow);
        for (const QString &k : keys)
            session->key(k);
        return session->waitForWindow(title);
    }

    // Whether a window found before is gone (closed or hidden).
    static bool closed(const Accessible &window)
    {
        const AccessibleInfo i = session->info(window);
        return i.role.isEmpty() || !i.showing;
    }

    // Closes a window with one of its buttons when the test leaves it,
    // passed or failed, so that the next test finds the main window alone.
    struct ClosedWith {
        Accessible window;
        QString button;
        ~ClosedWith()
        {
            if (!window || closed(window))
                return;
            session->click(session->find(window, QStringLiteral("push button"), button));
            if (!waitFor([&] { return closed(window); }))
                ADD_FAILURE() << "the window did not close with \"" << button.toStdString() << "\"";
        }
    };

    // Chooses a schema in the editor's combo box with the mouse: its arrow,
    // then the name in the list that drops down.
    static void chooseSchema(const Accessible &editor, const QString &name)
    {
        const Accessible combo = session->find(editor, QStringLiteral("combo box"), QString());
        const QRect box = session->info(combo).extents;
        session->clickAt(QPoint(box.right() - 6, box.center().y()));
        Accessible item;
        ASSERT_TRUE(waitFor([&] { return bool(item = session->find(combo, QStringLiteral("list item"), name)); }))
            << "the schema list shows no \"" << name.toStdString() << "\"\n"
            << session->describe(combo).toStdString();
        session->click(item);
        ASSERT_TRUE(waitFor([&] { return session->info(combo).name == name; }))
            << "the combo box does not show \"" << name.toStdString() << "\"";
    }
};

TEST_F(ProgramEditors, SchemaEditorMakesASchemaFromATypedNameAndAppendsAnAreaOnADoubleClick)
{
    const QString name = QStringLiteral("Stadtmitte");
    const QString sum = QStringLiteral("Summe Mitte");
    const Accessible editor = openFromMenu({QStringLiteral("alt+e"), QStringLiteral("f")}, kEditor);
    ASSERT_TRUE(editor);
    const ClosedWith closing{editor, QStringLiteral("Ok")};
    const Accessible neu = session->waitForObject(editor, QStringLiteral("push button"), QStringLiteral("Neu..."));
    const Accessible typed =
        session->find(session->find(editor, QStringLiteral("combo box"), QString()), QStringLiteral("text"), QString());
    ASSERT_TRUE(neu && typed);
    EXPECT_FALSE(session->info(neu).enabled) << "no new name typed yet";

    session->click(typed);
    session->key(QStringLiteral("ctrl+a"));
    session->type(name);
    ASSERT_TRUE(waitFor([&] { return session->info(neu).enabled; }))
        << "\"Neu...\" stays disabled after a new name is typed\n"
        << session->describe(editor).toStdString();
    session->click(neu);

    // A schema without rows asks for the name of its sum.
    const Accessible prompt = session->waitForWindow(QStringLiteral("Eingabe..."));
    ASSERT_TRUE(prompt);
    session->click(session->find(prompt, QStringLiteral("text"), QString()));
    session->type(sum);
    session->click(session->find(prompt, QStringLiteral("push button"), QStringLiteral("Ok")));

    int number = 0;
    ASSERT_TRUE(waitFor([&] {
        const QList<QVariantMap> made = rowsWhere(table(kSchemas), QStringLiteral("NAME"), name);
        number = made.size() == 1 ? made.front().value(QStringLiteral("BIL_NR")).toInt() : 0;
        return number > 0;
    })) << "no row \"" << name.toStdString() << "\" in " << kSchemas.toStdString();
    EXPECT_NE(number, kSecondNumber);
    ASSERT_TRUE(waitFor([&] {
        const QList<QVariantMap> rows = rowsWhere(table(kSchemaRows), QStringLiteral("BIL_NR"), number);
        return rows.size() == 1 && rows.front().value(QStringLiteral("NAME")) == sum &&
               rows.front().value(QStringLiteral("PARENTNAME")) == QLatin1String("ROOT");
    })) << "the schema's sum is not in " << kSchemaRows.toStdString();

    // A double click in the area list appends the area under the selected group.
    const Accessible top = session->waitForObject(editor, QStringLiteral("tree item"), sum);
    session->click(top);
    ASSERT_TRUE(waitFor([&] { return session->info(top).selected; }));
    const Accessible list = session->find(editor, QStringLiteral("list"), QString());
    const Accessible area = session->waitForObject(list, QStringLiteral("list item"),
                                                   QStringLiteral("01130 Allgemeine Wohngebiete (WA)"));
    ASSERT_TRUE(area);
    doubleClickVisible(*session, area, list);
    EXPECT_TRUE(waitFor([&] {
        const QList<QVariantMap> areas =
            rowsWhere(rowsWhere(table(kSchemaRows), QStringLiteral("BIL_NR"), number), QStringLiteral("ART"), 1);
        return areas.size() == 1 && areas.front().value(QStringLiteral("CODE_NR")) == QLatin1String("01130") &&
               areas.front().value(QStringLiteral("PARENTNAME")) == sum.toUpper();
    })) << "the double click appended no area to " << kSchemaRows.toStdString();
}

TEST_F(ProgramEditors, SchemaEditorDeletesTheSchemaItShows)
{
    const QList<QVariantMap> schemas = table(kSchemas);
    const QList<QVariantMap> rows = table(kSchemaRows);
    ASSERT_EQ(rowsWhere(schemas, QStringLiteral("NAME"), kSecond).size(), 1);
    ASSERT_EQ(rowsWhere(rows, QStringLiteral("BIL_NR"), kSecondNumber).size(), 2);
    const Accessible editor = openFromMenu({QStringLiteral("alt+e"), QStringLiteral("f")}, kEditor);
    ASSERT_TRUE(editor);
    const ClosedWith closing{editor, QStringLiteral("Ok")};
    const Accessible remove = session->waitForObject(editor, QStringLiteral("push button"), QStringLiteral("Löschen"));
    ASSERT_TRUE(remove);

    // The question names the schema chosen, not the one the editor opened with.
    const auto ask = [&](const QString &answer) {
        chooseSchema(editor, kSecond);
        if (HasFatalFailure())
            return;
        session->click(remove);
        const Accessible question = session->waitForWindow(kDeleteQuestion);
        ASSERT_TRUE(question);
        const QString asked = session->namesUnder(question).join(u'\n');
        EXPECT_TRUE(asked.contains(kSecond)) << asked.toStdString();
        EXPECT_FALSE(asked.contains(QLatin1String("Bebauungsplan"))) << asked.toStdString();
        session->click(session->find(question, QStringLiteral("push button"), answer));
        ASSERT_TRUE(waitFor([&] { return closed(question); }));
    };
    ask(QStringLiteral("Nein"));
    if (HasFatalFailure())
        return;
    // Read once the editor has taken the next input: a deletion would have
    // run before.
    chooseSchema(editor, kSecond);
    EXPECT_EQ(table(kSchemas), schemas) << "\"Nein\" deleted a schema";
    EXPECT_EQ(table(kSchemaRows), rows) << "\"Nein\" deleted schema rows";

    ask(QStringLiteral("Ja"));
    if (HasFatalFailure())
        return;
    QList<QVariantMap> keptSchemas = schemas;
    keptSchemas.removeIf([](const QVariantMap &s) { return s.value(QStringLiteral("NAME")) == kSecond; });
    QList<QVariantMap> keptRows = rows;
    keptRows.removeIf([](const QVariantMap &r) { return r.value(QStringLiteral("BIL_NR")).toInt() == kSecondNumber; });
    EXPECT_TRUE(waitFor([&] { return table(kSchemas) == keptSchemas && table(kSchemaRows) == keptRows; }))
        << "\"Ja\" did not delete exactly the rows of " << kSecond.toStdString();
}

// The editor, while another program holds its schema rows exclusively:
// a box says why and no editor shows the schema without its groups; once the
// other program has let go, the same menu item opens it with them.
TEST_F(ProgramEditors, SchemaEditorWhoseTableAnotherProgramHoldsSaysWhyAndOpensOnceItIsFree)
{
    const QString held = session->home() + kSchemaRows;
    {
        test_support::FlockPeer peer({held}, true);
        ASSERT_TRUE(peer.holding());
        session->focusWindow(kMainWindow);
        session->key(QStringLiteral("alt+e"));
        session->key(QStringLiteral("f"));
        const Accessible box = session->waitForWindow(QStringLiteral("SYSTEMFEHLER"));
        ASSERT_TRUE(box) << "no box";
        const QString said = session->namesUnder(box).join(u'|');
        EXPECT_TRUE(said.contains(QStringLiteral("Ich konnte die Datei FlBilDef.DBF nicht öffnen!\r\nDie Datei ") +
                                  held + QStringLiteral(" wird von einem anderen Benutzer exklusiv verwendet.")))
            << said.toStdString();
        session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
        ASSERT_TRUE(waitFor([&] { return closed(box); })) << "the box stays";
        EXPECT_FALSE(session->findWindow(kEditor)) << "an editor opened without its schema rows";
    }
    const Accessible editor = openFromMenu({QStringLiteral("alt+e"), QStringLiteral("f")}, kEditor);
    ASSERT_TRUE(editor);
    const ClosedWith closing{editor, QStringLiteral("Ok")};
    EXPECT_TRUE(session->waitForObject(editor, QStringLiteral("tree item"), QStringLiteral("Bauflächen")))
        << session->describe(editor).toStdString();
}

TEST_F(ProgramEditors, CataloguePagesSaveTheirValues)
{
    const QString code = QStringLiteral("01130");
    const auto stored = [&](const char *field) {
        const QList<QVariantMap> rows = rowsWhere(table(kCatalogueTable), QStringLiteral("CODE_NR"), code);
        return rows.size() == 1 ? rows.front().value(QLatin1String(field)).toString() : QStringLiteral("(no row)");
    };
    session->focusWindow(kMainWindow);
    session->key(QStringLiteral("alt+o"));
    session->key(QStringLiteral("a"));
    // The inner windows open where they overlap least, which can be partly
    // outside the main window.
    const Accessible catalogue = dragIntoView(*session, kMainWindow, kCatalogue);
    ASSERT_TRUE(catalogue);
    const ClosedWith closing{catalogue, QStringLiteral("Beenden")};

    // The entry is reached through its group, which "*" opens.
    const Accessible tree = session->waitForObject(catalogue, QStringLiteral("tree"), QString());
    const Accessible group =
        session->waitForObject(tree, QStringLiteral("tree item"), QStringLiteral("01000 Art der baulichen Nutzung"));
    ASSERT_TRUE(group);
    clickVisible(*session, group, tree);
    session->key(QStringLiteral("asterisk"));
    const Accessible entry =
        session->waitForObject(tree, QStringLiteral("tree item"), code + QStringLiteral(" Allgemeine Wohngebiete (WA)"));
    ASSERT_TRUE(entry);
    clickVisible(*session, entry, tree);
    ASSERT_TRUE(waitFor([&] { return session->info(entry).selected; }));
    const Accessible save = session->waitForObject(catalogue, QStringLiteral("push button"), QStringLiteral("Übernehmen"));
    ASSERT_TRUE(save);

    // One page of the catalogue library, one of the representation library.
    const struct {
        const char *tab;
        const char *group;  // the control's group box; "" for none
        const char *role;
        const char *control;
        const char *field;
        const char *value;
    } cases[] = {
        {"Topologie", "", "check box", "Symbol zusätzlich einfügen", "MITSYMB", "1"},
        {"flächenhaft", "Farbfassung", "radio button", "Schraffur", "MODE", "UM_HA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_NE(stored(c.field), QLatin1String(c.value));
        const Accessible tab = session->waitForObject(catalogue, QStringLiteral("page tab"), QString::fromUtf8(c.tab));
        ASSERT_TRUE(tab);
        session->click(tab);
        // Waits for the page; controls named alike on it are told apart by
        // the box they lie in.
        Accessible control = session->waitForObject(catalogue, QString::fromUtf8(c.role), QString::fromUtf8(c.control));
        if (*c.group) {
            const QRect box =
                session->info(session->waitForObject(catalogue, QStringLiteral("panel"), QString::fromUtf8(c.group)))
                    .extents;
            control = {};
            for (const Accessible &a : session->findAll(catalogue, QString::fromUtf8(c.role), QString::fromUtf8(c.control)))
                if (box.contains(session->info(a).extents.center()))
                    control = a;
        }
        ASSERT_TRUE(control) << "no " << c.control << " in " << c.group;
        session->click(control);
        ASSERT_TRUE(waitFor([&] { return session->info(save).enabled; }))
            << "\"Übernehmen\" stays disabled after the change\n"
            << session->describe(catalogue).toStdString();
        session->click(save);
        EXPECT_TRUE(waitFor([&] { return stored(c.field) == QLatin1String(c.value); }))
            << c.field << " is " << stored(c.field).toStdString();
    }
}

// The add-on writes a setting the program cannot store (its Plandora.INI
// cannot be replaced: a folder stands in its place): the user reads the
// error box, and once it is confirmed the add-on hears that nothing was done.
TEST_F(ProgramEditors, APlandoraIniSettingThatCannotBeStoredIsRefusedAfterTheBox)
{
    const QString ini = session->home() + QStringLiteral("Plandora.INI");
    const QString kept = ini + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(ini, kept));
    const auto restore = qScopeGuard([&] {
        QDir().rmdir(ini);
        QFile::rename(kept, ini);
    });
    ASSERT_TRUE(QDir().mkdir(ini));
    QProcess addOn;
    addOn.start(session->binary(QStringLiteral("vandrel-dde")),
                {"--timeout", testtime::secondsText(60), "ZEMT", "PLANDORA_INI", "execute", "ACAD|Profil|Linien"});
    const Accessible box = session->waitForWindow(QStringLiteral("Plandora Vandrel Fehler"));
    ASSERT_TRUE(box) << "no box";
    const QStringList names = session->namesUnder(box);
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString &n) {
        return n.startsWith(QStringLiteral("Der Eintrag Profil im Abschnitt ACAD kann nicht in ") + ini +
                            QStringLiteral(" geschrieben werden!"));
    })) << names.join(u'|').toStdString();
    session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([&] { return addOn.state() == QProcess::NotRunning || addOn.waitForFinished(100); }))
        << "the add-on did not finish";
    EXPECT_EQ(addOn.exitCode(), 5) << "the setting is refused";
}

TEST_F(ProgramEditors, PeersFloodingMessageBoxesGetOneBoxAtATime)
{
    const QString caption = QStringLiteral("Plandora Vandrel Info");
    constexpr int kPeers = 8;
    const auto openBoxes = [&] {
        QList<Accessible> boxes;
        for (const Accessible &window : session->children(session->root())) {
            const AccessibleInfo i = session->info(window);
            if (i.name == caption && i.showing)
                boxes << window;
        }
        return boxes;
    };
    const auto inform = [&](const QString &text) {
        auto peer = std::make_unique<QProcess>();
        peer->start(session->binary(QStringLiteral("vandrel-dde")),
                    {QStringLiteral("ZEMT"), QStringLiteral("MESSAGES"), QStringLiteral("execute"),
                     QStringLiteral("INFO|") + text});
        return peer;
    };
    const auto closeBox = [&](const Accessible &box) {
        session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
        return waitFor([&] { return closed(box); });
    };

    std::vector<std::unique_ptr<QProcess>> peers;
    for (int i = 1; i <= kPeers; ++i)
        peers.push_back(inform(QStringLiteral("Meldung %1").arg(i)));
    const auto finished = [&] {
        return int(std::count_if(peers.begin(), peers.end(),
                                 [](const auto &p) { return p->state() == QProcess::NotRunning; }));
    };
    // Every call has arrived once each peer is answered or waits behind a box.
    qsizetype mostOpen = 0;
    ASSERT_TRUE(waitFor([&] {
        const qsizetype open = openBoxes().size();
        mostOpen = std::max(mostOpen, open);
        return finished() + open >= kPeers;
    })) << finished() << " peers answered";
    // Boxes are closed as they come until every peer has its answer.
    int shown = 0;
    ASSERT_TRUE(waitFor([&] {
        const QList<Accessible> open = openBoxes();
        mostOpen = std::max(mostOpen, open.size());
        if (!open.isEmpty() && closeBox(open.back()))
            ++shown;
        return finished() == kPeers && openBoxes().isEmpty();
    })) << finished() << " peers answered";
    EXPECT_EQ(mostOpen, 1) << "message boxes of peers were open at once";

    // The peer whose box was shown is answered when it closes; the others
    // are told to try again later.
    int done = 0;
    for (const auto &peer : peers) {
        const QString errors = QString::fromUtf8(peer->readAllStandardError());
        EXPECT_EQ(peer->exitStatus(), QProcess::NormalExit);
        if (peer->exitCode() == 0)
            ++done;
        else
            EXPECT_TRUE(errors.contains(QLatin1String("busy"))) << peer->exitCode() << ": " << errors.toStdString();
    }
    EXPECT_EQ(done, shown);

    // With the boxes closed the program serves peers and shows boxes again.
    const Outcome folder =
        session->run(QStringLiteral("vandrel-dde"),
                     {QStringLiteral("ZEMT"), QStringLiteral("SYSTEM"), QStringLiteral("request"), QStringLiteral("ZOD-PFAD")});
    EXPECT_EQ(folder.exitCode, 0) << folder.out.toStdString();
    EXPECT_EQ(folder.out, session->home());
    const std::unique_ptr<QProcess> later = inform(QStringLiteral("Später"));
    QList<Accessible> boxes;
    ASSERT_TRUE(waitFor([&] { return !(boxes = openBoxes()).isEmpty(); })) << "no box for a later peer";
    EXPECT_EQ(session->namesUnder(boxes.front()).count(QStringLiteral("Später")), 1);
    ASSERT_TRUE(closeBox(boxes.front()));
    ASSERT_TRUE(waitFor([&] { return later->state() == QProcess::NotRunning; }));
    EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
}

}  // namespace

// A new catalogue entry whose name is typed over and not applied
// ("Übernehmen" lit): "Datei > Beenden" asks the catalogue window's save
// question first. "Abbrechen" keeps the program running with the window and
// its change, "Ja" writes the name and the program ends; after a new start,
// "Nein" drops the name typed for another new entry and the program ends.
TEST_F(ProgramEditors, TheEndAsksTheCatalogueWindowsSaveQuestion)
{
    const auto stored = [&](const QString &key) {
        const QList<QVariantMap> rows = rowsWhere(table(kCatalogueTable), QStringLiteral("CODE_NR"), key);
        return rows.size() == 1 ? rows.front().value(QStringLiteral("TYPUS")).toString().trimmed()
                                : QStringLiteral("(%1 rows)").arg(rows.size());
    };
    // "Neu..." with the key, the name typed over; the window once "Übernehmen" is lit.
    const auto newEntry = [&](const QString &key) -> Accessible {
        session->focusWindow(kMainWindow);
        session->key(QStringLiteral("alt+o"));
        session->key(QStringLiteral("a"));
        const Accessible catalogue = dragIntoView(*session, kMainWindow, kCatalogue);
        if (!catalogue)
            return {};
        session->click(session->waitForObject(catalogue, QStringLiteral("push button"), QStringLiteral("Neu...")));
        const Accessible input = session->waitForWindow(QStringLiteral("Eingabe..."));
        if (!input)
            return {};
        session->click(session->waitForObject(input, QStringLiteral("text"), QString()));
        session->type(key);
        session->click(session->find(input, QStringLiteral("push button"), QStringLiteral("Ok")));
        const Accessible name = session->findAll(catalogue, QStringLiteral("text")).value(1);
        if (!waitFor([&] { return !session->info(input).visible && stored(key) == QString(); }) || !name) {
            ADD_FAILURE() << "no entry " << key.toStdString() << ": " << stored(key).toStdString();
            return {};
        }
        session->click(name);
        session->type(QStringLiteral("Neu"));
        const Accessible save = session->find(catalogue, QStringLiteral("push button"), QStringLiteral("Übernehmen"));
        if (!waitFor([&] { return session->info(save).enabled; })) {
            ADD_FAILURE() << "\"Übernehmen\" stays off:\n" << session->describe(catalogue).toStdString();
            return {};
        }
        return catalogue;
    };
    // "Datei > Beenden": the save question, answered with the button.
    const auto endAnswering = [&](const QString &button) {
        session->focusWindow(kMainWindow);
        session->key(QStringLiteral("alt+d"));
        session->key(QStringLiteral("b"));
        const Accessible box = session->waitForWindow(QStringLiteral("Objektverwaltung"));
        ASSERT_TRUE(box) << "the end asked nothing";
        EXPECT_TRUE(session->namesUnder(box).contains(QStringLiteral("Soll ich die geänderten Daten speichern?")))
            << session->namesUnder(box).join(u'|').toStdString();
        session->click(session->find(box, QStringLiteral("push button"), button));
        ASSERT_TRUE(waitFor([&] { return closed(box); }));
    };

    const Accessible catalogue = newEntry(QStringLiteral("99001"));
    ASSERT_TRUE(catalogue);
    endAnswering(QStringLiteral("Abbrechen"));
    EXPECT_TRUE(session->running());
    EXPECT_TRUE(session->info(catalogue).visible);
    EXPECT_TRUE(session->info(session->find(catalogue, QStringLiteral("push button"), QStringLiteral("Übernehmen"))).enabled);
    EXPECT_EQ(stored(QStringLiteral("99001")), QString());
    endAnswering(QStringLiteral("Ja"));
    session->waitForEnd();
    EXPECT_EQ(stored(QStringLiteral("99001")), QStringLiteral("Neu"));

    ASSERT_TRUE(session->startProgram());
    ASSERT_TRUE(newEntry(QStringLiteral("99002")));
    endAnswering(QStringLiteral("Nein"));
    session->waitForEnd();
    EXPECT_EQ(stored(QStringLiteral("99002")), QString());
    // For the tests after this one.
    ASSERT_TRUE(session->startProgram());
}
