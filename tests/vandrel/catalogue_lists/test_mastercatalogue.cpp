// The master catalogue window over the default installation's ZEMT.DBF,
// opened from the main menu; record locks of "another station" are held
// through another handle of the table.

#include "tests/vandrel/support/mainwindow/mainwindowtest.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/xbase/table.h"
#include "tolvadb/dbfestsetz.h"
#include "vandrel/cadlink/hostcommands.h"
#include "vandrel/cadlink/zemtddeserver.h"
#include "vandrel/catalogue/wdtafestsetz_vo.h"
#include "vandrel/install/defaulthome.h"
#include "vandrel/catalogue/wdtafestsetz.h"
#include "vandrel/base/services.h"

#include <QLabel>
#include <QPushButton>

using namespace vandrel;
using platform::Symbol;
using platform::Value;
using platform::gui::DataWindow;
using platform::xbase::Table;

namespace {

// Record menu commands.
constexpr int kNeu = 15206, kLoeschen = 15207, kKopieren = 15208, kElemente = 15215, kTabelle = 15217,
              kFormular = 15218;

// The designation tool window as the DDE server sees it; counts rebuilds.
class CountingPopup : public FsPopup {
public:
    // Keeps a reference to the server it was made for; it never shows, always reports itself
    // hidden, and its caption is Test.
    explicit CountingPopup(ApplicationDdeServer &server) : server_(server) {}
    void SHOW() override {}
    void HIDE() override {}
    bool VISIBLE() const override { return false; }
    bool isShown() const override { return false; }
    QString popupCaption() const override { return QStringLiteral("Test"); }
    // Each INITDATA call counts as one rebuild, whatever table it is given.
    void INITDATA(tolvadb::dbFestsetz *) override { ++rebuilds; }
    // Ending the popup goes back through the server's KILLFSPOPUP.
    void DESTROY() override { server_.KILLFSPOPUP(); }
    int rebuilds = 0;

private:
    ApplicationDdeServer &server_;
};

class MasterCatalogueTest : public mainwindowtest::StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        QString error;
        // home ends with a separator, since file names are appended to it directly.
        ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
        platform::xbase::setDeletedHiddenDefault(true);
        ini = std::make_shared<outside::vexastd::IniFileSpec>(home + "Plandora.INI");
        // The INI object is wrapped as a platform::Object pointer to be stored as the OINI global.
        vexaclas::SetGlobal(Symbol("OINI"), Value(std::static_pointer_cast<platform::Object>(ini)));
        vexaclas::SetGlobal(Symbol("CDBKPATH"), Value(home));
        tolvadb::dbFestsetz().ChkStdDBF();
        // Registered here and unregistered by name in TearDown, so each test has its own
        // registration of the window class.
        registerMasterCatalogueWindow();
        // The first callback records every command sent to the host; the second counts requests to
        // bring the host to the front.
        services().hostCommands = {[this](const QString &c) { sent << c; }, [this] { ++shown; }};
        // Boxes raised during setup are not counted in the tests.
        messages.clear();
    }
    void TearDown() override
    {
        // window is null once the window was deleted, so only a live window is ended; settle then
        // runs the deferred deletions.
        if (window)
            window->EndWindow();
        settle();
        platform::gui::WindowClasses::Unregister(Symbol("WDTAFESTSETZ"));
        services().hostCommands = {};
        StandInTest::TearDown();
    }
    static void settle()
    {
        // Pending events run first, then posted deferred deletions are delivered, so windows ended
        // with deleteLater are really gone.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An application DDE server held by the main window, with a tool window
    // that counts its rebuilds.
    CountingPopup *startDdeServer()
    {
        auto server = std::make_shared<ZEMT_DDESERVER>();
        CountingPopup *popup = nullptr;
        ZemtOwner owner;
        owner.window = shell();
        // The server calls this factory to make its tool window; each popup is kept in the static
        // popups list, and popup holds the last one made.
        services().applicationDde.newFsPopup = [&popup](ApplicationDdeServer &s, platform::gui::Window *,
                                                        tolvadb::dbFestsetz *) {
            popup = new CountingPopup(s);
            popups.emplace_back(popup);
            return popup;
        };
        server->INIT(QStringLiteral("ZEMT"), owner);
        server->INITTOPICS();
        // The main window holds the shared server, so it outlives this function.
        shell()->setODDESERVER(server);
        // This is null unless the server asked the factory while INIT or INITTOPICS ran.
        return popup;
    }
    // Opens the window in the main window as the menu item does: in its
    // browse view.
    WDTAFESTSETZ *open()
    {
        if (auto *w = dynamic_cast<WDTAFESTSETZ *>(
                platform::gui::WindowClasses::Create(Symbol("WDTAFESTSETZ"), shell()))) {
            w->VIEWAS(DataWindow::BrowseView());
            w->Show();
        }
        window = nullptr;
        // The window is looked up among all widgets instead of taken from Create, so a refused
        // opening returns null. Destroyed windows still waiting for deletion are skipped, and the
        // last live one found wins.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *candidate = dynamic_cast<WDTAFESTSETZ *>(w); candidate && !candidate->isDestroyed())
                window = candidate;
        return window;
    }
    // The master's TYPUS of a record as the file holds it.
    QString typusOnDisk(long record) const
    {
        // Uses a handle of its own, so the value is the file's and not the window's unsaved
        // buffer.
        Table t;
        t.Open(home + "ZEMT.DBF", true, true);
        t.GoTo(record);
        return t.FieldGetTrim(Symbol("TYPUS")).toString();
    }
    // Whether another station can lock the record now.
    bool lockableElsewhere(long record) const
    {
        Table t;
        // A failed opening counts as not lockable; otherwise a successful lock means no other
        // handle holds the record.
        if (!t.Open(home + "ZEMT.DBF", true))
            return false;
        return t.RLock(record);
    }
    // Runs a record menu command by its id, as the menu would.
    bool run(int id) { return window->GetMenu()->RunCommand(id); }

    std::shared_ptr<outside::vexastd::IniFileSpec> ini;
    // Static, so the popups stay alive after the function that made them returns, and across
    // tests.
    static inline std::vector<std::unique_ptr<CountingPopup>> popups;
    // Becomes null when the window is deleted, which tests check after EndWindow.
    QPointer<WDTAFESTSETZ> window;
    QStringList sent;
    int shown = 0;
};

}  // namespace

TEST_F(MasterCatalogueTest, MenuOpensTheMasterInTheTableViewInKeyOrderWithTheFirstRecordLocked)
{
    WDTAFESTSETZ *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption(), "Plandora Vandrel - Objekte vewalten");
    EXPECT_EQ(w->CurrentView(), DataWindow::BrowseView());
    EXPECT_EQ(w->Owner(), shell());
    outside::vexaserv::MyServer *table = w->table();
    EXPECT_TRUE(platform::fileNamePart(table->FileSpec()).compare("ZEMT.DBF", Qt::CaseInsensitive) == 0);
    // The table is ordered by UPPER(CODE_NR), so the first record shown has the lowest key, 01000.
    EXPECT_EQ(table->OrderKey().toUpper(), "UPPER(CODE_NR)");
    EXPECT_EQ(table->FieldGetTrim(Symbol("CODE_NR")).toString(), "01000");
    // Switching to the table view saved the first record and kept its lock.
    EXPECT_FALSE(lockableElsewhere(table->RecNo()));
    EXPECT_TRUE(messages.entries().isEmpty());
    // The form lays every field out by itself.
    EXPECT_EQ(int(w->Controls().size()), table->FCount());
    ASSERT_TRUE(w->Control<QLineEdit>("CODE_NR"));
    EXPECT_EQ(w->Control<QLineEdit>("CODE_NR")->text(), "01000");
}

TEST_F(MasterCatalogueTest, AnIndexErasedByAReorganisationIsMadeAgainWithTheShippedKey)
{
    // The index file is removed before opening, so the window must build it again.
    ASSERT_TRUE(platform::eraseFile(platform::resolveIn(home, "ZEMT.NTX")).ok());
    WDTAFESTSETZ *w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(platform::fileExists(home + "ZEMT.NTX"));
    EXPECT_EQ(w->table()->OrderKey().toUpper(), "UPPER(CODE_NR)");
    EXPECT_TRUE(w->table()->Seek(Value(QStringLiteral("01110"))));
    w->EndWindow();
    settle();
    // The next opening uses the file made.
    outside::vexaserv::MyServer t;
    // A separate opening after the window has closed sets the index by name and gets the same key,
    // so the rebuilt file is used as it is.
    ASSERT_TRUE(t.Init(QStringLiteral("ZEMT"), true, true));
    ASSERT_TRUE(t.SetIndex(QStringLiteral("ZEMT")));
    EXPECT_EQ(t.OrderKey().toUpper(), "UPPER(CODE_NR)");
    EXPECT_TRUE(t.Seek(Value(QStringLiteral("01110"))));
}

TEST_F(MasterCatalogueTest, WithoutTheMasterTableTheMenuSaysSoOnceAndOpensNothing)
{
    ASSERT_TRUE(platform::eraseFile(platform::resolveIn(home, "ZEMT.DBF")).ok());
    EXPECT_FALSE(open());
    // boxes() lists each box as caption|text; exactly one box is shown.
    EXPECT_EQ(boxes(), QStringList{"SYSTEMFEHLER|ZEMT.DBF nicht gefunden!"});
}

TEST_F(MasterCatalogueTest, ViewSwitchesSaveAndKeepTheLockUntilCloseCommitsAndUpdatesTheServer)
{
    CountingPopup *popup = startDdeServer();
    ASSERT_TRUE(popup);
    WDTAFESTSETZ *w = open();
    ASSERT_TRUE(w);
    // The first record in key order, locked since the window opened.
    const long record = w->table()->RecNo();
    const QString before = typusOnDisk(record);

    // The change is made in the browse view; the switch to the form saves it to the file while the
    // lock stays.
    ASSERT_TRUE(w->FieldPut(Symbol("TYPUS"), Value(QStringLiteral("Geändert in der Tabelle"))));
    ASSERT_TRUE(run(kFormular));
    EXPECT_EQ(w->CurrentView(), DataWindow::FormView());
    EXPECT_EQ(typusOnDisk(record), "Geändert in der Tabelle");
    EXPECT_FALSE(lockableElsewhere(record));
    ASSERT_TRUE(run(kTabelle));
    EXPECT_EQ(w->CurrentView(), DataWindow::BrowseView());
    EXPECT_FALSE(lockableElsewhere(record));

    // Closing commits the last change, lets the lock go and has the server
    // rebuild its tool window, changed or not.
    w->FieldPut(Symbol("TYPUS"), Value(QStringLiteral("Geändert vor dem Schliessen")));
    // Taking the count before closing lets the test check for exactly one rebuild.
    const int rebuilds = popup->rebuilds;
    EXPECT_TRUE(w->EndWindow());
    settle();
    EXPECT_FALSE(window);
    EXPECT_EQ(typusOnDisk(record), "Geändert vor dem Schliessen");
    EXPECT_TRUE(lockableElsewhere(record));
    EXPECT_EQ(popup->rebuilds, rebuilds + 1);
    EXPECT_TRUE(messages.entries().isEmpty());
    // The record really changed, so the value on disk is not the old one by chance.
    EXPECT_NE(before, typusOnDisk(record));
}

TEST_F(MasterCatalogueTest, ALockOfAnotherStationWarnsAndDropsTheChange)
{
    CountingPopup *popup = startDdeServer();
    WDTAFESTSETZ *w = open();
    ASSERT_TRUE(w);
    outside::vexaserv::MyServer *table = w->table();
    // Another station holds the second record.
    table->Skip(1);
    const long record = table->RecNo();
    const QString before = typusOnDisk(record);
    Table other;
    ASSERT_TRUE(other.Open(home + "ZEMT.DBF", true));
    ASSERT_TRUE(other.RLock(record));

    const QString warning = "Änderungen speichern|Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!";
    messages.clear();
    w->FieldPut(Symbol("TYPUS"), Value(QStringLiteral("Nicht zu speichern")));
    ASSERT_TRUE(run(kFormular));
    EXPECT_EQ(boxes(), QStringList{warning});
    EXPECT_EQ(w->CurrentView(), DataWindow::FormView());  // the switch goes on
    // The window's field shows the old value again: the change was dropped, not kept unsaved.
    EXPECT_EQ(table->FieldGetTrim(Symbol("TYPUS")).toString(), before);

    // Closing under the lock warns as well; the server is told all the same.
    messages.clear();
    w->FieldPut(Symbol("TYPUS"), Value(QStringLiteral("Auch nicht")));
    // The rebuild happens even though the save failed.
    const int rebuilds = popup->rebuilds;
    w->EndWindow();
    settle();
    EXPECT_EQ(boxes(), QStringList{warning});
    EXPECT_EQ(popup->rebuilds, rebuilds + 1);
    // Once the other station lets go, nothing of either change reaches the file.
    other.Unlock();
    other.Close();
    // After the other handle lets go, the file still holds the old value, so neither change was
    // written later.
    EXPECT_EQ(typusOnDisk(record), before);
}

TEST_F(MasterCatalogueTest, NeuLoeschenAndKopierenOfTheRecordMenuDoNothing)
{
    WDTAFESTSETZ *w = open();
    ASSERT_TRUE(w);
    outside::vexaserv::MyServer *table = w->table();
    const long count = table->RecCount();
    const long record = table->RecNo();
    // Any confirmation box would be answered Yes, so the unchanged table does not come from a
    // refusal.
    messages.answer(platform::MessageAnswer::Yes);
    for (int id : {kNeu, kLoeschen, kKopieren}) {
        ASSERT_TRUE(run(id)) << id;
        EXPECT_EQ(table->RecCount(), count) << id;
        EXPECT_EQ(table->RecNo(), record) << id;
        EXPECT_FALSE(table->Deleted()) << id;
    }
    // The same commands given by name are reported as handled, yet change nothing either.
    for (const char *name : {"DS_NEU", "DS_DELETE", "DS_COPY"})
        EXPECT_TRUE(w->DispatchCommand(Symbol(name))) << name;
    EXPECT_EQ(table->RecCount(), count);
    EXPECT_TRUE(messages.entries().isEmpty());

    // PB_NEU saves, lets the lock go and appends; PB_ABBRUCH shows the table.
    w->VIEWFORM();
    w->PB_NEU();
    EXPECT_EQ(table->RecCount(), count + 1);
    EXPECT_TRUE(lockableElsewhere(record));
    EXPECT_TRUE(table->FieldGetTrim(Symbol("CODE_NR")).toString().isEmpty());
    w->PB_ABBRUCH();
    EXPECT_EQ(w->CurrentView(), DataWindow::BrowseView());
}

TEST_F(MasterCatalogueTest, ShowElementsSendsTheRecordsIdentifierAsOneString)
{
    WDTAFESTSETZ *w = open();
    ASSERT_TRUE(w);
    outside::vexaserv::MyServer *table = w->table();
    struct Case {
        const char *id;
        QStringList sent;
    };
    // The identifier is trimmed and put in double quotes, with an inner quote escaped by a
    // backslash, and the command ends with a space; an empty identifier sends nothing.
    const Case cases[] = {
        {" 4F2 ", {"(C:OBZEIG \"4F2\") "}},
        {"A\"B", {"(C:OBZEIG \"A\\\"B\") "}},
        {"", {}},
    };
    for (const Case &c : cases) {
        sent.clear();
        table->FieldPut(Symbol("OBJ_ID"), QString::fromUtf8(c.id));
        ASSERT_TRUE(run(kElemente));
        EXPECT_EQ(sent, c.sent) << c.id;
    }
    EXPECT_EQ(shown, 0);  // the host is not brought to the front
}

TEST_F(MasterCatalogueTest, LayoutClassBindsKeyAndDescriptionWithTheOlderFieldDescriptions)
{
    auto *layout = new WDTAFESTSETZ_VO(shell());
    // Built alone, without the data window around it, the layout class shows its generic caption.
    EXPECT_EQ(layout->Caption(), "MyDataWindow Caption");
    EXPECT_EQ(layout->ui.FT_CODE_NR->text(), "Code Nr:");
    EXPECT_EQ(layout->ui.FT_BESCHREIBU->text(), "Beschreibung:");
    EXPECT_EQ(layout->ui.PB_OK->text(), "&Ok");
    EXPECT_EQ(layout->ui.PB_ABBRUCH->text(), "&Abbrechen");
    EXPECT_EQ(layout->ui.PB_NEU->text(), "&Neu");
    EXPECT_TRUE(layout->ui.TAB1);
    const auto *code = WDTAFESTSETZ_VO::fieldSpec("CODE_NR");
    const auto *text = WDTAFESTSETZ_VO::fieldSpec("BESCHREIBU");
    ASSERT_TRUE(code && text);
    EXPECT_EQ(code->className, "dbFestsetz_VO_CODE_NR");
    EXPECT_EQ(text->className, "dbFestsetz_VO_BESCHREIBU");
    // Only data fields have a field spec, so a button such as PB_OK gives null.
    EXPECT_EQ(WDTAFESTSETZ_VO::fieldSpec("PB_OK"), nullptr);
    // The key's edit is limited to the field length given by its spec.
    EXPECT_EQ(layout->ui.CODE_NR->maxLength(), code->field.length);
    EXPECT_EQ(layout->ui.BESCHREIBU->FieldType(), 'C');
    layout->EndWindow();
}
