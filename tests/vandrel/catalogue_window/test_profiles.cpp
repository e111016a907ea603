// The object profile manager opened from the main menu over a program home
// made by the default installation (profile "Standard" on ZEMTSTD).

#include "objverwfixture.h"

#include "vandrel/catalogue/cataloguewindows.h"
#include "vandrel/catalogue/wdtaobjektprofil.h"
#include "vexaclas/registry.h"

#include <QLabel>
#include <functional>
#include <QPushButton>

namespace {

using objverwtest::ObjVerwTest;
using platform::Symbol;
using platform::Value;
using vandrel::WDTAOBJEKTPROFIL;

class ProfileTest : public ObjVerwTest {
protected:
    void SetUp() override
    {
        ObjVerwTest::SetUp();
        vandrel::registerProfileWindow();
    }
    void TearDown() override
    {
        if (profiles)
            profiles->EndWindow();
        platform::gui::WindowClasses::Unregister(Symbol("WDTAOBJEKTPROFIL"));
        ObjVerwTest::TearDown();
    }
    // Appends profile rows {name, file, info} in this order.
    static void addProfiles(const std::vector<std::array<const char *, 3>> &rows)
    {
        tolvadb::dbObjProf table;
        ASSERT_TRUE(table.Init());
        for (const auto &[name, file, info] : rows) {
            ASSERT_TRUE(table.Append());
            table.FieldPut(Symbol("NAME"), QString::fromUtf8(name));
            table.FieldPut(Symbol("DATEI"), QString::fromUtf8(file));
            table.FieldPut(Symbol("INFO"), QString::fromUtf8(info));
        }
        table.Close();
    }
    // The registry holds the current profile unless the CAD host is version
    // 15 (as the default INI says).
    void storeInRegistry(const QString &name)
    {
        ini->WriteString("System", "ACADVersion", "16");
        vexaclas::RegistryWrite(shelltest::kCU, QString::fromLatin1(vandrel::kRegistryRoot),
                                QStringLiteral("CurrentProfile"), Value(name));
    }
    // Another user's server on the row of a catalogue file, locked.
    static void lockRow(tolvadb::dbObjProf &other, const QString &file)
    {
        ASSERT_TRUE(other.Init());
        ASSERT_TRUE(other.Locate([&file](const platform::xbase::Table &t) {
            return platform::RTrim(t.FieldGet(QStringLiteral("DATEI")).toString()) == file;
        }));
        ASSERT_TRUE(other.RLock());
    }
    // Opens the window as the menu item does.
    WDTAOBJEKTPROFIL *openProfiles()
    {
        shell()->DispatchCommand(Symbol("OBJEKTPROFILE"));
        profiles = nullptr;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *candidate = dynamic_cast<WDTAOBJEKTPROFIL *>(w); candidate && !candidate->isDestroyed())
                profiles = candidate;
        return profiles;
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 1; i <= profiles->ui.LSTPROFILE->ItemCount(); ++i)
            out << profiles->ui.LSTPROFILE->item(i - 1)->text() + "=" +
                       profiles->ui.LSTPROFILE->GetItemValue(i).toString();
        return out;
    }
    QString selectedFile() const { return profiles->ui.LSTPROFILE->CurrentValue().toString(); }
    QString serverFile() const
    {
        return platform::RTrim(profiles->profiles().FieldGet(Symbol("DATEI")).toString());
    }
    // Chooses the entry of a catalogue file as the user does.
    void chooseFile(const QString &file)
    {
        for (int i = 1; i <= profiles->ui.LSTPROFILE->ItemCount(); ++i)
            if (profiles->ui.LSTPROFILE->GetItemValue(i).toString() == file)
                profiles->ui.LSTPROFILE->setCurrentRow(i - 1);
    }

    QPointer<WDTAOBJEKTPROFIL> profiles;
};

TEST_F(ProfileTest, TheMenuItemOpensTheSortedListWithTheCurrentProfileSelected)
{
    addProfiles({{"Zentrum", "ZEMT0001", "Innenstadt"}, {"Alt", "ZEMT0002", "alte Fassung"}});
    storeInRegistry("Zentrum");
    ASSERT_NE(openProfiles(), nullptr) << boxes().join('\n').toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(profiles->Caption(), QStringLiteral("Objektprofile"));
    EXPECT_EQ(entries(), (QStringList{"Alt=ZEMT0002", "Standard=ZEMTSTD", "Zentrum=ZEMT0001"}));
    EXPECT_EQ(selectedFile(), "ZEMT0001");
    EXPECT_EQ(serverFile(), "ZEMT0001");
    // The name as stored, with its trailing blanks.
    EXPECT_EQ(profiles->CAKTPROFIL(), QString("Zentrum").leftJustified(80));
    EXPECT_EQ(profiles->ui.FTAKTPROFIL->text(), "Aktuelles Profil:\r\n" + QString("Zentrum").leftJustified(80));
    EXPECT_EQ(profiles->ui.FTINFO->text(), "Innenstadt");
    // The current profile cannot be deleted.
    EXPECT_FALSE(profiles->ui.PBLOESCHEN->isEnabled());

    profiles->ui.PBOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(profiles.isNull() || profiles->isDestroyed());
}

// The stored name must match a whole profile name: a prefix, or a profile
// whose name begins with the stored one, is another profile.
TEST_F(ProfileTest, TheStoredNameSelectsTheProfileOfThatWholeName)
{
    struct Case {
        const char *registry;
        const char *iniProfile;
        const char *acadVersion;
        const char *selected;
        QString warning;
    };
    const Case cases[] = {
        {"Lin", "", "", "ZEMT0002", {}},
        {"Linien", "", "", "ZEMT0001", {}},
        {"  Linien  ", "", "", "ZEMT0001", {}},
        {"", "", "", "ZEMTSTD", {}},
        {"Li", "", "", "ZEMTSTD", "Objektprofil|Ich habe das Profil Li nicht gefunden! Ich setze das Standardprofil"},
        // With CAD host version 15 the INI holds the name.
        {"Lin", "Linien", "15", "ZEMT0001", {}},
        {"Lin", "Linien", "16", "ZEMT0002", {}},
        {"Lin", "", "15", "ZEMTSTD", {}},
    };
    addProfiles({{"Linien", "ZEMT0001", ""}, {"Lin", "ZEMT0002", ""}});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.registry) + "/" + c.iniProfile + "/" + c.acadVersion);
        storeInRegistry(c.registry);
        ini->WriteString("System", "Profil", c.iniProfile);
        ini->WriteString("System", "ACADVersion", c.acadVersion);
        messages.clear();
        ASSERT_NE(openProfiles(), nullptr);
        EXPECT_EQ(selectedFile(), c.selected);
        EXPECT_EQ(serverFile(), c.selected);
        EXPECT_EQ(boxes(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        profiles->EndWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A selection stands the server on the entry's own profile (by its file,
// also when one name begins with another) and applies the delete rule.
TEST_F(ProfileTest, ASelectionShowsThatProfileAndAppliesTheDeleteRule)
{
    addProfiles({{"Standard2", "ZEMT0001", "zweiter Standard"},
                 {"Test2", "ZEMT0002", "die zweite"},
                 {"Test", "ZEMT0003", "die erste"}});
    storeInRegistry("Test2");
    ASSERT_NE(openProfiles(), nullptr);
    ASSERT_FALSE(profiles->ui.PBLOESCHEN->isEnabled());

    struct Case {
        const char *file;
        const char *info;
        bool deletable;
    };
    const Case cases[] = {
        {"ZEMT0003", "die erste", true},
        {"ZEMTSTD", "Der vorgabemäßige Profilname", false},
        {"ZEMT0001", "zweiter Standard", true},
        {"ZEMT0002", "die zweite", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        chooseFile(c.file);
        EXPECT_EQ(serverFile(), c.file);
        EXPECT_EQ(profiles->ui.FTINFO->text(), c.info);
        EXPECT_EQ(profiles->ui.PBLOESCHEN->isEnabled(), c.deletable);
        // Selecting writes nothing: the current profile stays.
        EXPECT_EQ(platform::RTrim(profiles->CAKTPROFIL()), "Test2");
    }
}

TEST_F(ProfileTest, RefreshViewKeepsTheRecordAndLeavesDeletedProfilesOut)
{
    addProfiles({{"Alt", "ZEMT0001", "a"}, {"Neu", "ZEMT0002", "n"}});
    storeInRegistry("Alt");
    ASSERT_NE(openProfiles(), nullptr);
    chooseFile("ZEMT0002");
    {
        tolvadb::dbObjProf other;
        lockRow(other, "ZEMT0001");
        ASSERT_TRUE(other.Delete());
        other.Close();
    }
    profiles->REFRESHVIEW();
    EXPECT_EQ(entries(), (QStringList{"Neu=ZEMT0002", "Standard=ZEMTSTD"}));
    EXPECT_EQ(selectedFile(), "ZEMT0002");
    EXPECT_EQ(serverFile(), "ZEMT0002");
    EXPECT_EQ(profiles->ui.FTINFO->text(), "n");
}

}  // namespace

namespace {

// "Aktuell" and the double click take the selected entry's own profile (not
// the first whose name begins like it), write its name to INI and registry,
// and the profile lookup then gives its catalogue file.
TEST_F(ProfileTest, AktuellMakesTheSelectedProfileCurrentInIniAndRegistry)
{
    for (const char *file : {"ZEMT0001", "ZEMT0002"})
        ASSERT_TRUE(platform::copyFile(platform::resolveIn(home, "ZEMTSTD.DBF"), home + file + ".DBF").ok());
    addProfiles({{"Test2", "ZEMT0001", "zwei"}, {"Test", "ZEMT0002", "eins"}});
    storeInRegistry("Standard");
    ASSERT_NE(openProfiles(), nullptr);

    const std::function<void()> byButton = [this] { profiles->ui.PBAKTUELL->click(); };
    const std::function<void()> byDoubleClick = [this] {
        emit profiles->ui.LSTPROFILE->itemDoubleClicked(profiles->ui.LSTPROFILE->currentItem());
    };
    const struct {
        const char *file;
        const char *name;
        std::function<void()> make;
    } cases[] = {{"ZEMT0002", "Test", byButton}, {"ZEMT0001", "Test2", byDoubleClick}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chooseFile(c.file);
        ASSERT_TRUE(profiles->ui.PBLOESCHEN->isEnabled());
        c.make();
        EXPECT_EQ(vexaclas::Class_HKCU().GetString(tolvadb::kProfileRegistryKey, "Currentprofile"), c.name);
        EXPECT_EQ(ini->GetString("System", "Profil"), c.name);
        EXPECT_EQ(platform::RTrim(profiles->CAKTPROFIL()), c.name);
        EXPECT_EQ(profiles->ui.FTAKTPROFIL->text(), "Aktuelles Profil:\r\n" + QString(c.name).leftJustified(80));
        EXPECT_FALSE(profiles->ui.PBLOESCHEN->isEnabled());
        EXPECT_TRUE(profiles->ui.PBOK->isEnabled());
        EXPECT_EQ(tolvadb::GetCurrentProfile(), c.file);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    }
    // The next opening selects it again.
    profiles->EndWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(openProfiles(), nullptr);
    EXPECT_EQ(selectedFile(), "ZEMT0001");
}

}  // namespace

namespace {

TEST_F(ProfileTest, LoeschenAsksThenErasesTheCatalogueFilesAndTheRow)
{
    for (const char *ext : {".DBF", ".CDX"}) {
        QFile f(home + "ZEMT0001" + ext);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // "Alte" begins like "Alt": the selected entry's own files go.
    addProfiles({{"Alte", "ZEMT0002", ""}, {"Alt", "ZEMT0001", ""}});
    storeInRegistry("Standard");
    ASSERT_NE(openProfiles(), nullptr);
    chooseFile("ZEMT0001");

    messages.answer(platform::MessageAnswer::No);
    profiles->ui.PBLOESCHEN->click();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::WarningYesNo);
    EXPECT_EQ(messages.entries()[0].caption, "Profil löschen");
    EXPECT_EQ(messages.entries()[0].text, "Wollen Sie das Profil Alt\r\nwirklich löschen?");
    EXPECT_EQ(messages.entries()[0].defaultButton, platform::MessageAnswer::No);
    EXPECT_TRUE(QFile::exists(home + "ZEMT0001.DBF"));
    EXPECT_EQ(entries().size(), 3);

    messages.answer(platform::MessageAnswer::Yes);
    profiles->ui.PBLOESCHEN->click();
    EXPECT_FALSE(QFile::exists(home + "ZEMT0001.DBF"));
    EXPECT_FALSE(QFile::exists(home + "ZEMT0001.CDX"));
    EXPECT_EQ(entries(), (QStringList{"Alte=ZEMT0002", "Standard=ZEMTSTD"}));
    EXPECT_EQ(selectedFile(), "ZEMTSTD");
    EXPECT_EQ(serverFile(), "ZEMTSTD");
    EXPECT_FALSE(profiles->ui.PBLOESCHEN->isEnabled());
    EXPECT_TRUE(QFile::exists(platform::resolveIn(home, "ZEMTSTD.DBF")));
    // Neither the current nor the standard profile can be deleted by name.
    messages.clear();
    EXPECT_TRUE(profiles->callMethod(Symbol("PBLOESCHEN")));
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(entries().size(), 2);
}

}  // namespace

namespace {

TEST_F(ProfileTest, LoeschenUnderAForeignLockErasesNothing)
{
    QFile f(home + "ZEMT0001.DBF");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    addProfiles({{"Alt", "ZEMT0001", ""}});
    storeInRegistry("Standard");
    ASSERT_NE(openProfiles(), nullptr);
    chooseFile("ZEMT0001");
    tolvadb::dbObjProf other;
    lockRow(other, "ZEMT0001");

    messages.answer(platform::MessageAnswer::Yes);
    profiles->ui.PBLOESCHEN->click();
    EXPECT_TRUE(QFile::exists(home + "ZEMT0001.DBF"));
    EXPECT_EQ(entries(), (QStringList{"Alt=ZEMT0001", "Standard=ZEMTSTD"}));
    // Only the question was shown.
    EXPECT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(selectedFile(), "ZEMTSTD");
    other.Close();
}

}  // namespace
