// The object profile manager: list, current profile, copy, settings, delete,
// export and import.

#include "profilefixture.h"
#include "platform/core/filelocks.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/platform/qtprint.h"
#include "tests/platform/testtime.h"

#include <QDate>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

namespace {

using platform::Symbol;
using platform::Value;
using profiletest::ProfileTest;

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

TEST_F(ProfileTest, LoeschenLeavesACatalogueAnotherProgramHasOpen)
{
    for (const char *ext : {".DBF", ".CDX"}) {
        QFile f(home + "ZEMT0001" + ext);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    addProfiles({{"Alt", "ZEMT0001", ""}});
    storeInRegistry("Standard");
    ASSERT_NE(openProfiles(), nullptr);
    chooseFile("ZEMT0001");
    test_support::FlockPeer peer({home + "ZEMT0001.DBF"});
    ASSERT_TRUE(peer.holding());

    messages.answer(platform::MessageAnswer::Yes);
    profiles->ui.PBLOESCHEN->click();
    EXPECT_TRUE(QFile::exists(home + "ZEMT0001.DBF"));
    EXPECT_TRUE(QFile::exists(home + "ZEMT0001.CDX"));
    EXPECT_EQ(entries(), (QStringList{"Alt=ZEMT0001", "Standard=ZEMTSTD"}));
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_EQ(messages.entries()[1].caption, "Profil löschen");
    EXPECT_TRUE(messages.entries()[1].text.contains("ZEMT0001.DBF")) << messages.entries()[1].text.toStdString();
}

}  // namespace

namespace {

// Copy and import name the new profile alike: a taken name (compared whole
// and trimmed) grows by digits, an empty one is taken; the catalogue is a
// byte copy and the new profile is selected.
TEST_F(ProfileTest, CopyAndImportNameTheNewProfileAlike)
{
    addProfilesWithFiles({{"Test", "ZEMT0901", "t"}, {"Test1", "ZEMT0902", "t1"}, {"Alt", "ZEMT0903", "a"}});
    storeInRegistry("Standard");
    ASSERT_NE(openProfiles(), nullptr);
    QDir().mkpath(tmp.path() + "/Austausch");
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    const QString changed = "Neues Objektprofil|Der von Ihnen eingegebene Name ist bereits vorhanden!\r\n"
                            "Ich ändere den Namen zu ";
    struct Case {
        const char *typed;  // copy: the typed name; import: the file's name
        bool import;
        const char *name;
        QStringList boxes;
    };
    const Case cases[] = {
        {"Neu", false, "Neu", {}},
        {"Tes", false, "Tes", {}},
        {"  Alt  ", false, "Alt1", {changed + "Alt1"}},
        {"Test", false, "Test12", {changed + "Test1", changed + "Test12"}},
        {"", false, "1", {changed + "1"}},
        {"Test.oed", true, "Test123", {changed + "Test1", changed + "Test12", changed + "Test123"}},
        {"Ost.OED", true, "Ost", {}},
        {"Alt.Oed", true, "Alt12", {changed + "Alt1", changed + "Alt12"}},
        {"Plan.Oed.txt", true, "Plan.Oed.txt", {}},
    };
    // The standard profile drew number 1 of the counter "OBJPROF".
    long number = tolvadb::newCounterNumber("OBJPROF");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        chooseFile("ZEMT0903");
        const QStringList before = entries();
        QString source = catalogue("ZEMT0903");
        if (c.import) {
            source = tmp.path() + "/Austausch/" + c.typed;
            ASSERT_TRUE(platform::copyFile(catalogue("ZEMTSTD"), source).ok());
            scriptFiles({source});
            profiles->ui.PBIMPORT->click();
            EXPECT_EQ(chooserCalls(), QStringList{"Open|Objektdaten importieren|"});
            EXPECT_EQ(files->requests()[0].description + " (" + files->requests()[0].pattern + ")",
                      "Objektdaten-Export-Datei (*.OED)");
        } else {
            Dialog seen;
            answerDialog(c.typed, "kopiert", true, &seen);
            profiles->ui.PBNEU->click();
            EXPECT_EQ(seen.caption, "Profil erstellen");
            EXPECT_EQ(seen.offeredName, "");
            EXPECT_TRUE(seen.nameEditable);
        }
        const QString file = QString("ZEMT%1").arg(++number, 4, 10, QChar('0'));
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(entries().size(), before.size() + 1);
        EXPECT_TRUE(entries().contains(QString(c.name) + "=" + file)) << entries().join(' ').toStdString();
        EXPECT_EQ(selectedFile(), file);
        EXPECT_EQ(serverFile(), file);
        EXPECT_EQ(bytesOf(catalogue(file)), bytesOf(source));
        const QString info = c.import ? QString(c.typed).chopped(QString(c.typed).endsWith(".txt") ? 0 : 4) +
                                            " (importiert am " + today + ")"
                                      : QString("kopiert");
        EXPECT_EQ(rows().last(), QString(c.name) + "=" + file + "=" + info);
        EXPECT_EQ(profiles->ui.FTINFO->text(), info);
        EXPECT_EQ(statusText(), c.import ? file + " wurde erzeugt!" : file + ".DBF wurde aus ZEMT0903.DBF erzeugt!");
        // The files of the program stay where they were.
        EXPECT_EQ(platform::xbase::Table::resolveTableName("ZEMTSTD"), catalogue("ZEMTSTD"));
    }
    EXPECT_EQ(tolvadb::newCounterNumber("OBJPROF"), number + 1);
}

// A copy that fails (the source catalogue is gone, or the new number's file
// is in the way) leaves no row and no file; a cancelled dialog does nothing.
TEST_F(ProfileTest, ACopyThatFailsLeavesNoRow)
{
    addProfiles({{"Ohne Datei", "ZEMT0901", ""}});
    storeInRegistry("Standard");
    ASSERT_NE(openProfiles(), nullptr);
    const QStringList before = rows();
    chooseFile("ZEMT0901");

    const QString status = statusText();
    answerDialog("Kopie", "", false);
    profiles->ui.PBNEU->click();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(statusText(), status);

    const auto file = [](long n) { return QString("ZEMT%1").arg(n, 4, 10, QChar('0')); };
    const long next = tolvadb::newCounterNumber("OBJPROF") + 1;
    answerDialog("Kopie", "", true);
    profiles->ui.PBNEU->click();
    EXPECT_EQ(statusText(), file(next) + ".DBF nicht erzeugt!");
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(QFile::exists(home + file(next) + ".DBF"));
    EXPECT_EQ(selectedFile(), "ZEMT0901");
    EXPECT_EQ(serverFile(), "ZEMT0901");

    // A catalogue file of the next number that nobody lists is not overwritten.
    mainwindowtest::writeFile(home + file(next + 1) + ".DBF", "fremd");
    chooseFile("ZEMTSTD");
    answerDialog("Kopie", "", true);
    profiles->ui.PBNEU->click();
    EXPECT_EQ(statusText(), file(next + 2) + ".DBF wurde aus ZEMTSTD.DBF erzeugt!");
    EXPECT_EQ(bytesOf(home + file(next + 1) + ".DBF"), "fremd");
    EXPECT_EQ(rows().size(), before.size() + 1);
}

}  // namespace

namespace {

// "Einstellungen..": a name is refused only when another profile carries it
// whole; the current profile's new name goes to INI and registry.
TEST_F(ProfileTest, EinstellungenRenamesUnlessAnotherProfileHasTheName)
{
    addProfilesWithFiles({{"Test2", "ZEMT0902", "zwei"}, {"Test", "ZEMT0903", "eins"}, {"Standard2", "ZEMT0904", ""}});
    storeInRegistry("Test");
    ini->WriteString("System", "Profil", "Test");
    ASSERT_NE(openProfiles(), nullptr);
    struct Case {
        const char *file;
        const char *typed;
        bool ok;
        const char *refusedName;  // the warning's name; nullptr when accepted
        const char *stored;       // the profile's name afterwards
        const char *current;      // INI and registry afterwards
        bool nameEditable;
    };
    const Case cases[] = {
        // Unchanged, also while Test2 begins with it.
        {"ZEMT0903", "Test", true, nullptr, "Test", "Test", true},
        {"ZEMT0902", "Test", true, "Test", "Test2", "Test", true},
        {"ZEMT0902", " Standard ", true, "Standard", "Test2", "Test", true},
        {"ZEMT0902", "  ", true, "", "Test2", "Test", true},
        // Only a whole name is taken.
        {"ZEMT0902", "Stan", true, nullptr, "Stan", "Test", true},
        {"ZEMT0902", "Tes", false, nullptr, "Stan", "Test", true},
        // The current profile: its new name is stored as the current one.
        {"ZEMT0903", "  Neuer Test ", true, nullptr, "Neuer Test", "Neuer Test", true},
        // Names beginning with "Standard" cannot be edited.
        {"ZEMT0904", "Standard2", true, nullptr, "Standard2", "Neuer Test", false},
        {"ZEMTSTD", "Standard", true, nullptr, "Standard", "Neuer Test", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + "/" + c.typed);
        messages.clear();
        chooseFile(c.file);
        const QString oldInfo = profiles->ui.FTINFO->text();
        const QString oldName = profiles->ui.LSTPROFILE->CurrentItem();
        Dialog seen;
        answerDialog(c.typed, oldInfo + "+", c.ok, &seen);
        profiles->ui.PBEINSTELL->click();
        EXPECT_EQ(seen.caption, "Profil ändern");
        EXPECT_EQ(seen.offeredName, oldName);
        EXPECT_EQ(seen.offeredInfo, oldInfo);
        EXPECT_EQ(seen.nameEditable, c.nameEditable);
        const QStringList warning{"Objektprofil-Eigenschaften|Der Name '" + QString(c.refusedName) +
                                  "' ist bereits vergeben!"};
        EXPECT_EQ(boxes(), c.refusedName ? warning : QStringList());
        const bool saved = c.ok && !c.refusedName;
        EXPECT_TRUE(entries().contains(QString(c.stored) + "=" + c.file)) << entries().join(' ').toStdString();
        // The server stays on the profile selected in the list.
        EXPECT_EQ(selectedFile(), c.file);
        EXPECT_EQ(serverFile(), c.file);
        EXPECT_EQ(profiles->ui.FTINFO->text(), saved ? oldInfo + "+" : oldInfo);
        EXPECT_EQ(ini->GetString("System", "Profil"), c.current);
        EXPECT_EQ(vexaclas::Class_HKCU().GetString(tolvadb::kProfileRegistryKey, "Currentprofile"), c.current);
    }
    // The renamed current profile stays current and cannot be deleted.
    EXPECT_EQ(platform::RTrim(profiles->CAKTPROFIL()), "Neuer Test");
    EXPECT_EQ(profiles->ui.FTAKTPROFIL->text(), "Aktuelles Profil:\r\n" + QString("Neuer Test").leftJustified(80));
    chooseFile("ZEMT0903");
    EXPECT_FALSE(profiles->ui.PBLOESCHEN->isEnabled());
    EXPECT_EQ(tolvadb::GetCurrentProfile(), "ZEMT0903");
}

}  // namespace

namespace {

class ProfileExportTest : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        addProfilesWithFiles({{"Plan/Ost ", "ZEMT0901", ""}});
        storeInRegistry("Standard");
        ASSERT_NE(openProfiles(), nullptr);
        chooseFile("ZEMT0901");
        out = tmp.path() + "/Austausch/";
        QDir().mkpath(out);
    }
    QString out;
};

// The export offers the trimmed name with "/" as "_" and writes a byte copy
// of the catalogue; an existing file is replaced only after Yes.
TEST_F(ProfileExportTest, ExportCopiesTheCatalogueAndAsksBeforeReplacing)
{
    const QString target = out + "Ost.OED";
    scriptFiles({target});
    profiles->ui.PBEXPORT->click();
    EXPECT_EQ(chooserCalls(), QStringList{"Save|Objektdaten exportieren|Plan_Ost.OED"});
    EXPECT_EQ(files->saveRequests()[0].description + " (" + files->saveRequests()[0].pattern + ")",
              "Objektdaten-Export-Datei (*.OED)");
    EXPECT_EQ(bytesOf(target), bytesOf(catalogue("ZEMT0901")));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();

    const QString question = "Objektdaten exportieren|Dieser Ordner enthält bereits eine Datei namens " + target +
                             ".\r\nSoll die vorhandene Datei ersetzt werden?";
    struct Case {
        std::vector<platform::MessageAnswer> answers;
        QStringList files;  // what the dialog answers in turn
        bool replaced;
        int dialogs;
    };
    using A = platform::MessageAnswer;
    const Case cases[] = {
        {{A::Yes}, {target}, true, 1},
        {{A::Cancel}, {target}, false, 1},
        // No shows the dialog again, which offers the chosen path; cancelled there.
        {{A::No}, {target, ""}, false, 2},
        {{A::No, A::Yes}, {target, target}, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.join(',').toStdString() + " " + std::to_string(c.answers.size()));
        mainwindowtest::writeFile(target, "alt");
        messages.clear();
        for (A a : c.answers)
            messages.answer(a);
        scriptFiles(c.files);
        profiles->ui.PBEXPORT->click();
        EXPECT_EQ(bytesOf(target), c.replaced ? bytesOf(catalogue("ZEMT0901")) : QByteArray("alt"));
        EXPECT_EQ(boxes(), QStringList(c.answers.size(), question));
        ASSERT_EQ(messages.entries().size(), qsizetype(c.answers.size()));
        EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::WarningYesNoCancel);
        EXPECT_EQ(messages.entries()[0].defaultButton, A::No);
        ASSERT_EQ(chooserCalls().size(), c.dialogs);
        // Each dialog opens in the folder of the file chosen last.
        for (const auto &request : files->saveRequests())
            EXPECT_EQ(request.folder, QDir::cleanPath(out));
        if (c.dialogs > 1) {
            EXPECT_EQ(chooserCalls()[1], "Save|Objektdaten exportieren|" + target);
        }
    }
    // Without its catalogue file a profile exports nothing.
    QFile::remove(catalogue("ZEMT0901"));
    messages.clear();
    scriptFiles({out + "Leer.OED"});
    profiles->ui.PBEXPORT->click();
    EXPECT_FALSE(QFile::exists(out + "Leer.OED"));
    EXPECT_TRUE(messages.entries().isEmpty());
}

// A copy that fails is reported, and a file it was to replace stays as it was.
TEST_F(ProfileExportTest, AFailedExportWarnsAndLeavesTheTargetIntact)
{
    const QString held = out + "Belegt.OED";
    mainwindowtest::writeFile(held, "alt");
    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_TRUE(platform::holdInUse(holder.handle(), false));

    struct Case {
        QString target;
        std::vector<platform::MessageAnswer> answers;
    };
    const Case cases[] = {
        {held, {platform::MessageAnswer::Yes}},
        {tmp.path() + "/fehlt/Ost.OED", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        messages.clear();
        for (auto a : c.answers)
            messages.answer(a);
        scriptFiles({c.target});
        profiles->ui.PBEXPORT->click();
        ASSERT_EQ(messages.entries().size(), qsizetype(c.answers.size() + 1));
        const auto &warning = messages.entries().last();
        EXPECT_EQ(warning.kind, platform::MessageKind::Warning);
        EXPECT_EQ(warning.caption, "Objektdaten exportieren");
        EXPECT_FALSE(warning.text.isEmpty());
    }
    EXPECT_EQ(bytesOf(held), "alt");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/fehlt"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"Belegt.OED"});
}

// Another xBase reader takes the exported file for the catalogue table it is.
TEST_F(ProfileExportTest, AnExportedFileReadsAsTheCatalogueTable)
{
    const QString target = out + "Ost.OED";
    scriptFiles({target});
    profiles->ui.PBEXPORT->click();
    ASSERT_TRUE(QFile::exists(target));
    platform::xbase::Table table;
    ASSERT_TRUE(table.Open(catalogue("ZEMT0901"), true, true));
    const QString first = platform::RTrim(table.FieldGet(QStringLiteral("CODE_NR")).toString());
    const long count = long(table.RecCount());
    table.Close();

    QProcess python;
    // The reader takes a table by its extension .dbf only: it reads the
    // exported file under such a name.
    QFile::link(target, out + "ost.dbf");
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, dbf\n"
                                      "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                                      "t.open(dbf.READ_ONLY)\n"
                                      "print(len(t))\n"
                                      "print(t[0].code_nr.strip())\n"
                                      "print('TYPUS' in [f.upper() for f in t.field_names])\n",
                                      out + "ost.dbf"});
    ASSERT_TRUE(python.waitForFinished(testtime::ms(60000)));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{QString::number(count), first, "True"}));
}

// Only a table with the catalogue's fields CODE_NR and TYPUS is imported.
TEST_F(ProfileExportTest, AnImportThatIsNoCatalogueIsRefused)
{
    mainwindowtest::writeFile(out + "Text.OED", "Dies ist keine Tabelle.");
    ASSERT_TRUE(platform::xbase::Table::Create(out + "Liste.OED", {{"CODE_NR", 'C', 10, 0}, {"NAME", 'C', 20, 0}}));
    const QStringList before = rows();
    for (const char *name : {"Text.OED", "Liste.OED"}) {
        SCOPED_TRACE(name);
        messages.clear();
        scriptFiles({out + name});
        profiles->ui.PBIMPORT->click();
        EXPECT_EQ(boxes(), QStringList{"Objektdaten importieren|Die Datei " + out + name +
                                       " enthält keine Objektdaten und wird nicht importiert."});
        EXPECT_EQ(rows(), before);
        EXPECT_TRUE(platform::listFiles(home, "ZEMT0*.DBF") == QStringList{"ZEMT0901.DBF"});
    }
    // A cancelled dialog imports nothing either.
    messages.clear();
    scriptFiles({});
    profiles->ui.PBIMPORT->click();
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(rows(), before);
}

}  // namespace

namespace {

// The desktop's dialogs list the *.OED files in any letter case and nothing
// else, keep the program's windows from input, and leave the question about
// an existing file to the window.
TEST_F(ProfileTest, TheDesktopFileDialogsListExportFilesInAnyCase)
{
    const QString dir = tmp.path() + "/Dateien";
    for (const char *name : {"a.OED", "b.oed", "c.Oed", "d.dbf", "e.txt"})
        mainwindowtest::writeFile(dir + "/" + name, "x");
    addProfiles({{"Plan/Ost", "ZEMT0901", ""}});
    storeInRegistry("Standard");
    ASSERT_NE(openProfiles(), nullptr);
    chooseFile("ZEMT0901");
    mainwindowtest::writeFile(catalogue("ZEMT0901"), "x");

    struct Seen {
        QString title, selected;
        QStringList listed;
        bool confirms = true, native = true;
        Qt::WindowModality modality = Qt::NonModal;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    };
    const auto look = [&](Seen &seen) {
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen.title = d->windowTitle();
            seen.mode = d->acceptMode();
            seen.modality = d->windowModality();
            seen.confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
            seen.native = !d->testOption(QFileDialog::DontUseNativeDialog);
            seen.selected = d->selectedFiles().value(0).section('/', -1);
            auto *model = d->findChild<QFileSystemModel *>();
            ASSERT_NE(model, nullptr);
            bool loaded = false;
            QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString &path) {
                loaded = loaded || QDir(path) == QDir(dir);
            });
            d->setDirectory(dir);
            bustest::waitFor([&] { return loaded; });
            const QModelIndex root = model->index(dir);
            for (int i = 0; i < model->rowCount(root); ++i)
                seen.listed << model->index(i, 0, root).data().toString();
            seen.listed.sort();
            d->reject();
        });
    };
    Seen save, open;
    look(save);
    profiles->ui.PBEXPORT->click();
    look(open);
    profiles->ui.PBIMPORT->click();
    for (const Seen *seen : {&save, &open}) {
        EXPECT_EQ(seen->listed, (QStringList{"a.OED", "b.oed", "c.Oed"}));
        EXPECT_EQ(seen->modality, Qt::ApplicationModal);
        EXPECT_FALSE(seen->native);
    }
    EXPECT_EQ(save.title, "Objektdaten exportieren");
    EXPECT_EQ(save.mode, QFileDialog::AcceptSave);
    EXPECT_FALSE(save.confirms);
    EXPECT_EQ(save.selected, "Plan_Ost.OED");
    EXPECT_EQ(open.title, "Objektdaten importieren");
    EXPECT_EQ(open.mode, QFileDialog::AcceptOpen);
    EXPECT_TRUE(messages.entries().isEmpty());
}

}  // namespace

namespace {

// The name dialog by itself: the caption of its mode, names that cannot be
// edited, and the results of OK, Abbrechen and Esc.
TEST_F(ProfileTest, TheNameDialogShowsItsModeAndEndsWithOneOrTwo)
{
    const struct {
        int mode;
        const char *caption;
    } modes[] = {{1, "Profil erstellen"}, {2, "Profil ändern"}, {0, "Profil"}, {3, "Profil"}};
    for (const auto &m : modes) {
        vandrel::WDLGNEUESPROFIL dialog(nullptr, m.mode);
        EXPECT_EQ(dialog.Caption(), m.caption) << m.mode;
    }
    const struct {
        const char *name;
        bool editable;
    } names[] = {{"Standard", false}, {"Standard2", false}, {"standard", true}, {" Standard", true}, {"Test", true}};
    for (const auto &n : names) {
        vandrel::WDLGNEUESPROFIL dialog(nullptr, 2);
        dialog.setPROFILNAME(n.name);
        dialog.setPROFILINFO("Zeile 1\nZeile 2");
        EXPECT_EQ(dialog.PROFILNAME(), n.name);
        EXPECT_EQ(dialog.PROFILINFO(), "Zeile 1\nZeile 2");
        EXPECT_EQ(dialog.ui.SLENAME->isEnabled(), n.editable) << n.name;
    }
    const std::function<void(vandrel::WDLGNEUESPROFIL &)> ok = [](auto &d) { d.ui.PBOK->click(); };
    const std::function<void(vandrel::WDLGNEUESPROFIL &)> cancel = [](auto &d) { d.ui.PBABBRUCH->click(); };
    const std::function<void(vandrel::WDLGNEUESPROFIL &)> escape = [](auto &d) {
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    const struct {
        const char *how;
        std::function<void(vandrel::WDLGNEUESPROFIL &)> end;
        int result;
    } ends[] = {{"OK", ok, 1}, {"Abbrechen", cancel, 2}, {"Esc", escape, 2}};
    for (const auto &e : ends) {
        vandrel::WDLGNEUESPROFIL dialog(nullptr, 1);
        QTimer::singleShot(0, [&] { e.end(dialog); });
        dialog.Show();
        EXPECT_EQ(dialog.Result(), e.result) << e.how;
    }
}

}  // namespace

namespace {

// The program's own catalogue window does not block the program's own
// rebuilds: the standard catalogue made anew while the window has the old
// one open ends rebuilt, the window on the new table, showing its rows in
// the tree as in the form; a catalogue that goes for good while the window
// has it open stays, and the box names the window, not another process.
TEST_F(ProfileTest, TheProgramsOwnCatalogueWindowLetsGoOrIsNamed)
{
    ASSERT_TRUE(platform::copyFile(platform::resolveIn(home, "ZEMTSTD.DBF"), home + "ZEMT0001.DBF").ok());
    addProfiles({{"Alt", "ZEMT0001", ""}});
    // The user renamed an entry of the standard catalogue, and removed one
    // before it: the entry's record number in the old table is another
    // entry's in the new one.
    ASSERT_TRUE(cataloguehome::renameEntry(platform::resolveIn(home, "ZEMTSTD.DBF"), "01130", "Vorher WA"));
    {
        platform::xbase::Table table;
        ASSERT_TRUE(table.Open(platform::resolveIn(home, "ZEMTSTD.DBF"), false, false, "DBFCDX"));
        ASSERT_NE(cataloguehome::entryName(table, "01110"), "<missing>");
        ASSERT_TRUE(table.Delete() && table.Pack());
    }
    struct Case {
        const char *what;
        const char *current;  // the profile the catalogue window shows
        std::function<void()> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the standard catalogue made anew", "Standard",
         [this] {
             choose("01130");
             ASSERT_EQ(window->TVFESTSETZ()->GetItem(Symbol("01130"))->text(0), "01130 Vorher WA");
             ASSERT_FALSE(window->TVFESTSETZ()->GetItem(Symbol("01110")));
             // Deleted under the open window; the next opening of a catalogue
             // (at "Aktuell", at the next start) makes it anew.
             ASSERT_TRUE(QFile::remove(platform::resolveIn(home, "ZEMTSTD.DBF")));
             tolvadb::dbFestsetz().ChkStdDBF();
         },
         [this] {
             EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
             platform::xbase::Table t;
             ASSERT_TRUE(t.Open(platform::resolveIn(home, "ZEMTSTD.DBF"), true, true, "DBFCDX"));
             platform::xbase::Table master;
             ASSERT_TRUE(master.Open(platform::resolveIn(home, "ZEMT.DBF"), true, true, "DBFCDX"));
             EXPECT_EQ(t.RecCount(), master.RecCount());
             // The window stands on the new table.
             auto *server = dynamic_cast<tolvadb::dbObjVerw *>(window->Server());
             ASSERT_TRUE(server && server->Used());
             EXPECT_EQ(server->RecCount(), master.RecCount());
             // It shows the new rows: the tree as the form, on the entry it stood on.
             const QString name = cataloguehome::entryName(master, "01130");
             EXPECT_NE(name, "Vorher WA");
             EXPECT_EQ(currentKey(), "01130");
             EXPECT_EQ(window->ui.TYPUS->text().trimmed(), name);
             ASSERT_TRUE(window->TVFESTSETZ()->GetItem(Symbol("01130")));
             EXPECT_EQ(window->TVFESTSETZ()->GetItem(Symbol("01130"))->text(0), "01130 " + name);
             EXPECT_EQ(window->TVFESTSETZ()->GetSelectedItem(), window->TVFESTSETZ()->GetItem(Symbol("01130")));
             EXPECT_TRUE(window->TVFESTSETZ()->GetItem(Symbol("01110")));
             EXPECT_TRUE(server->Seek(Value(QStringLiteral("01130"))));
         }},
        {"a profile's catalogue deleted", "Alt",
         [this] {
             // The window keeps the catalogue of the profile that was current.
             storeInRegistry("Standard");
             ASSERT_NE(openProfiles(), nullptr);
             chooseFile("ZEMT0001");
             messages.answer(platform::MessageAnswer::Yes);
             profiles->ui.PBLOESCHEN->click();
         },
         [this] {
             EXPECT_TRUE(QFile::exists(home + "ZEMT0001.DBF"));
             EXPECT_EQ(entries(), (QStringList{"Alt=ZEMT0001", "Standard=ZEMTSTD"}));
             ASSERT_EQ(messages.entries().size(), 2);
             EXPECT_EQ(messages.entries()[1].caption, "Profil löschen");
             EXPECT_EQ(messages.entries()[1].text,
                       "Die Datei " + home + "ZEMT0001.DBF ist in diesem Programm im Fenster \u201E" +
                           window->Caption() + "\u201C geöffnet.\r\nDas Profil bleibt erhalten.");
             auto *server = dynamic_cast<tolvadb::dbObjVerw *>(window->Server());
             EXPECT_TRUE(server && server->Used());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        storeInRegistry(c.current);
        ASSERT_NE(open(), nullptr);
        ASSERT_NE(dynamic_cast<tolvadb::dbObjVerw *>(window->Server()), nullptr);
        messages.clear();
        c.act();
        c.check();
        if (profiles)
            profiles->EndWindow();
        profiles = nullptr;
        window->EndWindow();
        window = nullptr;
        settle();
    }
}

}  // namespace

namespace {

// A profile table damaged under the open window (cut inside its second row,
// or cut to its header) cannot clear a name: "Kopieren..." and
// "Einstellungen.." refuse with the reason on the last line of the box, and
// nothing is written.
TEST_F(ProfileTest, NamesAreRefusedWhileTheProfileTableCannotBeRead)
{
    addProfilesWithFiles({{"Test", "ZEMT0901", "t"}, {"Alt", "ZEMT0903", "a"}});
    storeInRegistry("Standard");
    const QString table = platform::resolveIn(home, "OBJPROF.DBF");
    const QByteArray sound = bytesOf(table);
    const int header = qFromLittleEndian<quint16>(sound.constData() + 8);
    const int record = qFromLittleEndian<quint16>(sound.constData() + 10);
    const QStringList catalogues = QDir(home).entryList({"ZEMT*"}, QDir::Files);
    const struct {
        const char *damage;
        int size;
        bool asked;  // the name dialog comes before the look
    } cuts[] = {{"cut inside the second row", header + record + record / 2, true}, {"cut to the header", header, false}};
    const struct {
        const char *button;
        QString caption;
    } buttons[] = {{"PBNEU", "Neues Objektprofil"}, {"PBEINSTELL", "Objektprofil-Eigenschaften"}};
    for (const auto &cut : cuts) {
        for (const auto &button : buttons) {
            SCOPED_TRACE(std::string(cut.damage) + " " + button.button);
            mainwindowtest::writeFile(table, sound);
            ASSERT_NE(openProfiles(), nullptr);
            chooseFile("ZEMTSTD");  // the first row
            {
                QFile f(table);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(cut.size));
            }
            const QByteArray damaged = bytesOf(table);
            messages.clear();
            if (cut.asked)
                answerDialog("Kopie", "k", true);
            profiles->callMethod(Symbol(button.button));
            const QStringList shown = boxes();
            ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
            const QStringList lines = shown.front().split("\r\n");
            EXPECT_EQ(lines.first(), button.caption + "|Die Objektprofile (ObjProf.DBF) können nicht gelesen werden; "
                                                      "der Name kann nicht geprüft werden. Es wurde nichts "
                                                      "gespeichert.");
            EXPECT_TRUE(lines.last().contains("ObjProf.DBF")) << lines.last().toStdString();
            EXPECT_EQ(bytesOf(table), damaged);
            EXPECT_EQ(QDir(home).entryList({"ZEMT*"}, QDir::Files), catalogues);
            profiles->EndWindow();
            settle();
        }
    }
}

}  // namespace
