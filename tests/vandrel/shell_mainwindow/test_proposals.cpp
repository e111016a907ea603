// Windows that open with a proposed text in the edit that has the focus, over
// a default installation: what the user types there replaces the proposal.

#include "tests/platform/gui/guitest.h"
#include "tests/platform/testtime.h"
#include "tests/vandrel/shell_mainwindow/shellfixture.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/xbase/table.h"
#include "tolvadb/dbfestsetz.h"
#include "vandrel/balances/wdtaflbildef.h"
#include "vandrel/catalogue/wdlgneuesprofil.h"
#include "vandrel/projects/wdlgacadstart.h"
#include "vandrel/projects/wdtaprojektneu.h"
#include "vandrel/install/defaulthome.h"
#include "vexaclas/wdlgeingabe.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using platform::Symbol;
using platform::Value;
using vandrel::MYSHELLWINDOW;

class ProposalTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QString error;
        ASSERT_TRUE(vandrel::createDefaultHome(home, &error)) << error.toStdString();
        platform::xbase::setProgramDirectory(home);
        auto ini = std::make_shared<outside::vexastd::IniFileSpec>(home + "Plandora.INI");
        vexaclas::SetGlobal(Symbol("OINI"), Value(std::static_pointer_cast<platform::Object>(ini)));
        tolvadb::dbFestsetz().ChkStdDBF();
        shell()->show();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        platform::xbase::setProgramDirectory({});
    }
};

// Whether the focus comes to a control of the window, as it does once the
// window is in front.
bool focusComesTo(QWidget *window)
{
    return QTest::qWaitFor([window] {
        QWidget *focus = QApplication::focusWidget();
        return focus && window->isAncestorOf(focus);
    }, testtime::ms(5000));
}

// What the edit holds after the user typed "Plan" where the focus is.
QString typedInto(QWidget *window, const std::function<QString()> &text)
{
    if (!focusComesTo(window))
        return QStringLiteral("<no focus>");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Plan"));
    return text();
}

// The same in a dialog shown modally, as its caller shows it; prepare acts
// first, once the dialog is in front.
QString typedIntoDialog(platform::gui::DialogWindow &d, const std::function<QString()> &text,
                        const std::function<void()> &prepare = {})
{
    QString typed;
    runModal(d, [&] {
        if (prepare && QTest::qWaitFor([&d] { return QApplication::activeWindow() == &d; }, testtime::ms(5000)))
            prepare();
        typed = typedInto(&d, text);
    });
    return typed;
}

// A window opened from the main window as its menu command opens it.
template <class W>
W *openFrom(MYSHELLWINDOW *shell)
{
    auto *w = new W(shell);
    w->Show();
    return w;
}

TEST_F(ProposalTest, TypingReplacesTheProposedText)
{
    const struct {
        const char *window;
        std::function<QString(MYSHELLWINDOW *)> typed;
    } cases[] = {
        {"new drawing, as \"Neu erstellen\" opens it",
         [](MYSHELLWINDOW *shell) {
             vandrel::WDLGACADSTART d(shell);
             d.setZEICHNUNGSNAME(QStringLiteral("ZEICHNG"));
             return typedIntoDialog(d, [&] { return d.ZEICHNUNGSNAME(); });
         }},
        {"input dialog, a text put in before it opens",
         [](MYSHELLWINDOW *shell) {
             vexaclas::wdlgEingabe d(shell);
             d.ui.SLEEINGABE->setText(QStringLiteral("Summe"));
             return typedIntoDialog(d, [&] { return d.ui.SLEEINGABE->text(); });
         }},
        {"input dialog, a text put in once it is open",
         [](MYSHELLWINDOW *shell) {
             vexaclas::wdlgEingabe d(shell);
             return typedIntoDialog(
                 d, [&] { return d.ui.SLEEINGABE->text(); },
                 [&] { d.ui.SLEEINGABE->setText(QStringLiteral("Summe")); });
         }},
        {"profile settings",
         [](MYSHELLWINDOW *shell) {
             vandrel::WDLGNEUESPROFIL d(shell, 2);
             d.setPROFILNAME(QStringLiteral("Innenstadt"));
             return typedIntoDialog(d, [&] { return d.PROFILNAME(); });
         }},
        {"project wizard, the proposed drawings folder reached by Tab",
         [](MYSHELLWINDOW *shell) {
             auto *wizard = openFrom<vandrel::WDTAPROJEKTNEU>(shell);
             QString typed = QStringLiteral("<no focus>");
             if (focusComesTo(wizard)) {
                 QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Nordpark"));
                 wizard->ui.PB_WEITER->click();
                 // Once round the wizard's controls, back to the entry.
                 for (int i = 0; i < 20; ++i) {
                     QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                     if (wizard->ui.SLE_NEU->hasFocus())
                         break;
                 }
                 typed = typedInto(wizard, [&] { return wizard->SLE_NEU(); });
             }
             wizard->EndWindow();
             return typed;
         }},
        {"balance schemas, the name of the first",
         [](MYSHELLWINDOW *shell) {
             auto *editor = openFrom<vandrel::WDTAFLBILDEF>(shell);
             const QString typed = typedInto(editor, [&] { return editor->CMBSCHEMA(); });
             editor->EndWindow();
             return typed;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        // No window manager gives the main window back the focus a window took.
        shell()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell(), testtime::ms(5000)));
        EXPECT_EQ(c.typed(shell()).toStdString(), "Plan");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
