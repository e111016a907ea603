// The information tab of the project window: which save button a change
// enables, folders from the chooser, the two questions of "S&peichern",
// stores refused or failing, and that nothing is stored without a button.

#include "infotabfixture.h"

#include "tests/platform/core/flock_peer.h"

#include "platform/core/filenames.h"
#include "platform/xbase/table.h"
#include "tests/platform/testtime.h"
#include "vandrel/projects/pathnames.h"
#include "vandrel/base/services.h"

#include <QAbstractButton>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>

using namespace vandrel;
using namespace projecttest;
using platform::MessageAnswer;

namespace {

const QString kFirstQuestion = QStringLiteral(
    "Projektänderungen|Eine Änderung der Projektverzeichnisse führt möglicherweise dazu, daß Ihre bisher erzeugten "
    "Daten nicht mehr gefunden werden!\r\nWollen Sie die Änderungen trotzdem speichern?");
const QString kSecondQuestion = QStringLiteral(
    "Projektänderungen|Die Änderungen in der Projektverzeichnis-Struktur werden erst beim nächsten Öffnen des "
    "Projektes wirksam!\r\nSoll ich das Projekt jetzt schliessen?");

class InfoTabTest : public infotabtest::InfoTabTestOn<StandInProjectWindowTest> {};

}  // namespace

TEST_F(InfoTabTest, ShowsTheRecordAndEnablesTheButtonOfTheChangedEdit)
{
    EXPECT_EQ(info->ui.NAME->text().trimmed(), "Alpha");
    EXPECT_EQ(info->ui.Z_PFAD->text().trimmed(), "/plan/alpha/CAD/");
    EXPECT_EQ(info->ui.FIRSTTIME->text().trimmed(), "09:15:00");
    EXPECT_EQ(info->ui.INFO->toPlainText(), "Erste Zeile\nZweite Zeile");
    EXPECT_EQ(info->ui.NAME->toolTip(), "Projektname");
    EXPECT_TRUE(info->ui.Z_PFAD->isReadOnly());
    // Filling from the record is no change.
    EXPECT_FALSE(changeEnabled());
    EXPECT_FALSE(infoEnabled());
    w->registerServer()->Notify(platform::data::kNotifyRecordChange);
    EXPECT_FALSE(changeEnabled());
    EXPECT_FALSE(infoEnabled());

    info->ui.INFO->appendPlainText("Dritte Zeile");
    EXPECT_FALSE(changeEnabled());
    EXPECT_TRUE(infoEnabled());
    info->ui.PB_CHANGEINFO->setEnabled(false);
    info->ui.NAME->setText("Alpha Nord");
    EXPECT_TRUE(changeEnabled());
    EXPECT_FALSE(infoEnabled());
    // Without DIRSEL.BMP the folder buttons keep their text.
    w->widget()->grab();
    EXPECT_EQ(info->ui.PBSUCHEZ_PFAD->text(), "...");
}

TEST_F(InfoTabTest, AChosenFolderIsShownWithoutAndKeptWithTheFinalSlash)
{
    chosen.clear();  // cancelled
    info->ui.PBSUCHEZ_PFAD->click();
    EXPECT_EQ(titles, QStringList{"Bitte Verzeichnis wählen"});
    EXPECT_FALSE(changeEnabled());
    EXPECT_EQ(info->ui.Z_PFAD->text().trimmed(), "/plan/alpha/CAD/");

    const struct {
        QAbstractButton *button;
        const char *field;
    } buttons[] = {{info->ui.PBSUCHEZ_PFAD, "Z_PFAD"}, {info->ui.PBSUCHER_PFAD, "R_PFAD"},
                   {info->ui.PBSUCHES_PFAD, "S_PFAD"}, {info->ui.PBSUCHET_PFAD, "T_PFAD"},
                   {info->ui.PBSUCHEK_PFAD, "K_PFAD"}, {info->ui.PBSUCHEM_PFAD, "M_PFAD"}};
    for (const auto &b : buttons) {
        info->ui.PB_CHANGE->setEnabled(false);
        chosen = QStringLiteral("/neu/") + QString::fromLatin1(b.field).toLower();
        b.button->click();
        EXPECT_TRUE(changeEnabled()) << b.field;
        EXPECT_EQ(info->Control<QLineEdit>(b.field)->text(), chosen) << b.field;
        EXPECT_EQ(info->field(b.field).toString().trimmed(), chosen + "/") << b.field;
        EXPECT_EQ(stored(b.field), folderOf(projects[0], b.field)) << "nothing is stored yet";
    }
    chosen = QStringLiteral("/");  // the root keeps its one slash
    info->ui.PBSUCHEZ_PFAD->click();
    EXPECT_EQ(info->field("Z_PFAD").toString().trimmed(), "/");
}

TEST_F(InfoTabTest, NoAtTheFirstQuestionRestoresNameAndFoldersButKeepsTheDescription)
{
    chosen = QStringLiteral("/neu/cad");
    info->ui.PBSUCHEZ_PFAD->click();
    info->ui.NAME->setText("Alpha Neu");
    info->ui.INFO->setPlainText("Neue Beschreibung");
    messages.answer(MessageAnswer::No);
    info->ui.PB_CHANGE->click();
    EXPECT_EQ(boxes(), QStringList{kFirstQuestion});
    EXPECT_EQ(info->ui.Z_PFAD->text().trimmed(), "/plan/alpha/CAD/");
    EXPECT_EQ(info->ui.NAME->text().trimmed(), "Alpha");
    EXPECT_FALSE(changeEnabled());
    EXPECT_EQ(info->ui.INFO->toPlainText(), "Neue Beschreibung");
    EXPECT_TRUE(infoEnabled());
    EXPECT_EQ(stored("Z_PFAD"), "/plan/alpha/CAD/");

    // The description's button stores it, with the restored folders.
    info->ui.PB_CHANGEINFO->click();
    EXPECT_FALSE(infoEnabled());
    EXPECT_EQ(stored("INFO"), "Neue Beschreibung");
    EXPECT_EQ(stored("Z_PFAD"), "/plan/alpha/CAD/");
    EXPECT_EQ(stored("NAME"), "Alpha");
}

TEST_F(InfoTabTest, YesThenNoStoresAndKeepsTheWindowOpen)
{
    chosen = QStringLiteral("/neu/cad");
    info->ui.PBSUCHEZ_PFAD->click();
    messages.answer(MessageAnswer::Yes);
    messages.answer(MessageAnswer::No);
    info->ui.PB_CHANGE->click();
    EXPECT_EQ(boxes(), (QStringList{kFirstQuestion, kSecondQuestion}));
    EXPECT_EQ(stored("Z_PFAD"), "/neu/cad/");
    EXPECT_FALSE(changeEnabled());
    EXPECT_EQ(window("Alpha"), w);
    // The pages keep the folders they were built with; the property answers the stored one.
    EXPECT_EQ(page(w, "ZEICHNUNGEN")->pfad, "/plan/alpha/CAD/");
    EXPECT_EQ(w->Z_PFAD(), "/neu/cad/");
}

// A stored record changes the register as a new project does, so the
// explorer hears of it through the main window's flag; a save that stores
// nothing tells nobody.
TEST_F(InfoTabTest, WhatIsStoredIsToldToTheExplorer)
{
    const struct {
        const char *what;
        const char *name;
        QAbstractButton *button;
        QList<MessageAnswer> answers;
        bool told;
    } cases[] = {
        {"No at the first question", "Alpha Neu", info->ui.PB_CHANGE, {MessageAnswer::No}, false},
        {"a name another project has", "Beta", info->ui.PB_CHANGE, {MessageAnswer::Yes}, false},
        {"renamed, the window kept", "Alpha Neu", info->ui.PB_CHANGE, {MessageAnswer::Yes, MessageAnswer::No}, true},
        {"renamed with the description", "Alpha Nord", info->ui.PB_CHANGEINFO, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shell()->setPROJEKTCHANGED(false);
        messages.clear();
        for (MessageAnswer a : c.answers)
            messages.answer(a);
        info->ui.NAME->setText(QString::fromUtf8(c.name));
        c.button->setEnabled(true);
        c.button->click();
        EXPECT_EQ(shell()->PROJEKTCHANGED(), c.told);
        EXPECT_EQ(stored("NAME") == QString::fromUtf8(c.name), c.told);
    }
}

TEST_F(InfoTabTest, AStoreUnderAnotherLockSaysNothingWasSaved)
{
    // Another handle holds the record's lock, as another workstation would.
    platform::xbase::Table other;
    ASSERT_TRUE(other.Open(platform::resolveIn(home, "PROJEKTE.DBF")));
    ASSERT_TRUE(other.GoTo(1));
    ASSERT_TRUE(other.RLock());

    info->ui.INFO->setPlainText("Gesperrt");
    info->ui.PB_CHANGEINFO->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().front().startsWith("Projektänderungen|Die Änderungen konnten nicht gespeichert werden!"))
        << boxes().front().toStdString();
    EXPECT_TRUE(infoEnabled());
    EXPECT_EQ(info->ui.INFO->toPlainText(), "Gesperrt");
    EXPECT_EQ(stored("INFO"), "Erste Zeile\r\nZweite Zeile");

    messages.clear();
    chosen = QStringLiteral("/neu/cad");
    info->ui.PBSUCHEZ_PFAD->click();
    info->ui.PB_CHANGE->click();  // Yes: the store fails, so no second question
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().front(), kFirstQuestion);
    EXPECT_TRUE(changeEnabled());
    EXPECT_EQ(info->ui.Z_PFAD->text(), "/neu/cad");
    EXPECT_EQ(stored("Z_PFAD"), "/plan/alpha/CAD/");

    // Once the lock is gone the same button stores.
    other.Unlock();
    messages.clear();
    messages.answer(MessageAnswer::Yes);
    messages.answer(MessageAnswer::No);
    info->ui.PB_CHANGE->click();
    EXPECT_EQ(stored("Z_PFAD"), "/neu/cad/");
    EXPECT_EQ(stored("INFO"), "Gesperrt");
}

TEST_F(InfoTabTest, ANameThatCannotFindTheProjectIsRefused)
{
    const struct {
        QString name;
        QString box;
    } cases[] = {
        {"", "Projektänderungen|Bitte geben Sie einen Projektnamen ein! Es wurde nichts gespeichert."},
        {"   ", "Projektänderungen|Bitte geben Sie einen Projektnamen ein! Es wurde nichts gespeichert."},
        {"beta ", "Projektänderungen|Das Projekt >beta< existiert bereits! Bitte geben Sie einen anderen "
                  "Projektnamen ein. Es wurde nichts gespeichert."},
        {"BEBAUUNGSPLAN SÜD", "Projektänderungen|Das Projekt >BEBAUUNGSPLAN SÜD< existiert bereits! Bitte geben "
                              "Sie einen anderen Projektnamen ein. Es wurde nichts gespeichert."},
    };
    for (const auto &c : cases) {
        for (QAbstractButton *button : {static_cast<QAbstractButton *>(info->ui.PB_CHANGE),
                                        static_cast<QAbstractButton *>(info->ui.PB_CHANGEINFO)}) {
            messages.clear();
            info->ui.NAME->setText(c.name);
            button->setEnabled(true);
            button->click();  // PB_CHANGE: Yes at the first question
            EXPECT_EQ(boxes().last(), c.box) << c.name.toStdString();
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(stored("NAME"), "Alpha");
        }
    }
    // A name that only begins like another project's is fine.
    messages.clear();
    info->ui.NAME->setText("Bet");
    info->ui.PB_CHANGEINFO->setEnabled(true);
    info->ui.PB_CHANGEINFO->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(stored("NAME"), "Bet");
}

// A name is checked against the names the register holds, whatever its
// indexes say: a peer added a project without the name index, and another
// program holds that index, so it cannot be rebuilt; the names are read from
// the table itself. A register whose names cannot be read (a header that
// counts records the file does not hold) clears no name: each save is
// refused with the reason on the last line of its box, and nothing is stored.
TEST_F(InfoTabTest, ANameIsCheckedAgainstTheNamesTheRegisterHolds)
{
    {
        platform::xbase::Table peer;
        ASSERT_TRUE(peer.Open(platform::resolveIn(home, "PROJEKTE.DBF"), true, false, "DBFNTX"));
        ASSERT_TRUE(peer.Append() && peer.FieldPut("NAME", "Fremd") && peer.FieldPut("P_NR", 900) && peer.Close());
    }
    test_support::FlockPeer other({platform::resolveIn(home, "PROJEKTE.NTX")});
    ASSERT_TRUE(other.holding());
    const auto save = [this](const char *name, QAbstractButton *button) {
        messages.clear();
        info->ui.NAME->setText(QString::fromUtf8(name));
        button->setEnabled(true);
        button->click();  // PB_CHANGE: Yes at the first question
    };
    QAbstractButton *const buttons[] = {info->ui.PB_CHANGE, info->ui.PB_CHANGEINFO};
    for (const char *name : {"Beta", "Fremd"}) {  // taken, taken past the index
        for (QAbstractButton *button : buttons) {
            SCOPED_TRACE(std::string(name) + " " + button->objectName().toStdString());
            save(name, button);
            EXPECT_EQ(boxes().last(), "Projektänderungen|Das Projekt >" + QString::fromUtf8(name) +
                                          "< existiert bereits! Bitte geben Sie einen anderen Projektnamen ein. "
                                          "Es wurde nichts gespeichert.");
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(stored("NAME"), "Alpha");
        }
    }
    save("Gamma", info->ui.PB_CHANGEINFO);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(stored("NAME"), "Gamma");

    // Another program's header counts records the file does not hold.
    {
        QFile dbf(platform::resolveIn(home, "PROJEKTE.DBF"));
        ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dbf.seek(4));
        ASSERT_EQ(dbf.write(QByteArray("\x40\0\0\0", 4)), 4);
    }
    const QByteArray before = registerBytes();
    for (const char *name : {"Beta", "Delta"}) {  // taken, free
        for (QAbstractButton *button : buttons) {
            SCOPED_TRACE(std::string(name) + " " + button->objectName().toStdString());
            save(name, button);
            ASSERT_FALSE(boxes().isEmpty());
            const QStringList lines = boxes().last().split(QStringLiteral("\r\n"));
            EXPECT_EQ(lines.first(), "Projektänderungen|Das Projektverzeichnis PROJEKTE.DBF kann nicht gelesen "
                                     "werden; der Projektname kann nicht geprüft werden. Es wurde nichts "
                                     "gespeichert.");
            EXPECT_TRUE(lines.last().contains("PROJEKTE.DBF")) << boxes().last().toStdString();
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(registerBytes(), before);
        }
    }
}

// The name of a deleted project is free again, as it is for a new project.
TEST_F(InfoTabTest, TheNameOfADeletedProjectIsFree)
{
    {
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(s.Init("PROJEKTE") && s.SetIndex("PROJEKTE") && s.SetIndex("PROJ_NR"));
        ASSERT_TRUE(s.GoTo(2) && s.RLock(2) && s.Delete() && s.Commit());
    }
    ASSERT_EQ(stored("NAME", 2), "Beta");
    info->ui.NAME->setText("Beta");
    info->ui.PB_CHANGEINFO->setEnabled(true);
    info->ui.PB_CHANGEINFO->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(stored("NAME"), "Beta");
}

TEST_F(InfoTabTest, ClosingWithUnsavedEditsLeavesTheRegisterUnchanged)
{
    const QByteArray before = registerBytes();
    chosen = QStringLiteral("/neu/cad");
    info->ui.PBSUCHEZ_PFAD->click();
    info->ui.NAME->setText("Umbenannt");
    info->ui.INFO->setPlainText("Ungespeichert");
    w->EndWindow();
    settle();
    EXPECT_EQ(window("Alpha"), nullptr);
    EXPECT_EQ(registerBytes(), before);

    // Read from outside (python3-dbfread): the record is as the fixture wrote it.
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import sys, dbfread\n"
                                   "r = list(dbfread.DBF(sys.argv[1], encoding='cp1252'))[0]\n"
                                   "print(r['NAME'].strip()); print(r['Z_PFAD'].strip()); print(repr(r['INFO']))",
                             platform::resolveIn(home, "PROJEKTE.DBF")});
    ASSERT_TRUE(python.waitForFinished(testtime::ms(30000)));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split('\n'),
              (QStringList{"Alpha", "/plan/alpha/CAD/", "'Erste Zeile\\r\\nZweite Zeile'", ""}));
}

TEST_F(InfoTabTest, DirselBitmapFoundWithoutCaseReplacesTheButtonText)
{
    QImage picture(26, 26, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    ASSERT_TRUE(picture.save(home + "DirSel.bmp", "BMP"));
    w->Show();
    w->widget()->grab();
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(info->ui.PBSUCHEZ_PFAD),
                                    static_cast<QAbstractButton *>(info->ui.PBSUCHEM_PFAD)}) {
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->icon().isNull());
    }
}
