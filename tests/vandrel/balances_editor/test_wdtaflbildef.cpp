// The balance schema editor opened from the main window's menu over a
// default installation with a small catalogue: prompts and boxes answered by
// a script, the stored rows read back with python3-dbf, and a second process
// that creates schemas, holds a row locked or keeps the table open.

#include "tests/platform/gui/guitest.h"
#include "tests/platform/qtprint.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/platform/testtime.h"
#include "tests/vandrel/support/mainwindow/mainwindowtest.h"

#include "outside/vexaserv/autoinc.h"
#include "outside/vexastd/inifilespec.h"
#include "platform/core/clock.h"
#include "platform/core/filenames.h"
#include "platform/gui/treeview.h"
#include "platform/xbase/dbffile.h"
#include "platform/xbase/locks.h"
#include "platform/xbase/table.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbflbil.h"
#include "tolvadb/dbflbil.h"
#include "tolvadb/dbobjprof.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbildef.h"
#include "vandrel/install/defaulthome.h"
#include "vexaclas/wdlgeingabe.h"
#include "vandrel/balances/register.h"

#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

using platform::MessageAnswer;
using platform::MessageKind;
using platform::Symbol;
using platform::Value;
using platform::gui::TreeViewItem;
using vandrel::WDTAFLBILDEF;

namespace {

// One catalogue row: code, type name and FLAECHE; the rows with 1 are the areas the editor lists,
// the row with 2 never appears in the area list.
struct CatalogueRow {
    const char *code, *typus;
    int flaeche;
};

// Areas, one line designation (never listed) and a code that begins another.
const CatalogueRow kCatalogue[] = {
    {"0100", "Gewerbegebiet", 1}, {"0200", "Wohngebiet", 1}, {"0300", "Mischgebiet", 1},
    {"0501", "Waldrand", 1},      {"05010", "Wald", 1},      {"0700", "Straße", 1},
    {"9000", "Baumreihe", 2},
};

// One FlBilDef row as the test writes and reads it: schema number, level (1 for the sum, 2 below
// it), art (0 for the sum and groups, 1 for areas), name, code, parent code and the parent's name
// in upper case. The defaulted == lets whole row lists be compared field by field.
struct DefRow {
    int bilNr, ebene, art;
    std::string name, code, parentCode, parentName;
    bool operator==(const DefRow &) const = default;
};

// "Bestand" (1): the sum, a group with an area and a subgroup with an area,
// areas directly under the sum. "Planung" (2): shares a code and a group name
// with "Bestand". "Zyklisch" (3): a group that names itself as its parent.
const DefRow kRows[] = {
    {1, 1, 0, "Gesamtfläche", "", "", "ROOT"},
    {1, 2, 0, "Bauflächen", "", "0", "GESAMTFLÄCHE"},
    {1, 2, 0, "Wohnbauflächen", "", "GRUP", "BAUFLÄCHEN"},
    {1, 2, 1, "0100 Gewerbegebiet", "0100", "GRUP", "BAUFLÄCHEN"},
    {1, 2, 1, "0200 Wohngebiet", "0200", "GRUP", "WOHNBAUFLÄCHEN"},
    {1, 2, 1, "05010 Wald", "05010", "0", "GESAMTFLÄCHE"},
    {2, 1, 0, "Summe", "", "", "ROOT"},
    {2, 2, 0, "Bauflächen", "", "0", "SUMME"},
    {2, 2, 1, "0100 Gewerbegebiet", "0100", "", "BAUFLÄCHEN"},
    {3, 1, 0, "Oben", "", "", "ROOT"},
    {3, 2, 0, "Kreis", "", "", "OBEN"},
    {3, 2, 0, "Kreis", "", "", "KREIS"},
    {3, 2, 1, "0300 Mischgebiet", "0300", "", "KREIS"},
};

// Prints a row in the initialiser form of kRows, so gtest failure output can be pasted back as
// expected data.
std::ostream &operator<<(std::ostream &os, const DefRow &r)
{
    return os << "{" << r.bilNr << "," << r.ebene << "," << r.art << ",\"" << r.name << "\",\"" << r.code << "\",\""
              << r.parentCode << "\",\"" << r.parentName << "\"}";
}

// Answers the input dialogs as they open, from a script; a dialog with no
// answer left is cancelled. Every prompt is noted.
class Prompts {
public:
    // Every 5 ms the timer looks for an input dialog that is the active modal widget and visible.
    // It records the prompt, runs whileAsked if set, then enters the next answer and presses OK,
    // or presses cancel when no answer is left. Answers are used front first, one per dialog.
    Prompts()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *d = dynamic_cast<vexaclas::wdlgEingabe *>(QApplication::activeModalWidget());
            if (!d || d->isHidden())
                return;
            asked << d->ui.TXTINFO->text();
            // std::exchange empties whileAsked before it runs, so a timer tick during a nested
            // event loop inside it cannot run it a second time.
            if (whileAsked)
                std::exchange(whileAsked, {})();
            if (answers.empty()) {
                d->ui.PBABBRUCH->click();
                return;
            }
            d->ui.SLEEINGABE->setText(answers.front());
            answers.pop_front();
            d->ui.PBOK->click();
        });
        timer_.start(5);
    }
    QStringList asked;
    std::deque<QString> answers;
    // Runs once while the next dialog stands, before it is answered.
    std::function<void()> whileAsked;

private:
    QTimer timer_;
};

// The exact prompt texts, compared whole against prompts.asked.
const QString kSumPrompt = QStringLiteral("Bitte geben Sie die Bezeichnung für die Flächenbilanz-Summe ein");
const QString kGroupPrompt = QStringLiteral("Bitte geben Sie die Bezeichnung für die neue Gruppe ein");

// Builds a default installation in the fixture's home, with the test catalogue and the three
// schemas in place of the installed ones, and registers the balance window classes so the main
// window can open the editor. Every test opens the editor through open() and reads the stored
// tables back through stored().
class FlBilDefTest : public mainwindowtest::StandInTest {
protected:
    // The script's timer needs the application before the fixture is made.
    static void SetUpTestSuite() { platform::gui::ensureApplication(); }
    void SetUp() override
    {
        StandInTest::SetUp();
        QString error;
        // The default home must exist before the table directory points at it and the INI file
        // inside it is opened.
        ASSERT_TRUE(vandrel::createDefaultHome(home, &error)) << error.toStdString();
        platform::xbase::setProgramDirectory(home);
        platform::xbase::setDeletedHiddenDefault(true);
        auto ini = std::make_shared<outside::vexastd::IniFileSpec>(home + "Plandora.INI");
        vexaclas::SetGlobal(Symbol("OINI"), Value(std::static_pointer_cast<platform::Object>(ini)));
        // ChkStdDBF makes the standard tables, among them the catalogue that makeCatalogue then
        // empties and refills.
        tolvadb::dbFestsetz().ChkStdDBF();
        makeCatalogue();
        makeSchemas();
        // The window classes are registered last, when every table they open is already filled.
        vandrel::registerBalances(vandrel::services());
    }
    void TearDown() override
    {
        // TearDown ends a still-open editor and settles before the window class is unregistered,
        // so no window of that class is left.
        if (editor)
            editor->EndWindow();
        settle();
        platform::gui::WindowClasses::Unregister(Symbol("WDTAFLBILDEF"));
        platform::xbase::setProgramDirectory({});
        StandInTest::TearDown();
    }
    // DeferredDelete events are sent explicitly because processEvents does not run them, so
    // windows closed with deleteLater are really deleted before the next step.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void makeCatalogue()
    {
        tolvadb::dbFestsetz cat;
        ASSERT_TRUE(cat.Init(tolvadb::GetCurrentProfile(), false));
        // Zap empties the current profile's catalogue, so the list holds only the seven kCatalogue
        // rows.
        ASSERT_TRUE(cat.Zap());
        for (const CatalogueRow &r : kCatalogue) {
            ASSERT_TRUE(cat.Append());
            cat.FieldPut(Symbol("CODE_NR"), QString::fromUtf8(r.code));
            cat.FieldPut(Symbol("TYPUS"), QString::fromUtf8(r.typus));
            cat.FieldPut(Symbol("FLAECHE"), Value(r.flaeche));
            ASSERT_TRUE(cat.Commit());
        }
        cat.Close();
    }
    // Our schemas in place of the installation's example.
    void makeSchemas()
    {
        // Both tables and their index bags are removed, so Init starts from empty tables and the
        // stored rows are exactly those appended here; the search test calls this again in each
        // round to undo its changed bag.
        for (const char *file : {"FlBil.DBF", "FlBil.CDX", "FlBilDef.DBF", "FlBilDef.CDX"})
            QFile::remove(platform::resolveIn(home, file));
        tolvadb::dbFlBil bil;
        ASSERT_TRUE(bil.Init());
        for (const auto &[nr, name] : {std::pair{1, "Bestand"}, {2, "Planung"}, {3, "Zyklisch"}}) {
            ASSERT_TRUE(bil.Append());
            bil.FieldPut(Symbol("BIL_NR"), Value(nr));
            bil.FieldPut(Symbol("NAME"), QString::fromUtf8(name));
            ASSERT_TRUE(bil.Commit());
        }
        bil.Close();
        tolvadb::dbFlBilDef def;
        ASSERT_TRUE(def.Init());
        for (const DefRow &r : kRows)
            appendRow(def, r);
        def.Close();
        // The counter stands where it would after these schemas.
        outside::vexaserv::dbAutoInc counter;
        ASSERT_TRUE(counter.Init());
        ASSERT_TRUE(counter.Seek(Value(QStringLiteral("BIL_NR"))));
        // The test of a new schema draws the next counter value itself and expects the editor's
        // schema to get the number after it.
        counter.FieldPut(Symbol("COUNTER"), Value(10));
        ASSERT_TRUE(counter.Commit());
    }
    // ASSERT in this void helper returns only from the helper, so a failed append or commit stops
    // this row and the caller goes on with the next.
    static void appendRow(tolvadb::dbFlBilDef &def, const DefRow &r)
    {
        ASSERT_TRUE(def.Append());
        def.FieldPut(Symbol("BIL_NR"), Value(r.bilNr));
        def.FieldPut(Symbol("EBENE"), Value(r.ebene));
        def.FieldPut(Symbol("ART"), Value(r.art));
        def.FieldPut(Symbol("NAME"), QString::fromStdString(r.name));
        def.FieldPut(Symbol("CODE_NR"), QString::fromStdString(r.code));
        def.FieldPut(Symbol("PARENTCODE"), QString::fromStdString(r.parentCode));
        def.FieldPut(Symbol("PARENTNAME"), QString::fromStdString(r.parentName));
        ASSERT_TRUE(def.Commit());
    }

    // Opens the editor's window class in the main window, as the "Extras"
    // menu item does.
    WDTAFLBILDEF *open()
    {
        // Dispatching the command runs what the menu item runs; the widget search then keeps a
        // live editor, skipping any that was ended but not yet deleted.
        EXPECT_TRUE(shell()->DispatchCommand(Symbol("WDTAFLBILDEF")));
        for (QWidget *w : QApplication::allWidgets())
            if (auto *candidate = dynamic_cast<WDTAFLBILDEF *>(w); candidate && !candidate->isDestroyed())
                editor = candidate;
        return editor;
    }
    // setCurrentIndex emits no activated signal, so it is emitted by hand, as a user's choice
    // would.
    void choose(const QString &schema)
    {
        platform::gui::ComboBox *box = editor->ui.CMBSCHEMA;
        box->setCurrentIndex(box->findText(schema));
        emit box->activated(box->currentIndex());
    }
    void select(const QString &itemName) { editor->ui.TRVSCHEMA->SelectItem(Symbol(itemName)); }
    // FindItem gives a 1-based position, 0 when the text is missing, hence the check above zero
    // and the row at - 1; the emitted double click appends the area under the selected item.
    void chooseArea(const QString &text)
    {
        platform::gui::ListBox *list = editor->ui.LSTFLAECHEN;
        const int at = list->FindItem(text);
        ASSERT_GT(at, 0) << text.toStdString();
        list->setCurrentRow(at - 1);
        emit list->itemDoubleClicked(list->currentItem());
    }
    // A double click on an item, which the user sees: its parents are open.
    void doubleClick(const QString &itemName)
    {
        platform::gui::TreeView *tree = editor->ui.TRVSCHEMA;
        tree->expandAll();
        emit tree->mouseButtonDoubleClick(tree->GetItem(Symbol(itemName)), Qt::LeftButton, QPoint());
    }
    QStringList areaList() const
    {
        QStringList out;
        for (int i = 0; i < editor->ui.LSTFLAECHEN->count(); ++i)
            out << editor->ui.LSTFLAECHEN->item(i)->text();
        return out;
    }
    // The tree as lines: indentation by depth, text, image, "*" for bold.
    QStringList tree() const
    {
        QStringList out;
        const std::function<void(TreeViewItem *, int)> walk = [&](TreeViewItem *parent, int depth) {
            platform::gui::TreeView *t = editor->ui.TRVSCHEMA;
            for (TreeViewItem *i = t->GetFirstChildItem(parent); i; i = t->GetNextSiblingItem(i)) {
                out << QString(depth * 2, u' ') + i->TextValue() + u' ' + QString::number(i->ImageIndex()) +
                           (i->Bold() ? QStringLiteral("*") : QString());
                walk(i, depth + 1);
            }
        };
        walk(nullptr, 0);
        return out;
    }

    // The rows of the stored table as another program reads them, in record
    // order; deleted rows are only counted (deletedSeen).
    QStringList stored(const char *file) const
    {
        const QString link = tmp.path() + "/read.dbf";
        QFile::remove(link);
        EXPECT_TRUE(QFile::link(platform::resolveIn(home, file), link));
        const bool def = QString::fromLatin1(file).startsWith("FlBilDef");
        QProcess python;
        python.start("/usr/bin/python3",
                     {"-c",
                      "import sys, dbf\n"
                      "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                      "t.open(dbf.READ_ONLY)\n"
                      "for r in t:\n"
                      "    if dbf.is_deleted(r):\n"
                      "        print('DELETED')\n"
                      "    elif sys.argv[2] == 'def':\n"
                      "        print('\\t'.join([str(int(r.bil_nr or 0)), str(int(r.ebene or 0)), str(int(r.art or 0)),\n"
                      "                         r.name.rstrip(), r.code_nr.rstrip(), r.parentcode.rstrip(),\n"
                      "                         r.parentname.rstrip()]))\n"
                      "    else:\n"
                      "        print('\\t'.join([str(int(r.bil_nr or 0)), r.name.rstrip()]))\n",
                      link, def ? "def" : "bil"});
        // The wait is scaled by testtime; a nonzero exit reports python's error output.
        EXPECT_TRUE(python.waitForFinished(testtime::ms(60000)));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        QStringList out;
        deletedSeen = 0;
        // SkipEmptyParts drops the empty piece after the last newline.
        for (const QString &line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            if (line == "DELETED")
                ++deletedSeen;
            else
                out << line;
        }
        return out;
    }
    // value() gives an empty string for a missing field, so a short line becomes a row with empty
    // or zero fields instead of failing to index.
    QList<DefRow> rows() const
    {
        QList<DefRow> out;
        for (const QString &line : stored("FlBilDef.DBF")) {
            const QStringList f = line.split('\t');
            out << DefRow{f.value(0).toInt(), f.value(1).toInt(), f.value(2).toInt(), f.value(3).toStdString(),
                          f.value(4).toStdString(),  f.value(5).toStdString(), f.value(6).toStdString()};
        }
        return out;
    }
    // The schemas as "number name".
    QStringList schemas() const
    {
        return stored("FlBil.DBF");
    }
    // Keeps the rows of one schema in record order, so rows appended by the editor follow the
    // fixture rows.
    static QList<DefRow> rowsOf(int bilNr, const QList<DefRow> &all)
    {
        QList<DefRow> out;
        for (const DefRow &r : all)
            if (r.bilNr == bilNr)
                out << r;
        return out;
    }
    static QList<DefRow> fixtureRows(int bilNr)
    {
        QList<DefRow> out;
        for (const DefRow &r : kRows)
            if (r.bilNr == bilNr)
                out << r;
        return out;
    }
    // Each shown message as caption|text, which the expected warning texts are written in.
    QStringList warnings() const
    {
        QStringList out;
        for (const auto &e : messages.entries())
            out << e.caption + u'|' + e.text;
        return out;
    }

    WDTAFLBILDEF *editor = nullptr;
    Prompts prompts;
    // Mutable because stored() is const; it holds the count from the last read only, so it is read
    // right after rows().
    mutable int deletedSeen = 0;
};

// The tree of schema 1 as tree() prints it, built from the first six kRows.
const QStringList kBestandTree = {
    "Gesamtfläche 1*", "  Bauflächen 1", "    Wohnbauflächen 1", "      0200 Wohngebiet 2",
    "    0100 Gewerbegebiet 2", "  05010 Wald 2",
};

}  // namespace

TEST_F(FlBilDefTest, TheMenuItemOpensTheEditorOnASchemaWithItsAreasLeftInTheList)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(editor->Caption(), QStringLiteral("Flächenbilanzen verwalten"));
    EXPECT_EQ(editor->Owner(), shell());
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_FALSE(editor->ui.PBNEU->isEnabled());
    EXPECT_TRUE(editor->ui.PBKOPIEREN->isHidden() && editor->ui.PBAPPEND->isHidden() && editor->ui.PBDELETE->isHidden());
    // The first schema, opened and its top selected.
    EXPECT_EQ(editor->ui.CMBSCHEMA->currentText(), QStringLiteral("Bestand"));
    ASSERT_TRUE(editor->selectedItem());
    EXPECT_EQ(editor->selectedItem()->TextValue(), QStringLiteral("Gesamtfläche"));
    EXPECT_TRUE(editor->ui.TRVSCHEMA->GetItem(Symbol("Wohnbauflächen"))->isExpanded());
    screenshot(shell()->widget(), "flbildef");
    // Choosing the schema already shown loads its tree again and must give the same tree and list.
    choose("Bestand");
    EXPECT_EQ(tree(), kBestandTree);
    // Only areas leave the list, by their whole code: "0501" stays beside "05010".
    EXPECT_EQ(areaList(), (QStringList{"0300 Mischgebiet", "0501 Waldrand", "0700 Straße"}));
    choose("Planung");
    EXPECT_EQ(tree(), (QStringList{"Summe 1*", "  Bauflächen 1", "    0100 Gewerbegebiet 2"}));
    EXPECT_EQ(areaList(), (QStringList{"0200 Wohngebiet", "0300 Mischgebiet", "0501 Waldrand", "05010 Wald",
                                       "0700 Straße"}));
    // The context menu: "Neue Gruppe" only for the sum and groups.
    select("0100 GEWERBEGEBIET");
    EXPECT_FALSE(editor->contextMenu()->IsItemEnabled(vandrel::kIdFlBilDefNeueGruppe));
    select("BAUFLÄCHEN");
    EXPECT_TRUE(editor->contextMenu()->IsItemEnabled(vandrel::kIdFlBilDefNeueGruppe));
    EXPECT_TRUE(editor->contextMenu()->IsItemEnabled(vandrel::kIdFlBilDefLoeschen));
}

// The current catalogue made anew under the open editor (gone, and made
// from the template again by the next catalogue the program opens): the
// list shows the new catalogue's areas, as an editor opened now does.
TEST_F(FlBilDefTest, TheAreaListShowsTheAreasOfACatalogueMadeAnew)
{
    ASSERT_TRUE(open());
    choose("Planung");
    const QStringList before = areaList();
    const QStringList schema = tree();
    // Removing ZEMTSTD.DBF and calling ChkStdDBF makes the catalogue again; the open editor's list
    // must follow it without reopening, while schema and tree stay as they were and no message
    // appears.
    ASSERT_TRUE(QFile::remove(platform::resolveIn(home, "ZEMTSTD.DBF")));
    tolvadb::dbFestsetz().ChkStdDBF();
    EXPECT_TRUE(messages.entries().isEmpty());
    const QStringList renewed = areaList();
    EXPECT_NE(renewed, before);
    EXPECT_TRUE(renewed.contains(QStringLiteral("01130 Allgemeine Wohngebiete (WA)"))) << renewed.join('|').toStdString();
    EXPECT_EQ(editor->ui.CMBSCHEMA->currentText(), QStringLiteral("Planung"));
    EXPECT_EQ(tree(), schema);

    editor->EndWindow();
    settle();
    // An editor opened now must list exactly what the open editor showed after the catalogue
    // changed.
    ASSERT_TRUE(open());
    choose("Planung");
    EXPECT_EQ(areaList(), renewed);
}

// The catalogue made anew while the editor asks for a new group's name: the
// group goes under the group selected when it asked, and the list shows the
// new catalogue's areas afterwards.
TEST_F(FlBilDefTest, ACatalogueMadeAnewWhileAGroupNameIsAskedForWaitsForTheAnswer)
{
    ASSERT_TRUE(open());
    choose("Bestand");
    select("BAUFLÄCHEN");
    // The catalogue is remade while the group prompt stands; the group must still go under
    // Bauflächen, selected before the prompt, with an empty parent code.
    prompts.whileAsked = [this] {
        ASSERT_TRUE(QFile::remove(platform::resolveIn(home, "ZEMTSTD.DBF")));
        tolvadb::dbFestsetz().ChkStdDBF();
    };
    prompts.answers = {"Grünflächen"};
    editor->NEUEGRUPPE();
    // The new group is appended after the fixture rows of schema 1, at level 2 under BAUFLÄCHEN.
    QList<DefRow> expected = fixtureRows(1);
    expected << DefRow{1, 2, 0, "Grünflächen", "", "", "BAUFLÄCHEN"};
    EXPECT_EQ(rowsOf(1, rows()), expected);
    EXPECT_TRUE(tree().contains(QStringLiteral("    Grünflächen 1"))) << tree().join('|').toStdString();
    EXPECT_TRUE(areaList().contains(QStringLiteral("01130 Allgemeine Wohngebiete (WA)")));
    EXPECT_TRUE(messages.entries().isEmpty()) << warnings().join('\n').toStdString();
}

TEST_F(FlBilDefTest, ANewSchemaGetsTheCountersNumberItsNameCutAndASumAskedFor)
{
    ASSERT_TRUE(open());
    long last = 0;
    {
        outside::vexaserv::dbAutoInc counter;
        ASSERT_TRUE(counter.Init());
        // NewID draws a number, so the counter stands on it and the editor's schema takes the one
        // after, last + 1.
        last = counter.NewID("BIL_NR");
    }
    // "Neu..." only for a name that no schema has, compared as it is stored.
    const struct {
        const char *typed;
        bool enabled;
    } typing[] = {{"bestand", false}, {"Best", true}, {"", false}, {"Bestand und Planung zusammen", true}};
    // "bestand" matches "Bestand" and the empty text is no name, so both disable the button; the
    // long name is enabled although it is stored cut to "Bestand und Planung", which no schema
    // has.
    for (const auto &t : typing) {
        editor->ui.CMBSCHEMA->setEditText(QString::fromUtf8(t.typed));
        EXPECT_EQ(editor->ui.PBNEU->isEnabled(), t.enabled) << t.typed;
    }
    prompts.answers = {"Summe aller Flächen"};
    editor->ui.PBNEU->click();
    EXPECT_EQ(prompts.asked, QStringList{kSumPrompt});
    EXPECT_FALSE(editor->ui.PBNEU->isEnabled());
    EXPECT_EQ(editor->ui.CMBSCHEMA->currentText(), QStringLiteral("Bestand und Planung"));
    EXPECT_EQ(tree(), QStringList{"Summe aller Flächen 1*"});
    // The new schema uses no area, so the list holds the six catalogue rows with FLAECHE 1, all
    // but 9000.
    EXPECT_EQ(areaList().size(), 6);
    const int nr = int(last + 1);
    EXPECT_TRUE(schemas().contains(QString::number(nr) + "\tBestand und Planung"));
    EXPECT_EQ(rowsOf(nr, rows()), (QList<DefRow>{{nr, 1, 0, "Summe aller Flächen", "", "", "ROOT"}}));

    // An empty answer (or a cancelled prompt) leaves the schema without rows.
    editor->ui.CMBSCHEMA->setEditText("Leer");
    editor->ui.PBNEU->click();
    // The script has no answers left, so the sum prompt is cancelled; that counts as the second
    // prompt.
    EXPECT_EQ(prompts.asked.size(), 2);
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_TRUE(schemas().contains(QString::number(nr + 1) + "\tLeer"));
    EXPECT_TRUE(rowsOf(nr + 1, rows()).isEmpty());
    // Chosen again it shows an empty tree and asks nothing.
    choose("Bestand");
    choose("Leer");
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_EQ(prompts.asked.size(), 2);
    // Creating and choosing the other schemas left the rows of schema 1 unchanged.
    EXPECT_EQ(rowsOf(1, rows()), fixtureRows(1));
}

TEST_F(FlBilDefTest, ACounterWithoutAThreeDigitNumberMakesNoSchema)
{
    ASSERT_TRUE(open());
    const QStringList before = schemas();
    {
        // The next number would not fit BIL_NR.
        outside::vexaserv::dbAutoInc counter;
        ASSERT_TRUE(counter.Init());
        // The counter is drawn once so its record exists, then set to 999, so the next number
        // would be 1000 and exceed the three digits of BIL_NR.
        counter.NewID("BIL_NR");
        ASSERT_TRUE(counter.Seek(Value(QStringLiteral("BIL_NR"))));
        counter.FieldPut(Symbol("COUNTER"), Value(999));
        ASSERT_TRUE(counter.Commit());
    }
    editor->ui.CMBSCHEMA->setEditText("Zu hoch");
    editor->ui.PBNEU->click();
    EXPECT_EQ(warnings(),
              QStringList{QStringLiteral(
                  "Flächenbilanz|Die Nummern für Flächenbilanzschemata sind verbraucht: der Zähler \"BIL_NR\" in "
                  "AUTOINC.DBF steht über 999, der höchsten Nummer, die ein Schema tragen kann.\r\nDas Schema wurde "
                  "nicht angelegt. Bitte lassen Sie den Zähler von Ihrem Systembetreuer auf eine Nummer "
                  "zurücksetzen, die kein Schema trägt.")});
    {
        // The counter is locked by another user: it gives 0 after its wait.
        platform::FakeClock clock;
        // Each clock read advances 100 ms, so the counter's lock wait runs out at once in wall
        // time.
        clock.setStepPerRead(std::chrono::milliseconds(100));
        const platform::ScopedClock useClock(clock);
        outside::vexaserv::dbAutoInc holder;
        ASSERT_TRUE(holder.Init());
        ASSERT_TRUE(holder.FLock());
        messages.clear();
        editor->ui.CMBSCHEMA->setEditText("Gesperrt");
        editor->ui.PBNEU->click();
        EXPECT_EQ(warnings(), QStringList{QStringLiteral(
                                  "Flächenbilanz|Für das neue Flächenbilanzschema konnte keine Nummer vergeben "
                                  "werden: die Zählertabelle AUTOINC.DBF ist gesperrt oder nicht lesbar.\r\nDas "
                                  "Schema wurde nicht angelegt. Bitte versuchen Sie es später noch einmal.")});
    }
    // Neither refusal wrote a schema or asked for a sum.
    EXPECT_EQ(schemas(), before);
    EXPECT_TRUE(prompts.asked.isEmpty());
    {
        // A schema holds 999: new numbers follow the highest one in use, so
        // a reset counter would not help; the box names that schema.
        tolvadb::dbFlBil full;
        ASSERT_TRUE(full.Init());
        ASSERT_TRUE(full.Append());
        // Whatever the counter holds, the next number follows the highest BIL_NR in use, here 999,
        // so the box names the schema "Voll".
        full.FieldPut(Symbol("NAME"), Value(QStringLiteral("Voll")));
        full.FieldPut(Symbol("BIL_NR"), Value(999));
        ASSERT_TRUE(full.Commit());
    }
    messages.clear();
    editor->ui.CMBSCHEMA->setEditText("Noch eins");
    editor->ui.PBNEU->click();
    EXPECT_EQ(warnings(), QStringList{QStringLiteral(
                              "Flächenbilanz|Die Nummern für Flächenbilanzschemata sind verbraucht: das Schema "
                              "\"Voll\" trägt die Nummer 999, die höchste, die ein Schema tragen kann, und neue "
                              "Schemata erhalten Nummern nach der höchsten vergebenen.\r\nDas Schema wurde nicht "
                              "angelegt.")});
}

TEST_F(FlBilDefTest, AreasAndGroupsAreAppendedUnderTheSelectedGroupOnly)
{
    ASSERT_TRUE(open());
    choose("Bestand");
    // Under the sum read from the table; under a subgroup two levels down.
    select("GESAMTFLÄCHE");
    chooseArea("0300 Mischgebiet");
    select("WOHNBAUFLÄCHEN");
    chooseArea("0501 Waldrand");
    // A group created now, an area under it; a refused name writes nothing.
    select("GESAMTFLÄCHE");
    // Four answers for four prompts: "Grünflächen" is accepted, "root" and "wohnbauFLÄCHEN" are
    // refused as the sum's parent name and an existing group in another case, and the empty answer
    // adds nothing and shows no box.
    prompts.answers = {"Grünflächen", "root", "wohnbauFLÄCHEN", ""};
    editor->NEUEGRUPPE();
    select("GRÜNFLÄCHEN");
    chooseArea("0700 Straße");
    // The first call here takes "root", the second "wohnbauFLÄCHEN", the third the empty answer.
    for (int i = 0; i < 3; ++i)
        editor->NEUEGRUPPE();
    EXPECT_EQ(prompts.asked, QStringList(4, kGroupPrompt));
    const QString taken = QStringLiteral("\" ist in diesem Flächenbilanzschema nicht zulässig oder bereits vergeben!");
    EXPECT_EQ(warnings(), (QStringList{"Flächenbilanz|Die Bezeichnung \"root" + taken,
                                       "Flächenbilanz|Die Bezeichnung \"wohnbauFLÄCHEN" + taken}));
    // An area selected: nothing is appended under it.
    messages.clear();
    select("0700 Straße");
    ASSERT_EQ(editor->selectedItem()->TextValue(), QStringLiteral("0700 Straße"));
    editor->PBAPPEND();
    editor->NEUEGRUPPE();
    EXPECT_EQ(warnings(), (QStringList{"Flächenbilanz|Sie müssen eine Gruppe markieren, um Flächen anzufügen!",
                                       "Flächenbilanz|Eine Fläche kann keine Untergruppe besitzen!"}));
    // Schema 1 now uses all six areas, so the list is empty.
    EXPECT_TRUE(areaList().isEmpty());
    QList<DefRow> expected = fixtureRows(1);
    // Areas appended under groups read from the table get an empty parent code, while the area
    // under the group made in this test gets "GRUP".
    expected << DefRow{1, 2, 1, "0300 Mischgebiet", "0300", "", "GESAMTFLÄCHE"}
             << DefRow{1, 2, 1, "0501 Waldrand", "0501", "", "WOHNBAUFLÄCHEN"}
             << DefRow{1, 2, 0, "Grünflächen", "", "", "GESAMTFLÄCHE"}
             << DefRow{1, 2, 1, "0700 Straße", "0700", "GRUP", "GRÜNFLÄCHEN"};
    EXPECT_EQ(rowsOf(1, rows()), expected);
    EXPECT_EQ(rowsOf(2, rows()), fixtureRows(2));

    // An area under a sum created at the prompt takes its value "0".
    editor->ui.CMBSCHEMA->setEditText("Neu");
    prompts.answers = {"Alles"};
    editor->ui.PBNEU->click();
    select("ALLES");
    chooseArea("0300 Mischgebiet");
    const QList<DefRow> all = rows();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.back().parentCode, "0");
    EXPECT_EQ(all.back().parentName, "ALLES");
}

// A name that its table cannot be searched for (the table's bag, made by
// another program, lacks the order the name is sought in) is refused with the
// reason on the last line of the box, taken or not, and nothing is written:
// a name it could not find could be there twice.
TEST_F(FlBilDefTest, NamesAreRefusedWhileTheirTableCannotBeSearched)
{
    struct Case {
        const char *table;
        const char *name;
    };
    const Case cases[] = {
        {"FlBil", "Bestand"}, {"FlBil", "Neu"}, {"FlBilDef", "Bauflächen"}, {"FlBilDef", "Neue Gruppe"}};
    // Each round ends the editor, restores the tables, then replaces the table's bag with one
    // holding only an order other than the one the name is sought in. The editor must show one box
    // whose first line depends on the table and whose last line names the DBF file, and leave both
    // tables as they were.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.name);
        if (editor)
            editor->EndWindow();
        editor = nullptr;
        settle();
        makeSchemas();
        // "FlBil" cases try a new schema name through PBNEU, "FlBilDef" cases a group name under
        // the sum.
        const bool schema = QByteArray(c.table) == "FlBil";
        const QString bag = platform::resolveIn(home, QString::fromLatin1(c.table) + ".CDX");
        ASSERT_TRUE(QFile::remove(bag));
        ASSERT_TRUE(tolvadb::createOrdersApart(
            platform::resolveIn(home, QString::fromLatin1(c.table) + ".DBF"), "DBFCDX", bag,
            {schema ? tolvadb::OrderDef{"BIL_NR", "STR(BIL_NR,3,0)"}
                    : tolvadb::OrderDef{"EBENE", "STR(BIL_NR,3,0)+STR(EBENE,3,0)"}}));
        const QStringList schemasBefore = schemas();
        const QList<DefRow> rowsBefore = rows();
        ASSERT_TRUE(open());
        messages.clear();
        if (schema) {
            editor->ui.CMBSCHEMA->setEditText(QString::fromUtf8(c.name));
            editor->PBNEU();
        } else {
            choose("Bestand");
            select("GESAMTFLÄCHE");
            prompts.answers = {QString::fromUtf8(c.name)};
            editor->NEUEGRUPPE();
        }
        ASSERT_EQ(warnings().size(), 1) << warnings().join('\n').toStdString();
        const QStringList lines = warnings()[0].split("\r\n");
        EXPECT_EQ(lines.first(),
                  schema ? QStringLiteral("Flächenbilanz|Die Flächenbilanzschemata (FlBil.DBF) können nicht gelesen "
                                          "werden; der Name kann nicht geprüft werden. Das Schema wurde nicht "
                                          "angelegt.")
                         : "Flächenbilanz|Die Flächenbilanzdefinitionen (FlBilDef.DBF) können nicht gelesen werden; "
                           "die Bezeichnung \"" +
                               QString::fromUtf8(c.name) +
                               "\" kann nicht geprüft werden. Es wurde nichts angelegt.");
        EXPECT_TRUE(lines.last().contains(QString::fromLatin1(c.table) + ".DBF")) << lines.last().toStdString();
        EXPECT_EQ(schemas(), schemasBefore);
        EXPECT_EQ(rows(), rowsBefore);
    }
}

TEST_F(FlBilDefTest, ADoubleClickRemovesAnAreaThatComesBackWithTheSameCode)
{
    ASSERT_TRUE(open());
    choose("Bestand");
    // A double click on the sum or a group leaves the tree unchanged.
    for (const char *item : {"GESAMTFLÄCHE", "BAUFLÄCHEN"})
        doubleClick(item);  // groups and the sum stay
    EXPECT_EQ(tree(), kBestandTree);
    // A double click on an area removes it, selects its parent and returns the area to the list.
    doubleClick("0200 WOHNGEBIET");
    ASSERT_TRUE(editor->selectedItem());
    EXPECT_EQ(editor->selectedItem()->TextValue(), QStringLiteral("Wohnbauflächen"));
    EXPECT_EQ(tree(), (QStringList{"Gesamtfläche 1*", "  Bauflächen 1", "    Wohnbauflächen 1",
                                   "    0100 Gewerbegebiet 2", "  05010 Wald 2"}));
    EXPECT_TRUE(areaList().contains("0200 Wohngebiet"));
    QList<DefRow> expected = fixtureRows(1);
    // Index 4 of schema 1's fixture rows is the 0200 Wohngebiet row removed by the double click.
    expected.removeAt(4);
    EXPECT_EQ(rowsOf(1, rows()), expected);
    // Appended again it becomes the last row, under WOHNBAUFLÄCHEN with an empty parent code.
    chooseArea("0200 Wohngebiet");
    expected << DefRow{1, 2, 1, "0200 Wohngebiet", "0200", "", "WOHNBAUFLÄCHEN"};
    EXPECT_EQ(rowsOf(1, rows()), expected);
    EXPECT_FALSE(areaList().contains("0200 Wohngebiet"));
}

TEST_F(FlBilDefTest, DeletingAGroupTakesEverythingBelowItAndPacks)
{
    ASSERT_TRUE(open());
    choose("Bestand");
    select("BAUFLÄCHEN");
    // Deleting Bauflächen removes it, Wohnbauflächen and their two areas, four rows, and keeps the
    // sum and 05010 Wald, indices 0 and 5; the two areas return to the list.
    editor->DELETEELEM();
    EXPECT_EQ(tree(), (QStringList{"Gesamtfläche 1*", "  05010 Wald 2"}));
    EXPECT_EQ(editor->selectedItem()->TextValue(), QStringLiteral("Gesamtfläche"));
    EXPECT_EQ(areaList(), (QStringList{"0100 Gewerbegebiet", "0200 Wohngebiet", "0300 Mischgebiet",
                                       "0501 Waldrand", "0700 Straße"}));
    const QList<DefRow> all = rows();
    EXPECT_EQ(deletedSeen, 0);  // packed
    EXPECT_EQ(rowsOf(1, all), (QList<DefRow>{fixtureRows(1)[0], fixtureRows(1)[5]}));
    EXPECT_EQ(rowsOf(2, all), fixtureRows(2));
    EXPECT_EQ(rowsOf(3, all), fixtureRows(3));
    // A group that names itself as its parent: the collecting ends.
    choose("Zyklisch");
    select("KREIS");
    editor->DELETEELEM();
    EXPECT_EQ(tree(), QStringList{"Oben 1*"});
    EXPECT_EQ(rowsOf(3, rows()), QList<DefRow>{fixtureRows(3)[0]});
    EXPECT_EQ(rowsOf(2, rows()), fixtureRows(2));
}

// Another program that slips in exclusively as the pack's conversion to
// exclusive use is refused, and keeps the definitions past the lock wait:
// the table closes with the record it held under its file lock let go and
// nothing written, the editor is named as what held it, and it closes.
TEST_F(FlBilDefTest, AnotherProgramKeepingTheTableTakenAsItIsPackedClosesTheEditor)
{
    using platform::xbase::ExclusiveUseStep;
    ASSERT_TRUE(open());
    choose("Bestand");
    select("BAUFLÄCHEN");
    const QString def = platform::resolveIn(home, "FlBilDef.DBF");
    const auto readBytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const int lockWait = platform::xbase::lockWaitMs;
    // The lock wait is cut to 300 ms; the scope guard puts it and both hooks back even if an
    // assertion ends the test early.
    platform::xbase::lockWaitMs = 300;
    std::vector<std::pair<QString, QString>> reports;
    platform::xbase::setLostFileReport(
        [&](const QString &holder, const QString &why) { reports.emplace_back(holder, why); });
    // One that has the table open as the conversion is asked for goes as it
    // is refused; the other takes it then and keeps it.
    std::optional<test_support::FlockPeer> reader, other;
    QByteArray asked;
    platform::xbase::setExclusiveUseSeam([&](ExclusiveUseStep step) {
        if (step == ExclusiveUseStep::Converting) {
            reader.emplace(QStringList{def});
            asked = readBytes(def);
            return;
        }
        reader.reset();
        other.emplace(QStringList{def}, true);
        ASSERT_TRUE(other->holding());
    });
    const auto restore = qScopeGuard([lockWait] {
        platform::xbase::setExclusiveUseSeam({});
        platform::xbase::setLostFileReport({});
        platform::xbase::lockWaitMs = lockWait;
    });
    // The QPointer turns null once the editor is deleted, which the check after settle relies on.
    const QPointer<QWidget> window(editor);
    editor->DELETEELEM();
    ASSERT_TRUE(other && other->holding());
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(readBytes(def), asked) << "written without the mark";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, QStringLiteral("Flächenbilanzen verwalten"));
    EXPECT_EQ(reports[0].second, QStringLiteral("Ein anderes Programm hat die Datei ") + def +
                                     QStringLiteral(" exklusiv geöffnet; sie ist in diesem Programm geschlossen."));
    settle();
    EXPECT_TRUE(!window || editor->isDestroyed()) << "the editor shows a tree its table no longer backs";
    if (!window)
        editor = nullptr;
    other.reset();
    // After the other program lets go, schema 1 reads as the sum and 05010 Wald, the state already
    // on disk at the conversion.
    EXPECT_EQ(rowsOf(1, rows()), (QList<DefRow>{fixtureRows(1)[0], fixtureRows(1)[5]}));
}

TEST_F(FlBilDefTest, DeletingTheSumEmptiesTheSchemaAndAsksForANewSum)
{
    ASSERT_TRUE(open());
    choose("Bestand");
    select("GESAMTFLÄCHE");
    prompts.answers = {"Neue Summe"};
    // Deleting the sum deletes every row of the schema, asks for a new sum, and packs; the answer
    // becomes the schema's only row.
    editor->DELETEELEM();
    EXPECT_EQ(prompts.asked, QStringList{kSumPrompt});
    EXPECT_EQ(tree(), QStringList{"Neue Summe 1*"});
    EXPECT_EQ(rowsOf(1, rows()), (QList<DefRow>{{1, 1, 0, "Neue Summe", "", "", "ROOT"}}));
    EXPECT_EQ(deletedSeen, 0);
    EXPECT_EQ(rowsOf(2, rows()), fixtureRows(2));
    // Again, with the prompt cancelled: the schema keeps no rows.
    select("NEUE SUMME");
    // No answer is left, so the prompt is cancelled and the schema keeps no rows.
    editor->DELETEELEM();
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_TRUE(rowsOf(1, rows()).isEmpty());
}

TEST_F(FlBilDefTest, DeletingASchemaAsksAndKeepsTheOthers)
{
    // Notes whether the program still hides deleted rows while it asks.
    struct Probe final : platform::MessageService {
        std::deque<MessageAnswer> answers;
        QList<platform::RecordingMessages::Entry> seen;
        QList<bool> hidden;
        MessageAnswer show(MessageKind kind, const QString &caption, const QString &text, QObject *,
                           MessageAnswer defaultButton) override
        {
            seen << platform::RecordingMessages::Entry{kind, caption, text, defaultButton};
            hidden << platform::xbase::deletedHiddenDefault();
            const MessageAnswer a = answers.empty() ? MessageAnswer::Ok : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return a;
        }
    } probe;
    // Installs the probe for this test and puts the fixture's recording service back when the test
    // ends.
    struct Installed {
        Installed(platform::MessageService *s, platform::MessageService *after) : after(after) { platform::setMessageService(s); }
        ~Installed() { platform::setMessageService(after); }
        platform::MessageService *after;
    } installed(&probe, &messages);
    ASSERT_TRUE(open());
    choose("Planung");
    probe.answers = {MessageAnswer::No};
    editor->ui.PBLOESCHEN->click();
    ASSERT_EQ(probe.seen.size(), 1);
    EXPECT_EQ(probe.seen[0].kind, MessageKind::WarningYesNo);
    EXPECT_EQ(probe.seen[0].caption, QStringLiteral("Flächenbilanzschema löschen"));
    EXPECT_EQ(probe.seen[0].text, QStringLiteral("Wollen Sie das Flächenbilanzschema \r\nPlanung\r\nwirklich löschen?"));
    EXPECT_EQ(probe.seen[0].defaultButton, MessageAnswer::No);
    // Deleted rows must stay hidden while the question is open.
    EXPECT_EQ(probe.hidden, QList<bool>{true});
    // No deletes nothing but shows the first schema by name.
    EXPECT_EQ(editor->ui.CMBSCHEMA->currentText(), QStringLiteral("Bestand"));
    EXPECT_EQ(tree(), kBestandTree);
    EXPECT_EQ(schemas().size(), 3);

    choose("Planung");
    probe.answers = {MessageAnswer::Yes};
    editor->ui.PBLOESCHEN->click();
    EXPECT_EQ(probe.seen.size(), 2);
    EXPECT_EQ(probe.hidden, (QList<bool>{true, true}));
    // Yes removes schema 2 and all its rows; schemas 1 and 3 keep theirs, and the editor shows the
    // first schema again.
    EXPECT_EQ(schemas(), (QStringList{"1\tBestand", "3\tZyklisch"}));
    const QList<DefRow> all = rows();
    EXPECT_TRUE(rowsOf(2, all).isEmpty());
    EXPECT_EQ(rowsOf(1, all), fixtureRows(1));
    EXPECT_EQ(rowsOf(3, all), fixtureRows(3));
    EXPECT_EQ(editor->ui.CMBSCHEMA->currentText(), QStringLiteral("Bestand"));
    EXPECT_EQ(tree(), kBestandTree);
    EXPECT_EQ(areaList(), (QStringList{"0300 Mischgebiet", "0501 Waldrand", "0700 Straße"}));
}

// ---- Two processes --------------------------------------------------------------

class FlBilDefTwoProcesses : public FlBilDefTest {
protected:
    // Starts the helper and waits until it says it holds what it took.
    void hold(QProcess &p, const QStringList &args)
    {
        // The helper gets the home first and then the arguments, and prints "ready" once it holds
        // what they name.
        p.start(QStringLiteral(EDITOR_HELPER), QStringList{home} + args);
        ASSERT_TRUE(p.waitForStarted());
        ASSERT_TRUE(p.waitForReadyRead(testtime::ms(60000))) << p.readAllStandardError().toStdString();
        ASSERT_EQ(p.readLine().trimmed(), QByteArray("ready"));
    }
    static void release(QProcess &p)
    {
        // Closing its stdin ends the helper's wait; it lets go of what it held and must exit with
        // 0.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(testtime::ms(60000)));
        EXPECT_EQ(p.exitCode(), 0);
    }
    // Deletes "Bestand", answered with Yes, while the helper holds what the
    // arguments name; the program's clock runs on instead of waiting.
    void deleteBestandWhileHeld(QProcess &other, const QStringList &args)
    {
        // The helper takes its lock before the editor opens, and the fake clock records how long
        // the deletion waited for the locked rows.
        hold(other, args);
        ASSERT_TRUE(open());
        choose("Bestand");
        platform::FakeClock clock;
        const platform::ScopedClock useClock(clock);
        // The confirmation box is answered with Yes, so it is the first recorded message and the
        // lock warning the second, hence value(1) in the tests.
        messages.answer(MessageAnswer::Yes);
        editor->ui.PBLOESCHEN->click();
        waited = clock.now();
    }

    platform::Clock::Duration waited{};
};

TEST_F(FlBilDefTwoProcesses, SchemasCreatedAtOnceGetDistinctNumbers)
{
    QProcess first, second;
    // Two helpers each create five schemas at the same time, A1 to A5 and B1 to B5.
    first.start(QStringLiteral(EDITOR_HELPER), {home, "new", "A", "5"});
    second.start(QStringLiteral(EDITOR_HELPER), {home, "new", "B", "5"});
    for (QProcess *p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(testtime::ms(120000)));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QStringList all = schemas();
    // 3 fixture schemas and 10 new ones make 13, and 13 distinct numbers show that no number was
    // given twice.
    EXPECT_EQ(all.size(), 13);
    std::set<int> numbers;
    for (const QString &s : all)
        numbers.insert(s.section('\t', 0, 0).toInt());
    EXPECT_EQ(numbers.size(), 13u);
}

TEST_F(FlBilDefTwoProcesses, RowsLockedByAnotherAreNamedAndGoWithTheNextOpen)
{
    QProcess other;
    // The helper locks the first definition row of schema 1, so the deletion must wait at least
    // kRowLockWait for it.
    deleteBestandWhileHeld(other, {"lock", "1"});
    EXPECT_GE(waited, WDTAFLBILDEF::kRowLockWait);
    const QList<DefRow> left = rowsOf(1, rows());
    ASSERT_EQ(left.size(), 1);  // the locked row stays while it is locked
    EXPECT_EQ(warnings().value(1),
              QStringLiteral("Flächenbilanzschema löschen|Der Eintrag \"") + QString::fromStdString(left[0].name) +
                  QStringLiteral("\" konnte nicht gelöscht werden, weil ein anderer Benutzer ihn gesperrt hat.\r\n"
                                 "Er wird beim nächsten Löschen eines Flächenbilanzschemas oder Öffnen der "
                                 "Flächenbilanzverwaltung entfernt."));
    EXPECT_FALSE(schemas().contains("1\tBestand"));
    release(other);
    // The next editor removes the row of the deleted schema, and only that.
    editor->EndWindow();
    settle();
    editor = nullptr;
    ASSERT_TRUE(open());
    const QList<DefRow> all = rows();
    EXPECT_TRUE(rowsOf(1, all).isEmpty());
    EXPECT_EQ(rowsOf(2, all), fixtureRows(2));
    EXPECT_EQ(rowsOf(3, all), fixtureRows(3));
}

TEST_F(FlBilDefTwoProcesses, SeveralLockedRowsAreNamedTogether)
{
    QProcess other;
    // Locking two rows makes the warning use its plural form and name each locked row in quotes.
    deleteBestandWhileHeld(other, {"lock", "1", "2"});
    const QList<DefRow> left = rowsOf(1, rows());
    ASSERT_EQ(left.size(), 2);
    const QString text = warnings().value(1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Flächenbilanzschema löschen|Die Einträge \""))) << text.toStdString();
    for (const DefRow &r : left)
        EXPECT_TRUE(text.contains(u'"' + QString::fromStdString(r.name) + u'"')) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" konnten nicht gelöscht werden, weil ein anderer Benutzer sie "
                                             "gesperrt hat.\r\nSie werden beim nächsten Löschen")));
    release(other);
}

TEST_F(FlBilDefTwoProcesses, ASchemaLockedByAnotherKeepsAllItsRows)
{
    QProcess other;
    // With the schema's own row locked, nothing of the schema is deleted.
    deleteBestandWhileHeld(other, {"lockschema", "1"});
    EXPECT_EQ(warnings().value(1),
              QStringLiteral("Flächenbilanzschema löschen|Das Flächenbilanzschema \"Bestand\" konnte nicht gelöscht "
                             "werden, weil ein anderer Benutzer es gesperrt hat.\r\nBitte versuchen Sie es später "
                             "noch einmal."));
    release(other);
    EXPECT_TRUE(schemas().contains("1\tBestand"));
    EXPECT_EQ(rowsOf(1, rows()), fixtureRows(1));
}

TEST_F(FlBilDefTwoProcesses, NoPackWhileAnotherHasTheTableOpen)
{
    QProcess other;
    // While the helper keeps the definition table open, deleting Bauflächen can only mark its four
    // rows deleted; the pack is left out.
    hold(other, {"open"});
    ASSERT_TRUE(open());
    choose("Bestand");
    select("BAUFLÄCHEN");
    editor->DELETEELEM();
    const QList<DefRow> all = rows();
    EXPECT_EQ(deletedSeen, 4);  // deleted, not packed
    EXPECT_EQ(rowsOf(1, all), (QList<DefRow>{fixtureRows(1)[0], fixtureRows(1)[5]}));
    EXPECT_EQ(rowsOf(2, all), fixtureRows(2));
    EXPECT_EQ(rowsOf(3, all), fixtureRows(3));
    release(other);
    // Alone again, the next deletion packs.
    select("05010 WALD");
    editor->DELETEELEM();
    choose("Planung");
    select("BAUFLÄCHEN");
    editor->DELETEELEM();
    // This read only refreshes deletedSeen for the check below.
    rows();
    EXPECT_EQ(deletedSeen, 0);
    EXPECT_EQ(rowsOf(1, rows()), QList<DefRow>{fixtureRows(1)[0]});
    EXPECT_EQ(rowsOf(3, rows()), fixtureRows(3));
}
