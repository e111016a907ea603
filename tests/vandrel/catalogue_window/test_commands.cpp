// The catalogue window's record commands over the default installation's
// catalogue: new and copy, delete, apply, previous and next, the searches
// and drawing in the stand-in host.

#include "hostinprocess.h"
#include "recordcommandsfixture.h"
#include "tests/vandrel/support/appendsnapshot.h"

#include "tools/cadhost/hostobjects.h"
#include "tools/cadhost/hoststate.h"
#include "vandrel/cadlink/acadhost.h"

#include <QFile>
#include <functional>
#include <utility>

using namespace objverwtest;
using namespace std::chrono_literals;
using platform::MessageAnswer;
using platform::MessageKind;

namespace {

const QString kNewCaption = QStringLiteral("Neues Plandora Vandrel - Objekt");
const QString kEmptyKey = QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben");
const QString kExistingKey = QStringLiteral("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!");

}  // namespace

TEST_F(RecordCommandsTest, NewEntryTakesOnlyAWholeNewKeyStoredTrimmed)
{
    ASSERT_TRUE(open());
    const long records = window->catalogue()->RecCount();
    struct Case {
        const char *typed;
        const char *warning;  // nullptr: the entry is created
        const char *current;  // the key the window stands on afterwards
    };
    const Case cases[] = {
        {"", "empty", "05030"},            // also what Cancel gives
        {"   ", "empty", "05030"},
        {"041100", "empty", "05030"},      // longer than the field
        {"04 11", "empty", "05030"},       // an inner blank
        {"04\t11", "empty", "05030"},      // a control character
        {"01110", "existing", "01110"},    // the whole key exists
        {"01110 ", "existing", "01110"},
        {"0111", nullptr, "0111"},         // only the beginning of 01110
        {"  0999 ", nullptr, "0999"},      // surrounding blanks dropped
        {"ab12", nullptr, "ab12"},         // typed case kept
        {"AB12", "existing", "ab12"},      // compared without case
    };
    long added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        choose("05030");
        chooseTab(4);
        messages.clear();
        typeKey(c.typed);
        window->PBNEU();
        EXPECT_EQ(currentKey(), QString(c.current));
        if (!c.warning) {
            ++added;
            EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
            EXPECT_EQ(storedCount(c.current), 1);
            // Stored trimmed at once; the tree shows it from the next Apply on.
            EXPECT_EQ(platform::RTrim(stored(c.current, "CODE_NR").toString()), QString(c.current));
            EXPECT_FALSE(window->TVFESTSETZ()->GetItem(Symbol(platform::upperCp1252(c.current))));
            EXPECT_TRUE(window->LBAUMNEU());
            EXPECT_FALSE(window->LGEAENDERT());
            EXPECT_EQ(window->focusWidget(), window->ui.TYPUS);
        } else {
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].kind, MessageKind::Warning);
            EXPECT_EQ(messages.entries()[0].caption, kNewCaption);
            EXPECT_EQ(messages.entries()[0].text, QString(c.warning) == "empty" ? kEmptyKey : kExistingKey);
        }
        EXPECT_EQ(window->catalogue()->RecCount(), records + added);
        // Whatever came of it, page 1 is shown and is the one linked.
        EXPECT_EQ(window->TABCONTROL()->CurrentTab(), Symbol("ART"));
        EXPECT_EQ(window->NAKTTAB(), 1);
        EXPECT_EQ(linkedPages(), QList<int>{1});
    }
}

// A catalogue that cannot be searched by key (its bag, made by another
// program, lacks the key order) cannot say whether it has a key: a new entry
// is refused with the reason on the last line of the box, whether the key is
// taken or not, and nothing is written.
TEST_F(RecordCommandsTest, ANewEntryIsRefusedWhileTheKeysCannotBeRead)
{
    const QString table = platform::resolveIn(home, "ZEMTSTD.DBF");
    QFile::remove(platform::resolveIn(home, "ZEMTSTD.CDX"));
    {
        outside::vexaserv::MyServer other;
        ASSERT_TRUE(other.Init(table, false, false, QStringLiteral("DBFCDX")));
        ASSERT_TRUE(other.CreateOrder("TYPUS", "ZEMTSTD", "UPPER(TYPUS)")) << other.lastError().toStdString();
    }
    ASSERT_TRUE(open());
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    for (const char *typed : {"01110", "0999"}) {  // taken, free
        SCOPED_TRACE(typed);
        messages.clear();
        typeKey(typed);
        window->PBNEU();
        ASSERT_EQ(messages.entries().size(), 1) << boxes().join('\n').toStdString();
        EXPECT_EQ(messages.entries()[0].caption, kNewCaption);
        const QStringList lines = messages.entries()[0].text.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.first(), "Die Objektdatenbank kann nicht gelesen werden; die Schlüsselnummer kann nicht "
                                 "geprüft werden. Das Objekt wurde nicht angelegt.");
        EXPECT_TRUE(lines.last().contains("ZEMTSTD.DBF")) << lines.last().toStdString();
        file.seek(0);
        EXPECT_EQ(file.readAll(), before);
    }
}

TEST_F(RecordCommandsTest, ANewEntryGetsTheNewEntryValuesAndNoKind)
{
    ASSERT_TRUE(open());
    typeKey("16010");
    window->PBNEU();
    ASSERT_EQ(currentKey(), QStringLiteral("16010"));
    const struct {
        const char *field;
        const char *value;
    } values[] = {
        {"L_N_NAM", "bn-"},       {"L_S_NAM", "bs-"},       {"L_F_NAM", "bf-"},       {"L_G_NAM", "bg-"},
        {"L_N_LTP", "continuous"}, {"L_G_LTP", "continuous"}, {"LTSCALE", "1"},         {"LTSCALE_N", "1"},
        {"L_N_FAR", "  7"},       {"L_S_FAR", "  7"},       {"L_F_FAR", "  7"},       {"L_G_FAR", "  7"},
        {"S_X_FACT", "1"},        {"S_Y_FACT", "1"},        {"S_WIN", "0"},           {"RS_EINH", "2"},
        {"RS_MIN_F", "1"},        {"RS_VSZ_F", "1"},        {"HPANG_F", "0"},         {"HPSCALE", "1.0"},
        {"HPSCALE_F", "1.0"},     {"MODE", "MARKI"},        {"TYPUS", ""},            {"RECHT", ""},
    };
    for (const auto &v : values)
        EXPECT_EQ(storedText("16010", v.field), QString::fromUtf8(v.value)) << v.field;
    EXPECT_EQ(stored("16010", "FLAECHE").toNumber(), 0);
    EXPECT_NE(stored("16010", "USERMOD"), Value(true));
    EXPECT_EQ(window->STATE().LINIENTYP, 1);
    EXPECT_EQ(window->STATE().NTOPO, 0);
}

TEST_F(RecordCommandsTest, ACopyWaitsThroughACancelledSaveQuestionForTheNextNew)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    choose("05030");
    const QString mode = storedText("05030", "MODE");
    window->catalogue()->FieldPut(Symbol("TYPUS"), QStringLiteral("Bahnanlagen, Kopie"));
    tick(clock);
    ASSERT_TRUE(window->LGEAENDERT());

    // Cancelled: no dialog, no entry, the copy is kept.
    messages.answer(MessageAnswer::Cancel);
    window->PBCOPY();
    ASSERT_TRUE(window->AKOPIE().isArray());
    EXPECT_EQ(int(window->AKOPIE().toArray()->size()), window->catalogue()->FCount());
    EXPECT_EQ(currentKey(), QStringLiteral("05030"));

    // "Neu..." takes the copy (as it was when copied), then drops it.
    messages.answer(MessageAnswer::No);
    typeKey("16020");
    window->PBNEU();
    ASSERT_EQ(currentKey(), QStringLiteral("16020"));
    EXPECT_EQ(storedText("16020"), QStringLiteral("Bahnanlagen, Kopie"));
    EXPECT_EQ(storedText("16020", "MODE"), mode);
    EXPECT_EQ(stored("16020", "FLAECHE"), stored("05030", "FLAECHE"));
    EXPECT_TRUE(window->AKOPIE().isNil());
    // The original lost its unsaved text with the No.
    EXPECT_NE(storedText("05030"), QStringLiteral("Bahnanlagen, Kopie"));

    // The next "Neu..." is a plain new entry again.
    typeKey("16030");
    window->PBNEU();
    EXPECT_EQ(storedText("16030"), QString());
    EXPECT_EQ(storedText("16030", "MODE"), QStringLiteral("MARKI"));
}

// "Neu..." and "Kopieren..." cut short right after the entry was appended
// (a kill: only what is in the files counts), and "Neu..." that reuses a
// deleted entry's record cut short at its first value: a reader finds no
// blank entry, so the catalogue still begins with 01000.
TEST_F(RecordCommandsTest, ANewEntryCutShortLeavesNoBlankEntry)
{
    ASSERT_TRUE(open());
    // The first key and the number of entries a reader finds in the copy.
    const auto found = [](const QString &copy) {
        platform::xbase::Table t;
        if (!t.Open(copy, true, true, QStringLiteral("DBFCDX")) || !t.SetOrder(QStringLiteral("CODE_NR")))
            return std::string("<not opened>");
        int entries = 0;
        QString first;
        for (t.GoTop(); !t.EoF(); t.Skip(1), ++entries)
            if (entries == 0)
                first = platform::AllTrim(t.FieldGet(QStringLiteral("CODE_NR")).toString());
        return (first + " " + QString::number(entries)).toStdString();
    };
    const auto entries = [this] {
        outside::vexaserv::MyServer s;
        s.Init(tolvadb::GetCurrentProfile(), true, true, QStringLiteral("DBFCDX"));
        long n = 0;
        for (s.GoTop(); !s.EoF(); s.Skip(1))
            ++n;
        return n;
    };
    struct Case {
        const char *what, *key, *from;  // from: the entry shown before
    };
    for (const Case &c :
         {Case{"new", "16010", "05020"}, Case{"copy", "16020", "01110"}, Case{"reused", "16030", "05020"}}) {
        SCOPED_TRACE(c.what);
        const QString what = QString::fromLatin1(c.what);
        if (what == u"reused") {
            // A deleted entry leaves its record blank for the next one.
            choose("05030");
            messages.answer(MessageAnswer::Yes);
            window->PBLOESCHEN();
            ASSERT_EQ(storedText("05030"), QStringLiteral("<missing>"));
            messages.clear();
        }
        const long count = entries();
        const QString folder = tmp.path() + "/killed-" + what;
        QString copy;
        {
            const appendsnapshot::AppendSnapshot appended(tolvadb::GetCurrentProfile(), folder);
            const appendsnapshot::FirstPutSnapshot put(window->catalogue()->table(), folder + "-put");
            choose(c.from);
            typeKey(c.key);
            if (what == u"copy")
                window->PBCOPY();
            else
                window->PBNEU();
            copy = what == u"reused" ? put.copy() : appended.copy();
            EXPECT_EQ(appended.copy().isEmpty(), what == u"reused") << "reused or appended as it should be";
        }
        ASSERT_FALSE(copy.isEmpty()) << "nothing was appended or put";
        EXPECT_EQ(found(copy), "01000 " + std::to_string(count));
        // Not cut short, the entry is there whole.
        EXPECT_EQ(currentKey(), QString(c.key));
        EXPECT_EQ(storedCount(c.key), 1);
        EXPECT_EQ(storedText(c.key, "MODE"), what == u"copy" ? storedText(c.from, "MODE") : QStringLiteral("MARKI"));
        EXPECT_EQ(entries(), count + 1);
    }
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
}

TEST_F(RecordCommandsTest, DeleteAsksWithNoAsDefaultAndNeedsTheFileLock)
{
    ASSERT_TRUE(open());
    choose("05030");
    const QString text = storedText("05030");
    ASSERT_FALSE(text.isEmpty());
    const QString question = QStringLiteral("Wollen Sie das Objekt \r\n05030\r\n") + text +
                             QStringLiteral("\r\nwirklich löschen?\r\nDas Löschen kann nicht rückgängig gemacht werden "
                                            "und hat \r\nunter Umständen Auswirkungen auf bestehende Zeichnungen!");

    messages.answer(MessageAnswer::No);
    window->PBLOESCHEN();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Plandora Vandrel Objekt löschen"));
    EXPECT_EQ(messages.entries()[0].text, question);
    EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::ErrorYesNo);
    EXPECT_EQ(messages.entries()[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(storedText("05030"), text);
    EXPECT_EQ(currentKey(), QStringLiteral("05030"));

    // Another handle holds the file: told, nothing deleted.
    {
        outside::vexaserv::MyServer other;
        ASSERT_TRUE(other.Init(tolvadb::GetCurrentProfile(), true, false, QStringLiteral("DBFCDX")));
        ASSERT_TRUE(other.FLock());
        messages.clear();
        messages.answer(MessageAnswer::Yes);
        window->PBLOESCHEN();
        ASSERT_EQ(messages.entries().size(), 2);
        EXPECT_EQ(messages.entries()[1].kind, MessageKind::Warning);
        EXPECT_EQ(messages.entries()[1].caption, QStringLiteral("Plandora Vandrel Objekt löschen"));
        EXPECT_EQ(storedText("05030"), text);
        EXPECT_EQ(currentKey(), QStringLiteral("05030"));
        other.Unlock();
    }

    chooseTab(10);
    messages.clear();
    messages.answer(MessageAnswer::Yes);
    window->PBLOESCHEN();
    EXPECT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(storedText("05030"), QStringLiteral("<missing>"));
    EXPECT_FALSE(window->TVFESTSETZ()->GetItem(Symbol("05030")));
    EXPECT_TRUE(window->TVFESTSETZ()->GetItem(Symbol("05020")));
    // On the first entry, with the shown page linked again.
    EXPECT_EQ(window->catalogue()->RecNo(), [] {
        outside::vexaserv::MyServer s;
        s.Init(tolvadb::GetCurrentProfile(), true, true, QStringLiteral("DBFCDX"));
        s.GoTop();
        return s.RecNo();
    }());
    EXPECT_EQ(window->NAKTTAB(), 11);
    EXPECT_EQ(linkedPages(), QList<int>{11});

    // Nothing current (the root): delete, copy and draw do nothing.
    choose("ZEMTROOT");
    messages.clear();
    window->PBLOESCHEN();
    window->PBCOPY();
    window->PBDRAW();
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_TRUE(window->AKOPIE().isNil());
}

// Runs what a peer's call served during the box does, then answers Yes.
class ServingMessages final : public platform::MessageService {
public:
    explicit ServingMessages(std::function<void()> served) : served_(std::move(served))
    {
        platform::setMessageService(this);
    }
    ~ServingMessages() override { platform::setMessageService(nullptr); }
    MessageAnswer show(MessageKind, const QString &, const QString &text, QObject *, MessageAnswer) override
    {
        texts << text;
        if (served_)
            std::exchange(served_, {})();
        return MessageAnswer::Yes;
    }
    QStringList texts;

private:
    std::function<void()> served_;
};

// The standard catalogue made anew from the master catalogue while the
// delete question stands (as a peer's call served meanwhile makes it when it
// is gone), from a master in which the entry asked about has another key: the
// window works on the new files, and "Ja" deletes no other entry in place of
// the one that is gone.
TEST_F(RecordCommandsTest, DeleteTakesNoOtherEntryWhenTheCatalogueWasMadeAnewDuringTheQuestion)
{
    ASSERT_TRUE(open());
    choose("05030");
    ASSERT_EQ(currentKey(), QStringLiteral("05030"));
    const auto count = [] {
        outside::vexaserv::MyServer s;
        s.Init(tolvadb::GetCurrentProfile(), true, true, QStringLiteral("DBFCDX"));
        return s.RecCount();
    };
    const long entries = count();
    {
        ServingMessages serving([&] {
            platform::xbase::Table master;
            ASSERT_TRUE(master.Open(platform::resolveIn(home, "ZEMT.DBF"), true, false, QStringLiteral("DBFCDX")));
            ASSERT_TRUE(master.Locate([](const platform::xbase::Table &t) {
                return platform::AllTrim(t.FieldGet(QStringLiteral("CODE_NR")).toString()) == QLatin1String("05030");
            }));
            ASSERT_TRUE(master.RLock() && master.FieldPut(QStringLiteral("CODE_NR"), QStringLiteral("05039")) &&
                        master.Commit() && master.Close());
            ASSERT_TRUE(QFile::remove(platform::resolveIn(home, "ZEMTSTD.DBF")));
            tolvadb::dbFestsetz().ChkStdDBF();
        });
        window->PBLOESCHEN();
        ASSERT_EQ(serving.texts.size(), 1) << serving.texts.join("\n---\n").toStdString();
        EXPECT_TRUE(serving.texts[0].contains(QStringLiteral("\r\n05030\r\n"))) << serving.texts[0].toStdString();
    }
    EXPECT_EQ(storedCount("05039"), 1);
    EXPECT_EQ(storedCount("05030"), 0);
    EXPECT_EQ(count(), entries);
    outside::vexaserv::MyServer s;
    ASSERT_TRUE(s.Init(tolvadb::GetCurrentProfile(), true, true, QStringLiteral("DBFCDX")));
    s.SetDeleted(false);
    long deleted = 0;
    for (s.GoTop(); !s.EoF(); s.Skip(1))
        deleted += s.Deleted();
    EXPECT_EQ(deleted, 0);
}

TEST_F(RecordCommandsTest, ApplyOfANewEntryRebuildsTheTreeAndSelectsIt)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    chooseTab(2);
    typeKey("05031");
    window->PBNEU();
    ASSERT_EQ(currentKey(), QStringLiteral("05031"));
    window->ui.TYPUS->setText(QStringLiteral("Bahnanlagen, neu"));
    tick(clock);
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());
    const int topo = window->STATE().NTOPO;

    window->PBSAVE();
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(storedText("05031"), QStringLiteral("Bahnanlagen, neu"));
    EXPECT_EQ(stored("05031", "USERMOD"), Value(true));
    platform::gui::TreeView *tree = window->TVFESTSETZ();
    ASSERT_TRUE(tree->GetItem(Symbol("05031")));
    EXPECT_EQ(tree->GetItem(Symbol("05031"))->text(0), QStringLiteral("05031 Bahnanlagen, neu"));
    EXPECT_EQ(selectedItem(), QStringLiteral("05031"));
    EXPECT_EQ(currentKey(), QStringLiteral("05031"));
    EXPECT_FALSE(window->LBAUMNEU());
    EXPECT_FALSE(window->LGEAENDERT());
    EXPECT_FALSE(window->STATE().BUSY);
    EXPECT_EQ(window->STATE().NTOPO, topo);
    EXPECT_EQ(linkedPages(), QList<int>{1});
    tick(clock);
    EXPECT_FALSE(window->ui.PBSAVE->isEnabled());

    // Typing the text of an existing entry also has Apply rebuild the tree;
    // a change elsewhere does not.
    choose("05020");
    window->ui.TYPUS->setText(QStringLiteral("Anders benannt"));
    EXPECT_TRUE(window->LBAUMNEU());
    window->PBSAVE();
    EXPECT_EQ(tree->GetItem(Symbol("05020"))->text(0), QStringLiteral("05020 Anders benannt"));
    EXPECT_FALSE(window->LBAUMNEU());
    auto *before = tree->GetItem(Symbol("05020"));
    window->catalogue()->FieldPut(Symbol("RECHT"), QStringLiteral("§ 9 BauGB"));
    window->PBSAVE();
    EXPECT_EQ(tree->GetItem(Symbol("05020")), before);
    EXPECT_EQ(storedText("05020", "RECHT"), QStringLiteral("§ 9 BauGB"));
}

TEST_F(RecordCommandsTest, ApplyUnderAnotherStationsLockKeepsTheChanges)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    choose("05030");
    const QString original = storedText("05030");
    window->ui.TYPUS->setText(QStringLiteral("Gesperrt geändert"));
    outside::vexaserv::MyServer other;
    ASSERT_TRUE(other.Init(tolvadb::GetCurrentProfile(), true, false, QStringLiteral("DBFCDX")));
    other.GoTo(window->catalogue()->RecNo());
    ASSERT_TRUE(other.RLock());

    window->PBSAVE();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Änderungen speichern"));
    EXPECT_EQ(messages.entries()[0].text,
              QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
    EXPECT_EQ(storedText("05030"), original);
    EXPECT_TRUE(window->LGEAENDERT());
    EXPECT_TRUE(window->LBAUMNEU());
    EXPECT_EQ(platform::RTrim(window->catalogue()->FieldGet(Symbol("TYPUS")).toString()),
              QStringLiteral("Gesperrt geändert"));
    EXPECT_EQ(window->TVFESTSETZ()->GetItem(Symbol("05030"))->text(0), QStringLiteral("05030 ") + original);
    EXPECT_EQ(linkedPages(), QList<int>{1});
    EXPECT_FALSE(window->STATE().BUSY);
    tick(clock);
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());

    // Once the lock is gone the same Apply saves.
    other.Unlock();
    other.Close();
    messages.clear();
    window->PBSAVE();
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(storedText("05030"), QStringLiteral("Gesperrt geändert"));
    EXPECT_FALSE(window->LGEAENDERT());
}

TEST_F(RecordCommandsTest, NextAndPreviousWrapAndAskFirst)
{
    ASSERT_TRUE(open());
    QString first, last;
    {
        outside::vexaserv::MyServer s;
        s.Init(tolvadb::GetCurrentProfile(), true, true, QStringLiteral("DBFCDX"));
        s.SetOrder(QStringLiteral("CODE_NR"));
        s.GoTop();
        first = platform::AllTrim(s.FieldGet(Symbol("CODE_NR")).toString());
        s.GoBottom();
        last = platform::AllTrim(s.FieldGet(Symbol("CODE_NR")).toString());
    }
    choose(last.toLatin1().constData());
    window->PBVOR();
    EXPECT_EQ(currentKey(), first);
    EXPECT_EQ(selectedItem(), first);
    window->PBZURUECK();
    EXPECT_EQ(currentKey(), last);
    EXPECT_EQ(selectedItem(), last);
    window->PBZURUECK();
    EXPECT_NE(currentKey(), last);
    EXPECT_EQ(selectedItem(), currentKey());

    // Changes answered Cancel: the window stays.
    const QString here = currentKey();
    window->catalogue()->FieldPut(Symbol("TYPUS"), QStringLiteral("geändert"));
    window->CHKPBSAVE();
    messages.answer(MessageAnswer::Cancel);
    window->PBVOR();
    EXPECT_EQ(currentKey(), here);
    EXPECT_EQ(messages.entries().size(), 1);
}

TEST_F(RecordCommandsTest, SearchesCancelledOrChosen)
{
    ASSERT_TRUE(open());
    choose("05030");
    const long record = window->catalogue()->RecNo();
    cancelSearch();
    window->PBSUCHEN();
    EXPECT_EQ(window->catalogue()->RecNo(), record);
    EXPECT_EQ(selectedItem(), QStringLiteral("05030"));

    // By text: lines begin with the text, in key order; typing finds the
    // first one that begins with what was typed.
    const QString text = storedText("01110");
    whenDialog<vexaclas::wdlgAuswahl>([text](vexaclas::wdlgAuswahl &d) {
        EXPECT_EQ(d.FieldNames(), (QStringList{"TYPUS", "CODE_NR"}));
        d.ui.SLEAUSWAHL->setText(text.left(12));
        EXPECT_EQ(d.ui.LSTAUSWAHL->CurrentItem(), text + QStringLiteral(" 01110"));
        d.ui.PBOK->click();
    });
    window->PBSUCHENAME();
    EXPECT_EQ(currentKey(), QStringLiteral("01110"));
    EXPECT_EQ(selectedItem(), QStringLiteral("01110"));
    // The server's notifications were on again: the window followed.
    EXPECT_EQ(window->STATE().NTOPO, 1);

    whenDialog<vexaclas::wdlgAuswahl>([](vexaclas::wdlgAuswahl &d) {
        EXPECT_EQ(d.FieldNames(), (QStringList{"CODE_NR", "TYPUS"}));
        d.ui.SLEAUSWAHL->setText(QStringLiteral("0503"));
        d.ui.PBOK->click();
    });
    window->PBSUCHEN();
    EXPECT_EQ(currentKey(), QStringLiteral("05030"));
}


TEST_F(RecordCommandsTest, DrawSendsTheCommandOfTheKindToTheHost)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    {
        objverwtest::HostInProcess host("15");
        const struct {
            const char *key;
            const char *command;  // nullptr: nothing is sent
        } cases[] = {
            {"01110", "pd-fläche 01110 "},
            {"03040", "pd-markierung 03040 "},
            {"02010", "pd-punkt 02010 "},
            {"01100", nullptr},  // a sub-group without a kind
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.key);
            choose(c.key);
            host.state.clearJournal();
            host.state.visible = false;
            window->PBDRAW();
            if (!c.command) {
                EXPECT_TRUE(host.state.commands().isEmpty());
                EXPECT_FALSE(host.state.visible);
                continue;
            }
            EXPECT_EQ(host.state.commands(), QStringList{QString::fromUtf8(c.command)});
            EXPECT_TRUE(host.state.visible);
            // Shown, then sent, then brought to the front.
            const QStringList journal = host.state.journalEntries();
            const auto at = [&](const QString &part) {
                for (int i = 0; i < journal.size(); ++i)
                    if (journal[i].contains(part))
                        return i;
                return -1;
            };
            EXPECT_LT(at("Visible"), at("SendCommand"));
            EXPECT_LT(at("SendCommand"), at("shown maximised"));
            EXPECT_LT(at("shown maximised"), at("to the front"));
        }
        EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
    }

    // No host ever reached: said at once, nothing waits.
    choose("01110");
    window->PBDRAW();
    EXPECT_EQ(clock.now(), 0ms);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Festsetzung zeichnen"));
    EXPECT_EQ(messages.entries()[0].text,
              QStringLiteral("Beim Zeichnen der Festsetzung ist ein Fehler aufgetreten.\r\n"
                             "(AutoCAD Map ist nicht gestartet.)\r\n"
                             "Bitte überprüfen Sie, ob AutoCAD Map\r\n"
                             "noch eine Eingabe erwartet und \r\n"
                             "starten Sie dann den Befehl erneut!"));
}
