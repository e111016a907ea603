// The settings dialog writes every value with the type its readers expect,
// and the program's readers see them.

#include "outside/tolvaextr/wdlgextras.h"
#include "platform/registry/registry.h"
#include "shellfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

using namespace vandrel;
using outside::tolvaextr::wdlgExtras;
using shelltest::kCU;
using shelltest::key;
using shelltest::ShellTest;
namespace reg = platform::registry;

namespace {

reg::DWORD typeOf(const QString &keyPath, const QString &name)
{
    reg::HKEY h = 0;
    if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, keyPath, 0, reg::KEY_READ, &h) != reg::ERROR_SUCCESS)
        return reg::REG_NONE;
    reg::DWORD type = reg::REG_NONE, size = 0;
    reg::RegQueryValueEx(h, name, &type, nullptr, &size);
    reg::RegCloseKey(h);
    return type;
}

template <class T>
T *control(wdlgExtras &d, const char *name)
{
    T *c = d.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

}  // namespace

TEST_F(ShellTest, SettingsDialogWritesTypedValues)
{
    wdlgExtras dialog(shell(), QString::fromLatin1(kRegistryRoot));
    EXPECT_EQ(dialog.pages()->count(), 3);
    // Defaults of missing values: asking on, geometry kept.
    EXPECT_TRUE(control<QCheckBox>(dialog, "CHKBEENDEN")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, "CHKGROESSE")->isChecked());

    control<QCheckBox>(dialog, "CHKBEENDEN")->setChecked(false);
    control<QCheckBox>(dialog, "CHKGROESSE")->setChecked(false);
    control<QCheckBox>(dialog, "CHKACADENDE")->setChecked(true);
    control<QRadioButton>(dialog, "RDBFONTCOURIER")->setChecked(true);
    control<QLineEdit>(dialog, "SLEPROFIL")->setText("Planung");
    control<QLineEdit>(dialog, "SLEPROTOTYP")->setText("/daten/proto.dwg");
    control<QCheckBox>(dialog, "CHKRASTERLADEN")->setChecked(true);
    control<QComboBox>(dialog, "CMBRASTERPROGRAMM")->setCurrentText("Tessel CAD Raster");
    control<QLineEdit>(dialog, "SLECADRASTER")->setText("/cad/raster.arx");
    ASSERT_TRUE(dialog.Save());

    const QString extras = key("Extras");
    struct Expected {
        const char *name;
        reg::DWORD type;
        QString text;  // for strings
        int number;    // for DWORDs
    };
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
    EXPECT_EQ(typeOf(extras + "\\Fonts", "EditFont"), reg::REG_SZ);
    EXPECT_EQ(vexaclas::RegistryReadString(kCU, extras + "\\Fonts", "EditFont"), "Courier");

    // The exit sequence reads them: no question, no geometry.
    shell()->SetSize(QSize(300, 200));
    EXPECT_TRUE(shell()->QueryClose());
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(vexaclas::RegistryReadInt(kCU, key("Fenster"), "Breite"), 0);

    // A second dialog shows what was stored.
    wdlgExtras again(nullptr, QString::fromLatin1(kRegistryRoot));
    EXPECT_FALSE(control<QCheckBox>(again, "CHKBEENDEN")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(again, "RDBFONTCOURIER")->isChecked());
    EXPECT_EQ(control<QLineEdit>(again, "SLEPROFIL")->text(), "Planung");
}

TEST_F(ShellTest, SettingsCommandOpensTheDialog)
{
    shell()->EXTRASVOREINSTELLUNGEN();
    auto *dialog = shell()->findChild<wdlgExtras *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->PBABBRUCH();
}
