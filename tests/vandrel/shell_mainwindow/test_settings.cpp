// The settings dialog writes every value with the type its readers expect,
// and the program's readers see them.

#include "outside/tolvaextr/wdlgextras.h"
#include "platform/registry/registry.h"
#include "shellfixture.h"
#include "vandrel/base/services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

using namespace vandrel;
using outside::tolvaextr::wdlgExtras;
using platform::Value;
using shelltest::kCU;
using shelltest::key;
using shelltest::ShellTest;
namespace reg = platform::registry;

namespace {

// Opens the key under HKEY_CURRENT_USER for reading and returns REG_NONE when it cannot be opened;
// otherwise the handle is closed again before the type is returned.
reg::DWORD typeOf(const QString &keyPath, const QString &name)
{
    reg::HKEY h = 0;
    if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, keyPath, 0, reg::KEY_READ, &h) != reg::ERROR_SUCCESS)
        return reg::REG_NONE;
    reg::DWORD type = reg::REG_NONE, size = 0;
    // With no data buffer the query only reports the value's type and size; type starts as
    // REG_NONE and the result code is not checked.
    reg::RegQueryValueEx(h, name, &type, nullptr, &size);
    reg::RegCloseKey(h);
    return type;
}

// Looks a control up by its object name; a missing one is recorded as a test failure that names
// it, and the pointer found is returned either way.
template <class T>
T *control(wdlgExtras &d, const char *name)
{
    T *c = d.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

}  // namespace

// The dialog starts with nothing stored, so its first state shows how missing values are read;
// after Save, each value's registry type is checked as well as what the program's readers return.
TEST_F(ShellTest, SettingsDialogWritesTypedValues)
{
    wdlgExtras dialog(shell(), QString::fromLatin1(kRegistryRoot));
    EXPECT_EQ(dialog.pages()->count(), 3);
    // Missing values as the program reads them: no asking, geometry kept.
    EXPECT_FALSE(control<QCheckBox>(dialog, "CHKBEENDEN")->isChecked());
    // Geometry keeping is the one box ticked when nothing is stored.
    EXPECT_TRUE(control<QCheckBox>(dialog, "CHKGROESSE")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dialog, "CHKACADENDE")->isChecked());

    control<QCheckBox>(dialog, "CHKBEENDEN")->setChecked(false);
    control<QCheckBox>(dialog, "CHKGROESSE")->setChecked(false);
    control<QCheckBox>(dialog, "CHKACADENDE")->setChecked(true);
    control<QRadioButton>(dialog, "RDBFONTCOURIER")->setChecked(true);
    control<QLineEdit>(dialog, "SLEPROFIL")->setText("Planung");
    control<QLineEdit>(dialog, "SLEPROTOTYP")->setText("/daten/proto.dwg");
    control<QCheckBox>(dialog, "CHKRASTERLADEN")->setChecked(true);
    control<QComboBox>(dialog, "CMBRASTERPROGRAMM")->setCurrentText("Tessel CAD Raster");
    control<QLineEdit>(dialog, "SLECADRASTER")->setText("/cad/raster.arx");
    // Save writes every page's values at once; nothing is in the registry before this.
    ASSERT_TRUE(dialog.Save());

    const QString extras = key("Extras");
    // Only one of text and number is compared for each row: text for REG_SZ, number for every
    // other type.
    struct Expected {
        const char *name;
        reg::DWORD type;
        QString text;  // for strings
        int number;    // for DWORDs
    };
    // Types differ between neighbouring values: Größe_Merken is a string "0" while the other boxes
    // are DWORDs, and Zusatz-CADOverlay is written as an empty string although the test never sets
    // it.
    const Expected values[] = {
        {"Allgemein-Beenden_Bestätigen", reg::REG_DWORD, {}, 0},
        {"Allgemein-Größe_Merken", reg::REG_SZ, "0", 0},
        {"Allgemein-ACADEnde_Bestätigen", reg::REG_DWORD, {}, 1},
        {"Allgemein-EditFont", reg::REG_DWORD, {}, 2},
        {"ACAD-Profil", reg::REG_SZ, "Planung", 0},
        {"ACAD-Prototyp", reg::REG_SZ, "/daten/proto.dwg", 0},
        {"Zusatz-Rasterladen", reg::REG_DWORD, {}, 1},
        {"Zusatz-Rasterprogramm", reg::REG_SZ, "Tessel CAD Raster", 0},
        {"Zusatz-CADOverlay", reg::REG_SZ, "", 0},
        {"Zusatz-CADRaster", reg::REG_SZ, "/cad/raster.arx", 0},
    };
    for (const Expected &e : values) {
        const QString name = QString::fromUtf8(e.name);
        EXPECT_EQ(typeOf(extras, name), e.type) << e.name;
        if (e.type == reg::REG_SZ)
            EXPECT_EQ(vexaclas::RegistryReadString(kCU, extras, name), e.text) << e.name;
        else
            EXPECT_EQ(vexaclas::RegistryReadInt(kCU, extras, name), e.number) << e.name;
    }
    // The chosen font's name is stored apart from the Extras values, as a string under the Fonts
    // subkey.
    EXPECT_EQ(typeOf(extras + "\\Fonts", "EditFont"), reg::REG_SZ);
    EXPECT_EQ(vexaclas::RegistryReadString(kCU, extras + "\\Fonts", "EditFont"), "Courier");

    // The exit sequence reads them: no question, no geometry.
    shell()->SetSize(QSize(300, 200));
    // No answers are queued, so any question the exit sequence asked would show up in messages;
    // confirming is off and keeping the size is off, so the 300 by 200 size must not reach
    // Fenster.
    EXPECT_TRUE(shell()->QueryClose());
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(vexaclas::RegistryReadInt(kCU, key("Fenster"), "Breite"), 0);

    // A second dialog shows what was stored.
    wdlgExtras again(nullptr, QString::fromLatin1(kRegistryRoot));
    // A dialog without a parent reads the same root, so it shows only what Save stored.
    EXPECT_FALSE(control<QCheckBox>(again, "CHKBEENDEN")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(again, "RDBFONTCOURIER")->isChecked());
    EXPECT_EQ(control<QLineEdit>(again, "SLEPROFIL")->text(), "Planung");
}

TEST_F(ShellTest, SettingsDialogShowsWhatTheExitSequenceDoes)
{
    // Each box is ticked exactly when the exit sequence asks (or saves the
    // geometry) with the value as stored, whatever its type.
    const Value none;
    struct Case {
        const char *what;
        // A nil Value means the value is not written at all.
        Value confirm, keepSize, askHost;  // nil: missing
        bool confirmTicked, keepSizeTicked, askHostTicked;
    };
    // Case by case: confirm is ticked for DWORD 1 and 7 but not for string "1"; keep-size is
    // unticked for the strings "0" and "0 " and ticked for DWORD 0, the string "1" and a missing
    // value.
    const Case cases[] = {
        {"a new installation", none, none, none, false, true, false},
        {"set by the dialog", Value(1), Value(QString("0")), Value(0), true, false, false},
        {"other numbers, a trailing blank", Value(7), Value(QString("0 ")), Value(1), true, false, true},
        {"the other type", Value(QString("1")), Value(0), Value(QString("1")), false, true, false},
        {"zero and any text", Value(0), Value(QString("1")), Value(7), false, true, true},
    };
    // The stubbed host always reports itself running, so the exit sequence can ask its host
    // question without a real host program.
    HostControl host;
    host.running = [] { return true; };
    host.quit = [] { return QString(); };
    host.show = [] { return QString(); };
    services().host = host;
    const QString extras = key("Extras");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are deleted first, so neither values nor geometry saved by the previous case's
        // QueryClose carry over.
        reg::RegDeleteKey(reg::HKEY_CURRENT_USER, extras);
        reg::RegDeleteKey(reg::HKEY_CURRENT_USER, key("Fenster"));
        const std::pair<const char *, const Value *> stored[] = {{"Allgemein-Beenden_Bestätigen", &c.confirm},
                                                                 {"Allgemein-Größe_Merken", &c.keepSize},
                                                                 {"Allgemein-ACADEnde_Bestätigen", &c.askHost}};
        for (const auto &[name, value] : stored) {
            if (!value->isNil()) {
                ASSERT_TRUE(vexaclas::RegistryWrite(kCU, extras, QString::fromUtf8(name), *value));
            }
        }

        wdlgExtras dialog(nullptr, QString::fromLatin1(kRegistryRoot));
        const bool confirmTicked = control<QCheckBox>(dialog, "CHKBEENDEN")->isChecked();
        const bool keepSizeTicked = control<QCheckBox>(dialog, "CHKGROESSE")->isChecked();
        const bool askHostTicked = control<QCheckBox>(dialog, "CHKACADENDE")->isChecked();
        EXPECT_EQ(confirmTicked, c.confirmTicked);
        EXPECT_EQ(keepSizeTicked, c.keepSizeTicked);
        EXPECT_EQ(askHostTicked, c.askHostTicked);

        // Two Yes answers cover both possible questions, so QueryClose succeeds whichever of them
        // is asked.
        messages.clear();
        messages.answer(platform::MessageAnswer::Yes);
        messages.answer(platform::MessageAnswer::Yes);
        ASSERT_TRUE(shell()->QueryClose());
        QStringList captions;
        for (const auto &e : messages.entries())
            captions << e.caption;
        // Expectations come from the dialog's boxes rather than from the table, so the dialog and
        // the exit sequence must read each stored value alike.
        EXPECT_EQ(captions.contains("Plandora Vandrel"), confirmTicked);
        EXPECT_EQ(captions.contains("Programmende"), askHostTicked);
        EXPECT_EQ(vexaclas::RegistryReadInt(kCU, key("Fenster"), "Breite") != 0, keepSizeTicked);
    }
}

TEST_F(ShellTest, SettingsCommandOpensTheDialogOnce)
{
    shell()->EXTRASVOREINSTELLUNGEN();
    const QList<wdlgExtras *> first = shell()->findChildren<wdlgExtras *>();
    ASSERT_EQ(first.size(), 1);
    wdlgExtras *dialog = first.front();
    EXPECT_TRUE(dialog->isVisible());
    // A second call (the menu item, or the directories command) brings the
    // open dialog forward instead of a second one.
    shell()->EXTRASVOREINSTELLUNGEN();
    shell()->EXTRASVERZEICHNISSE();
    // The list is unchanged, so both commands reused the open dialog.
    EXPECT_EQ(shell()->findChildren<wdlgExtras *>(), first);
    EXPECT_TRUE(dialog->isVisible());
    // Once it is closed, the command opens a new one.
    dialog->PBABBRUCH();
    EXPECT_FALSE(dialog->isVisible());
    shell()->EXTRASVOREINSTELLUNGEN();
    // Visible dialogs are counted because the cancelled one may still be a child of the main
    // window.
    int visible = 0;
    for (wdlgExtras *d : shell()->findChildren<wdlgExtras *>())
        visible += d->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
}
