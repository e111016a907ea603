// The new-drawing dialog on a project window: enabling, template sources,
// the template chooser, a missing template, names it refuses and its results.

#include "commandsfixture.h"

#include "platform/gui/filedialogs.h"
#include "vexaclas/core/registry.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

using namespace commandstest;
using vandrel::WDLGACADSTART;

class AcadStartDialogTest : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        project = open(QStringLiteral("Alpha"));
        ASSERT_TRUE(project);
        // Seeds the drawing name with "vorher" so the result cases can tell a dialog that kept it
        // (escape, close) from one that overwrote it ("Plan 7") or emptied it (Abbrechen).
        project->setCZEICHNUNG(QStringLiteral("vorher"));
    }
    vandrel::WDTAPM *project = nullptr;
};

TEST_F(AcadStartDialogTest, OkNeedsANameAndIgnoringNeedsATemplate)
{
    WDLGACADSTART d(project);
    EXPECT_EQ(d.Caption(), "Plandora Vandrel - Neue Zeichnung");
    EXPECT_EQ(d.ZEICHNUNGSNAME(), "NAMENLOS");
    EXPECT_TRUE(d.PROTOTYP().isEmpty());
    EXPECT_TRUE(d.ui.PB_OK->isEnabled());
    EXPECT_FALSE(d.ui.CHKB_PROTOTYP->isEnabled());
    // Each case types into one field and checks the widget that depends on it: OK needs a name
    // with more than blanks, so "   " disables it while " a " enables it, and the ignore box needs
    // a non-empty template path.
    const struct {
        QLineEdit *edit;
        const char *text;
        QWidget *follows;
        bool enabled;
    } cases[] = {
        {d.ui.SLE_ZEICHNUNGSNAME, "", d.ui.PB_OK, false},
        {d.ui.SLE_ZEICHNUNGSNAME, "   ", d.ui.PB_OK, false},  // blanks would make ".DWG"
        {d.ui.SLE_ZEICHNUNGSNAME, " a ", d.ui.PB_OK, true},
        {d.ui.SLE_PROTOTYP, "/vorlagen/a.dwt", d.ui.CHKB_PROTOTYP, true},
        {d.ui.SLE_PROTOTYP, "", d.ui.CHKB_PROTOTYP, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString() + " '" + c.text + "'");
        // Cleared first because keyClicks appends to whatever the previous case left in the same
        // field.
        c.edit->clear();
        QTest::keyClicks(c.edit, QString::fromUtf8(c.text));
        EXPECT_EQ(c.follows->isEnabled(), c.enabled);
    }
    // Ignoring the template locks its field and chooser.
    d.setPROTOTYP(QStringLiteral("/vorlagen/a.dwt"));
    // Each click toggles the box, so the first pass checks the locked state (checked, field and
    // chooser disabled) and the second checks the unlocked one.
    for (bool checked : {true, false}) {
        d.ui.CHKB_PROTOTYP->click();
        EXPECT_EQ(d.ui.CHKB_PROTOTYP->isChecked(), checked);
        EXPECT_EQ(d.ui.SLE_PROTOTYP->isEnabled(), !checked);
        EXPECT_EQ(d.ui.PB_PROTOTYP->isEnabled(), !checked);
    }
}

TEST_F(AcadStartDialogTest, TheTemplateComesFromTheRegistryElseTheIni)
{
    // The registry value wins whenever it is non-empty; only an empty registry value falls back to
    // the INI's Prototyp entry, and both empty leave the field empty.
    const struct {
        const char *registry, *ini, *shown;
    } cases[] = {
        {"/reg/a.dwt", "/ini/b.dwt", "/reg/a.dwt"},
        {"", "/ini/b.dwt", "/ini/b.dwt"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        // Both sources are rewritten in every pass so nothing carries over from the previous case,
        // and the dialog is built only after both writes, when the value is checked.
        vexaclas::RegistryWrite(mainwindowtest::kCU, mainwindowtest::key("Extras"), QStringLiteral("ACAD-Prototyp"),
                                Value(QString::fromUtf8(c.registry)));
        mainwindowtest::writeFile(home + "Plandora.INI", QByteArray("[ACAD]\r\nPrototyp=") + c.ini + "\r\n");
        WDLGACADSTART d(project);
        EXPECT_EQ(d.PROTOTYP(), QString::fromUtf8(c.shown));
        // The ignore box is enabled exactly when a non-empty template path is shown.
        EXPECT_EQ(d.ui.CHKB_PROTOTYP->isEnabled(), *c.shown != 0);
    }
}

TEST_F(AcadStartDialogTest, TheChooserLooksForTemplatesInTheSysFolder)
{
    // The first click gets this queued path as its answer; the second click gets a cancelled
    // choice, which empties the field.
    platform::gui::RecordingFileDialogs files;
    files.answer(QStringLiteral("/vorlagen/Plan.DWT"));
    WDLGACADSTART d(project);
    d.ui.PB_PROTOTYP->click();
    EXPECT_EQ(d.PROTOTYP(), "/vorlagen/Plan.DWT");
    EXPECT_TRUE(d.ui.CHKB_PROTOTYP->isEnabled());
    ASSERT_EQ(files.requests().size(), 1);
    const platform::gui::FileOpenRequest &r = files.requests()[0];
    EXPECT_EQ(r.caption, "Zeichnungsvorlagendatei suchen...");
    EXPECT_EQ(r.folder, tmp.path() + "/Plan/SYS/");
    EXPECT_EQ(r.description, "Zeichnungsvorlagendatei");
    EXPECT_EQ(r.pattern, "*.DWT");
    EXPECT_EQ(r.owner, &d);
    // A cancelled choice empties the field.
    d.ui.PB_PROTOTYP->click();
    EXPECT_TRUE(d.PROTOTYP().isEmpty());
    EXPECT_FALSE(d.ui.CHKB_PROTOTYP->isEnabled());
}

TEST_F(AcadStartDialogTest, ResultsAndWhatTheProjectWindowKeeps)
{
    const QString templ = home + "vorlage.dwt";
    mainwindowtest::writeFile(templ, "x");
    // Ok with an existing template keeps it; ok with a missing one warns once, empties the field
    // and still returns 1; ignoring tests nothing and clears LPROTOTYP. Abbrechen returns 0 and
    // empties the name, while escape and close return 2 and keep "vorher".
    const struct {
        const char *how;
        const char *templ;  // the template field
        bool ignore;
        int result;
        const char *kept;  // CZEICHNUNG afterwards
        bool prototype;
        const char *templAfter;
        bool warned;
    } cases[] = {
        {"ok", "vorlage.dwt", false, 1, "Plan 7", true, "vorlage.dwt", false},
        {"ok", "/fehlt/x.dwt", false, 1, "Plan 7", true, "", true},
        // Ignored: nothing is tested.
        {"ok", "/fehlt/x.dwt", true, 1, "Plan 7", false, "/fehlt/x.dwt", false},
        {"abbrechen", "", false, 0, "", true, "", false},
        {"esc", "", false, 2, "vorher", true, "", false},
        {"close", "", false, 2, "vorher", true, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.templ);
        messages.clear();
        // Reset in every pass so each case shows only what its own dialog changed on the project
        // window.
        project->setCZEICHNUNG(QStringLiteral("vorher"));
        project->setLPROTOTYP(true);
        WDLGACADSTART d(project);
        d.setZEICHNUNGSNAME(QStringLiteral("Plan 7"));
        d.setPROTOTYP(QString::fromUtf8(c.templ));
        if (c.ignore)
            d.ui.CHKB_PROTOTYP->click();
        // The lambda acts while the dialog runs modally, and Result is read after the modal run
        // ends.
        runModal(d, [&] {
            if (c.how == std::string("ok"))
                d.ui.PB_OK->click();
            else if (c.how == std::string("abbrechen"))
                d.ui.PB_ABBRUCH->click();
            else if (c.how == std::string("esc"))
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        });
        EXPECT_EQ(d.Result(), c.result);
        EXPECT_EQ(project->CZEICHNUNG(), QString::fromUtf8(c.kept));
        EXPECT_EQ(project->LPROTOTYP(), c.prototype);
        EXPECT_EQ(d.PROTOTYP(), QString::fromUtf8(c.templAfter));
        EXPECT_EQ(d.ZEICHNUNGSNAME(), "Plan 7");
        // Only the missing, not ignored template warns, and the text names the path that was set.
        if (c.warned) {
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].caption, "Zeichnungsvorlagendatei");
            EXPECT_EQ(messages.entries()[0].text,
                      "Die eingestellte Zeichnungsvorlagendatei\r\n/fehlt/x.dwt\r\nexistiert nicht!\r\nIch starte die "
                      "neue Zeichnung ohne Zeichnungsvorlagendatei!");
        } else {
            EXPECT_TRUE(messages.entries().isEmpty());
        }
    }
}

TEST_F(AcadStartDialogTest, ANameWithASlashIsRefusedAndTheDialogStaysOpen)
{
    WDLGACADSTART d(project);
    bool stillOpen = false;
    // Both attempts run inside one modal run, so isVisible after each shows that OK did not close
    // the dialog; Abbrechen then ends it with 0.
    runModal(d, [&] {
        d.setZEICHNUNGSNAME(QStringLiteral("../../ausserhalb"));
        d.ui.PB_OK->click();
        stillOpen = d.isVisible();
        // A blank name cannot be confirmed even by a direct call.
        d.setZEICHNUNGSNAME(QStringLiteral("  "));
        d.PB_OK();
        stillOpen = stillOpen && d.isVisible();
        d.ui.PB_ABBRUCH->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(d.Result(), 0);
    // Only the slash name produces a message; the blank name is refused without one.
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::Warning);
    EXPECT_TRUE(messages.entries()[0].text.contains("\"/\""));
    EXPECT_TRUE(messages.entries()[0].text.contains("../../ausserhalb"));
}

}  // namespace
