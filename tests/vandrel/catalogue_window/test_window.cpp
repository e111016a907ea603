// The catalogue window opened from the main menu over the default
// installation's catalogue: construction, page linking, the once-a-second
// check, the save question and the pages by class name.

#include "objverwfixture.h"

#include "tests/platform/core/flock_peer.h"

#include "vandrel/catalogue/wdtaobjverwart.h"
#include "vandrel/catalogue/wdtaobjverwlayer.h"
#include "platform/gui/statusbar.h"

#include <QPushButton>

using namespace objverwtest;
using namespace std::chrono_literals;
using platform::MessageAnswer;
using platform::MessageKind;

namespace {

const char *const kCaptions[] = {"Topologie",      "flächenhaft",          "linear",
                                 "Symbol",         "Schraffur",            "Randsignaturen",
                                 "versetzte Polylinien", "breite/schmale Darst.", "Randsign. mit Polylinie",
                                 "Layer",          "Info"};

}  // namespace

TEST_F(ObjVerwTest, OpensFromTheMenuWithCaptionLogStatusAndElevenTabs)
{
    // No host: nothing of the construction waits on the program clock.
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open()) << boxes().join('\n').toStdString();
    EXPECT_EQ(clock.now(), 0ms);
    EXPECT_TRUE(messages.entries().isEmpty());

    EXPECT_EQ(window->Caption(), QStringLiteral("Objektverwaltung [Standard]"));
    EXPECT_EQ(logLines(), (QStringList{"Objektverwaltung öffnen (Objektverwaltung [Standard])",
                                       "Objektverwaltung öffnen (Objektverwaltung [Standard]) Daten gelesen"}));
    const long count = window->catalogue()->RecCount();
    EXPECT_GT(count, 100);
    EXPECT_EQ(shell()->GetStatusBar()->Message(),
              QStringLiteral("Ich habe ") + QString::number(count) + QStringLiteral(" Objekte geladen!"));
    EXPECT_FALSE(shell()->SHELLPROGBAR()->isVisible());
    EXPECT_FALSE(window->STATE().BUSY);
    EXPECT_FALSE(window->ui.CODE_NR->isEnabled());

    // The tree: the root, expanded, with the groups under it.
    platform::gui::TreeView *tree = window->TVFESTSETZ();
    ASSERT_TRUE(tree->GetItem(Symbol("ZEMTROOT")));
    EXPECT_TRUE(tree->GetItem(Symbol("ZEMTROOT"))->isExpanded());
    EXPECT_EQ(tree->GetParentItem(tree->GetItem(Symbol("01110")))->NameSym(), Symbol("01100"));

    // Eleven tabs in order, one page linked. Topology and layer pages are
    // their own classes, the others stand-ins so far.
    vandrel::MYTABCONTROL *tabs = window->TABCONTROL();
    ASSERT_EQ(tabs->TabCount(), 11);
    ASSERT_EQ(window->ATABS().size(), 11);
    EXPECT_TRUE(dynamic_cast<vandrel::WDTAOBJVERWART *>(window->ATABS()[0]));
    EXPECT_TRUE(dynamic_cast<vandrel::WDTAOBJVERWLAYER *>(window->ATABS()[9]));
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(kCaptions[i]));
        EXPECT_EQ(tabs->GetTabName(i), Symbol(vandrel::kObjVerwTabs[size_t(i)].symbol));
        EXPECT_EQ(tabs->ATABS()[i], window->ATABS()[i]);
        EXPECT_EQ(window->ATABS()[i]->isPlaceholder(), i != 0 && i != 9) << i;
        // The first entry is a group, and pages without controls have
        // nothing to edit: red.
        EXPECT_EQ(tabs->TabImage(tabs->GetTabName(i)), 1);
    }
    EXPECT_EQ(tabs->tabToolTip(3).left(6), QStringLiteral("Symbol"));
    EXPECT_EQ(tabs->CurrentTab(), Symbol("ART"));
    EXPECT_EQ(window->NAKTTAB(), 1);
    EXPECT_EQ(linkedPages(), QList<int>{1});

    // Without a host: one empty support folder, and the line types of
    // whatever *.LIN files the root folder holds after "continuous".
    EXPECT_EQ(window->SUPPORTPATH(), QStringList{QString()});
    EXPECT_EQ(window->LINETYPES().value(0), QStringLiteral("continuous"));
}

TEST_F(ObjVerwTest, ExactlyOnePageIsLinkedAfterEveryTabSwitch)
{
    registerHatchPage();
    ASSERT_TRUE(open());
    auto *hatch = dynamic_cast<HatchPage *>(window->ATABS()[4]);
    ASSERT_TRUE(hatch);
    for (int index : {4, 10, 0, 1, 4, 2}) {
        const int fillsBefore = hatch->fills;
        chooseTab(index);
        EXPECT_EQ(window->NAKTTAB(), index + 1);
        EXPECT_EQ(linkedPages(), QList<int>{index + 1}) << index;
        // The page shown is told to reload.
        if (index == 4) {
            EXPECT_GT(hatch->fills, fillsBefore);
        }
    }
    // Record changes reach the linked page only, after the window has
    // derived its state from the new record.
    chooseTab(4);
    const int fills = hatch->fills;
    choose("05030");
    EXPECT_GT(hatch->fills, fills);
    EXPECT_TRUE(hatch->Control<QCheckBox>("CHKHATCH")->isChecked());
    choose("01110");
    EXPECT_FALSE(hatch->Control<QCheckBox>("CHKHATCH")->isChecked());
    chooseTab(0);
    const int unlinkedFills = hatch->fills;
    choose("01110");
    EXPECT_EQ(hatch->fills, unlinkedFills);
    EXPECT_EQ(hatch->filledWhileReporting, 0);
}

TEST_F(ObjVerwTest, StateFollowsTheRecordTheTreeSelects)
{
    ASSERT_TRUE(open());
    choose("05030");  // a hatched area
    EXPECT_EQ(currentKey(), QStringLiteral("05030"));
    EXPECT_EQ(window->STATE().NTOPO, 1);
    EXPECT_TRUE(window->STATE().LSWSCHRAFF);
    EXPECT_TRUE(window->STATE().LFARBSCHRAFF);
    EXPECT_TRUE(window->ui.PBDRAW->isEnabled());
    choose("01000");  // a group: nothing to edit, nothing to draw
    EXPECT_EQ(window->STATE().NTOPO, 99);
    EXPECT_FALSE(window->STATE().LSWSCHRAFF);
    EXPECT_FALSE(window->ui.PBDRAW->isEnabled());
    choose("ZEMTROOT");  // past the last record
    EXPECT_TRUE(window->catalogue()->EoF());
    EXPECT_EQ(window->STATE().NTOPO, 99);
}

TEST_F(ObjVerwTest, AfterOneSecondApplyAndTabImagesFollowTheirPages)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    registerHatchPage();
    ASSERT_TRUE(open());
    auto *hatch = dynamic_cast<HatchPage *>(window->ATABS()[4]);
    ASSERT_TRUE(hatch);
    EXPECT_FALSE(hatch->isPlaceholder());
    EXPECT_TRUE(window->ATABS()[3]->isPlaceholder());
    vandrel::MYTABCONTROL *tabs = window->TABCONTROL();
    const auto image = [&](const char *tab) { return tabs->TabImage(Symbol(tab)); };

    choose("05030");
    EXPECT_FALSE(window->ui.PBSAVE->isEnabled());
    const int checks = hatch->checks;
    clock.advance(1s);
    EXPECT_EQ(platform::gui::runDueWindowTimers(), 1);
    // Every page is rechecked once, shown or not.
    EXPECT_EQ(hatch->checks, checks + 1);
    EXPECT_EQ(image("SCHRAFFUR"), 2);
    EXPECT_EQ(image("SBL"), 1);
    EXPECT_FALSE(window->ui.PBSAVE->isEnabled());

    // A changed field: Apply comes on at the next tick, not before.
    window->catalogue()->FieldPut(Symbol("TYPUS"), QStringLiteral("Bahnanlagen, geändert"));
    EXPECT_FALSE(window->ui.PBSAVE->isEnabled());
    clock.advance(1s);
    platform::gui::runDueWindowTimers();
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());
    EXPECT_TRUE(window->LGEAENDERT());

    // A page that tells the server of a change (-1) has the check run at once.
    messages.clear();
    messages.answer(MessageAnswer::No);
    choose("01110");
    clock.advance(1s);
    platform::gui::runDueWindowTimers();
    ASSERT_FALSE(window->ui.PBSAVE->isEnabled());
    choose("05030");
    window->catalogue()->FieldPut(Symbol("TYPUS"), QStringLiteral("Bahnanlagen, wieder geändert"));
    window->catalogue()->Notify(vandrel::kNotifyStateChanged);
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());

    // Another record (answered No): the hatch page's tab turns red.
    messages.answer(MessageAnswer::No);
    choose("01110");
    EXPECT_EQ(currentKey(), QStringLiteral("01110"));
    clock.advance(1s);
    platform::gui::runDueWindowTimers();
    EXPECT_EQ(image("SCHRAFFUR"), 1);
    EXPECT_FALSE(window->ui.PBSAVE->isEnabled());
}

namespace {

// The designation text of a key as stored in the table.
QString storedText(const QString &key)
{
    outside::vexaserv::MyServer s;
    if (!s.Init(tolvadb::GetCurrentProfile(), true, true, QStringLiteral("DBFCDX")))
        return QStringLiteral("<not opened>");
    for (s.GoTop(); !s.EoF(); s.Skip(1))
        if (platform::AllTrim(s.FieldGet(Symbol("CODE_NR")).toString()) == key)
            return platform::RTrim(s.FieldGet(Symbol("TYPUS")).toString());
    return QStringLiteral("<missing>");
}

}  // namespace

TEST_F(ObjVerwTest, SaveQuestionYesNoCancelAndYesOnALockedRecord)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    const QString original = storedText("05030");
    const auto edit = [&](const QString &text) {
        choose("05030");
        ASSERT_EQ(currentKey(), QStringLiteral("05030"));
        window->catalogue()->FieldPut(Symbol("TYPUS"), text);
        clock.advance(1s);
        platform::gui::runDueWindowTimers();
        ASSERT_TRUE(window->LGEAENDERT());
        messages.clear();
    };
    const auto questions = [&] {
        int n = 0;
        for (const auto &e : messages.entries())
            n += e.kind == MessageKind::QuestionYesNoCancel && e.caption == "Objektverwaltung" &&
                 e.text == "Soll ich die geänderten Daten speichern?";
        return n;
    };

    // Cancel: the window stays on its entry with its changes, the tree on
    // its item; asked once.
    edit(QStringLiteral("Geändert 1"));
    messages.answer(MessageAnswer::Cancel);
    choose("01110");
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(currentKey(), QStringLiteral("05030"));
    EXPECT_EQ(window->TVFESTSETZ()->GetSelectedItem()->NameSym(), Symbol("05030"));
    EXPECT_TRUE(window->LGEAENDERT());
    EXPECT_EQ(window->catalogue()->FieldGet(Symbol("TYPUS")).toString().trimmed(), QStringLiteral("Geändert 1"));
    EXPECT_EQ(storedText("05030"), original);

    // No: the changes are dropped, the window moves on.
    messages.clear();
    messages.answer(MessageAnswer::No);
    choose("01110");
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(currentKey(), QStringLiteral("01110"));
    EXPECT_FALSE(window->LGEAENDERT());
    EXPECT_EQ(storedText("05030"), original);
    clock.advance(1s);
    platform::gui::runDueWindowTimers();
    EXPECT_FALSE(window->ui.PBSAVE->isEnabled());

    // Yes with the record locked by another handle: said, nothing written,
    // the changes kept, the entry not left.
    edit(QStringLiteral("Geändert 2"));
    outside::vexaserv::MyServer other;
    ASSERT_TRUE(other.Init(tolvadb::GetCurrentProfile(), true, false, QStringLiteral("DBFCDX")));
    other.GoTo(window->catalogue()->RecNo());
    ASSERT_TRUE(other.RLock());
    messages.answer(MessageAnswer::Yes);
    choose("01110");
    EXPECT_EQ(questions(), 1);
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_EQ(messages.entries()[1].caption, QStringLiteral("Änderungen speichern"));
    EXPECT_EQ(messages.entries()[1].text, QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
    EXPECT_EQ(currentKey(), QStringLiteral("05030"));
    EXPECT_TRUE(window->LGEAENDERT());
    EXPECT_EQ(window->catalogue()->FieldGet(Symbol("TYPUS")).toString().trimmed(), QStringLiteral("Geändert 2"));
    EXPECT_EQ(storedText("05030"), original);
    other.Unlock();
    other.Close();

    // Yes: written, marked as the user's, the window moves on.
    messages.clear();
    messages.answer(MessageAnswer::Yes);
    choose("01110");
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(currentKey(), QStringLiteral("01110"));
    EXPECT_FALSE(window->LGEAENDERT());
    EXPECT_EQ(storedText("05030"), QStringLiteral("Geändert 2"));

    // No changes: no question.
    messages.clear();
    choose("05030");
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(window->catalogue()->FieldGet(Symbol("USERMOD")), Value(true));
}

TEST_F(ObjVerwTest, ClosingAsksTheSaveQuestionAndCancelKeepsTheWindow)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    choose("05030");
    window->catalogue()->FieldPut(Symbol("TYPUS"), QStringLiteral("Geändert"));
    clock.advance(1s);
    platform::gui::runDueWindowTimers();
    messages.answer(MessageAnswer::Cancel);
    EXPECT_FALSE(window->EndWindow());
    EXPECT_FALSE(window->isDestroyed());
    messages.answer(MessageAnswer::No);
    EXPECT_TRUE(window->EndWindow());
    settle();
    EXPECT_FALSE(window);
    EXPECT_EQ(logLines().last(), QStringLiteral("Objektverwaltung schliessen (Objektverwaltung [Standard])"));
}

TEST_F(ObjVerwTest, AMissingCatalogueOpensNoWindow)
{
    QFile::remove(platform::resolveIn(home, QStringLiteral("ZEMTSTD.DBF")));
    messages.clear();
    EXPECT_FALSE(open());
    // The profile lookup and the catalogue server have said why; the menu
    // command adds nothing.
    ASSERT_FALSE(messages.entries().isEmpty());
    EXPECT_EQ(messages.entries().last().caption, QStringLiteral("SYSTEMFEHLER"));
    EXPECT_EQ(messages.entries().last().text, QStringLiteral("ZEMTSTD.DBF nicht gefunden!"));
    EXPECT_TRUE(shell()->Children().isEmpty());
}

// A catalogue that another program holds exclusively: every open says why
// (the hold passes, so it is told each time, not once as a damage) and opens
// no window; once the other program has let go, the window opens.
TEST_F(ObjVerwTest, ACatalogueHeldByAnotherProgramSaysWhyAtEveryOpen)
{
    const QString path = platform::resolveIn(home, QStringLiteral("ZEMTSTD.DBF"));
    {
        test_support::FlockPeer peer({path}, true);
        ASSERT_TRUE(peer.holding());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            messages.clear();
            EXPECT_FALSE(open());
            EXPECT_EQ(boxes(), QStringList{QStringLiteral("SYSTEMFEHLER|Ich konnte die Datei ZEMTSTD.DBF nicht "
                                                          "öffnen!\r\nDie Datei ") +
                                           path + QStringLiteral(" wird von einem anderen Benutzer exklusiv verwendet.")});
            EXPECT_TRUE(shell()->Children().isEmpty());
        }
    }
    messages.clear();
    ASSERT_TRUE(open()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_GT(window->catalogue()->RecCount(), 100);
}

TEST_F(ObjVerwTest, TheCaptionNamesTheProfileWhoseFileIsTheWholeTableName)
{
    // A profile "Linien" on a copy of the standard catalogue, after one whose
    // file name is only the beginning of it.
    for (const char *ext : {".DBF", ".FPT"}) {
        const QString source = platform::findExisting(home + "ZEMTSTD" + ext);
        if (!source.isEmpty()) {
            ASSERT_TRUE(platform::copyFile(source, home + "ZEMT0001" + ext).ok());
        }
    }
    {
        tolvadb::dbObjProf profiles;
        ASSERT_TRUE(profiles.Init());
        for (const auto &[name, file] : {std::pair{"Kurz", "ZEMT000"}, std::pair{"Linien", "ZEMT0001"}}) {
            ASSERT_TRUE(profiles.Append());
            profiles.FieldPut(Symbol("NAME"), QString(name));
            profiles.FieldPut(Symbol("DATEI"), QString(file));
        }
        profiles.Close();
    }
    vexaclas::RegistryWrite(mainwindowtest::kCU, QString::fromLatin1(vandrel::kRegistryRoot),
                            QStringLiteral("Currentprofile"), Value(QStringLiteral("Linien")));
    ASSERT_TRUE(open()) << boxes().join('\n').toStdString();
    EXPECT_EQ(window->Caption(), QStringLiteral("Objektverwaltung [Linien]"));
}
