#include "outside/tolvaextr/wdlgextras.h"

#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/registry/registry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

namespace outside::tolvaextr {

namespace reg = platform::registry;

namespace {

std::optional<reg::DWORD> readDword(const QString &key, const QString &name)
{
    reg::HKEY h = 0;
    if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, key, 0, reg::KEY_READ, &h) != reg::ERROR_SUCCESS)
        return std::nullopt;
    reg::DWORD type = 0, value = 0, size = sizeof value;
    const reg::LONG rc = reg::RegQueryValueEx(h, name, &type, reinterpret_cast<unsigned char *>(&value), &size);
    reg::RegCloseKey(h);
    if (rc != reg::ERROR_SUCCESS || type != reg::REG_DWORD)
        return std::nullopt;
    return value;
}

std::optional<QString> readString(const QString &key, const QString &name)
{
    reg::HKEY h = 0;
    if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, key, 0, reg::KEY_READ, &h) != reg::ERROR_SUCCESS)
        return std::nullopt;
    reg::DWORD type = 0, size = 0;
    reg::LONG rc = reg::RegQueryValueEx(h, name, &type, nullptr, &size);
    QByteArray data(int(size), '\0');
    if (rc == reg::ERROR_SUCCESS)
        rc = reg::RegQueryValueEx(h, name, &type, reinterpret_cast<unsigned char *>(data.data()), &size);
    reg::RegCloseKey(h);
    if (rc != reg::ERROR_SUCCESS || type != reg::REG_SZ)
        return std::nullopt;
    return reg::dataString(reinterpret_cast<const unsigned char *>(data.constData()), size);
}

bool write(const QString &key, const QString &name, reg::DWORD type, const QByteArray &data)
{
    reg::HKEY h = 0;
    if (reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, key, 0, QString(), reg::REG_OPTION_NON_VOLATILE, reg::KEY_WRITE,
                            &h) != reg::ERROR_SUCCESS)
        return false;
    const reg::LONG rc = reg::RegSetValueEx(h, name, 0, type, reinterpret_cast<const unsigned char *>(data.constData()),
                                            reg::DWORD(data.size()));
    reg::RegCloseKey(h);
    return rc == reg::ERROR_SUCCESS;
}

bool writeDword(const QString &key, const QString &name, reg::DWORD value)
{
    return write(key, name, reg::REG_DWORD, reg::dwordData(value));
}

bool writeString(const QString &key, const QString &name, const QString &value)
{
    const std::optional<QByteArray> data = reg::stringData(value);
    return data && write(key, name, reg::REG_SZ, *data);
}

QLineEdit *lineEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QCheckBox *checkBox(const char *name, const QString &text)
{
    auto *c = new QCheckBox(text);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QRadioButton *radio(const char *name, const QString &text)
{
    auto *r = new QRadioButton(text);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

}  // namespace

wdlgExtras::wdlgExtras(platform::gui::Window *owner, const QString &root, bool modal)
    : DialogWindow(owner, modal), root_(root)
{
    setWindowTitle(QStringLiteral("Plandora Vandrel Voreinstellungen"));
    auto *layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget;
    layout->addWidget(tabs_);

    // General.
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("Allgemein"));
    auto *g = new QVBoxLayout(general);
    beenden_ = checkBox("CHKBEENDEN", QStringLiteral("Programmende &bestätigen"));
    groesse_ = checkBox("CHKGROESSE", QStringLiteral("Fenster&größe merken"));
    acadEnde_ = checkBox("CHKACADENDE", QStringLiteral("Vor dem Beenden von AutoCAD Map &fragen"));
    g->addWidget(beenden_);
    g->addWidget(groesse_);
    g->addWidget(acadEnde_);
    auto *fontBox = new QGroupBox(QStringLiteral("Schrift der Eingabefelder"));
    auto *f = new QVBoxLayout(fontBox);
    fontLayout_ = radio("RDBFONTMASKE", QStringLiteral("Schrift der Eingabemasken"));
    fontCourier_ = radio("RDBFONTCOURIER", QStringLiteral("Courier"));
    fontIni_ = radio("RDBFONTINI", QStringLiteral("Schrift aus Plandora.INI"));
    auto *group = new QButtonGroup(fontBox);
    for (QRadioButton *r : {fontLayout_, fontCourier_, fontIni_}) {
        group->addButton(r);
        f->addWidget(r);
    }
    fontName_ = lineEdit("SLEFONTNAME");
    auto *fontForm = new QFormLayout;
    fontForm->addRow(QStringLiteral("Schrift&name:"), fontName_);
    f->addLayout(fontForm);
    g->addWidget(fontBox);
    g->addStretch();
    tabs_->addTab(general, QStringLiteral("Allgemein"));

    // CAD.
    auto *cad = new QWidget;
    cad->setObjectName(QStringLiteral("ACAD"));
    auto *c = new QFormLayout(cad);
    profil_ = lineEdit("SLEPROFIL");
    prototyp_ = lineEdit("SLEPROTOTYP");
    c->addRow(QStringLiteral("AutoCAD-&Profil:"), profil_);
    c->addRow(QStringLiteral("&Prototypzeichnung:"), prototyp_);
    tabs_->addTab(cad, QStringLiteral("AutoCAD Map"));

    // Add-ons.
    auto *addOns = new QWidget;
    addOns->setObjectName(QStringLiteral("Zusatz"));
    auto *z = new QFormLayout(addOns);
    rasterLaden_ = checkBox("CHKRASTERLADEN", QStringLiteral("&Rastermodul vor dem Öffnen einer Zeichnung laden"));
    rasterProgramm_ = new QComboBox;
    rasterProgramm_->setObjectName(QStringLiteral("CMBRASTERPROGRAMM"));
    rasterProgramm_->setEditable(true);
    rasterProgramm_->addItems({QString(), QStringLiteral("Autodesk CAD Overlay"), QStringLiteral("Tessel CAD Raster")});
    overlay_ = lineEdit("SLECADOVERLAY");
    raster_ = lineEdit("SLECADRASTER");
    z->addRow(rasterLaden_);
    z->addRow(QStringLiteral("Raster&programm:"), rasterProgramm_);
    z->addRow(QStringLiteral("Modul für CAD &Overlay:"), overlay_);
    z->addRow(QStringLiteral("Modul für CAD R&aster:"), raster_);
    tabs_->addTab(addOns, QStringLiteral("Zusatzprogramme"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("PBOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"));
    cancel->setObjectName(QStringLiteral("PBABBRUCH"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    ControlsCreated();
    Load();
}

const platform::gui::Handlers &wdlgExtras::handlers() const
{
    static const platform::gui::Handlers table(DialogWindow::handlers(), {
                                                                             VANDREL_HANDLER(wdlgExtras, PBOK),
                                                                             VANDREL_HANDLER(wdlgExtras, PBABBRUCH),
                                                                         });
    return table;
}

void wdlgExtras::Load()
{
    const QString extras = root_ + QLatin1String("\\Extras");
    // As the exit sequence reads them: a missing (or not integer) value asks
    // nothing, and only the text "0" keeps the geometry from being saved.
    beenden_->setChecked(readDword(extras, QStringLiteral("Allgemein-Beenden_Bestätigen")).value_or(0) != 0);
    groesse_->setChecked(
        platform::RTrim(readString(extras, QStringLiteral("Allgemein-Größe_Merken")).value_or(QString())) !=
        QLatin1String("0"));
    acadEnde_->setChecked(readDword(extras, QStringLiteral("Allgemein-ACADEnde_Bestätigen")).value_or(0) != 0);
    const QString fontName =
        readString(extras + QLatin1String("\\Fonts"), QStringLiteral("EditFont")).value_or(QString());
    const reg::DWORD kind = fontName.isEmpty() ? 1 : readDword(extras, QStringLiteral("Allgemein-EditFont")).value_or(1);
    (kind == 2 ? fontCourier_ : kind == 3 ? fontIni_ : fontLayout_)->setChecked(true);
    fontName_->setText(fontName);
    profil_->setText(readString(extras, QStringLiteral("ACAD-Profil")).value_or(QString()));
    prototyp_->setText(readString(extras, QStringLiteral("ACAD-Prototyp")).value_or(QString()));
    rasterLaden_->setChecked(readDword(extras, QStringLiteral("Zusatz-Rasterladen")).value_or(0) == 1);
    rasterProgramm_->setCurrentText(readString(extras, QStringLiteral("Zusatz-Rasterprogramm")).value_or(QString()));
    overlay_->setText(readString(extras, QStringLiteral("Zusatz-CADOverlay")).value_or(QString()));
    raster_->setText(readString(extras, QStringLiteral("Zusatz-CADRaster")).value_or(QString()));
}

bool wdlgExtras::Save()
{
    const QString extras = root_ + QLatin1String("\\Extras");
    const reg::DWORD kind = fontCourier_->isChecked() ? 2 : fontIni_->isChecked() ? 3 : 1;
    QString fontName = fontName_->text().trimmed();
    if (kind == 2 && fontName.isEmpty())
        fontName = QStringLiteral("Courier");
    if (kind == 1)
        fontName.clear();
    bool ok = writeDword(extras, QStringLiteral("Allgemein-Beenden_Bestätigen"), beenden_->isChecked() ? 1 : 0);
    ok = writeString(extras, QStringLiteral("Allgemein-Größe_Merken"),
                     groesse_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) && ok;
    ok = writeDword(extras, QStringLiteral("Allgemein-ACADEnde_Bestätigen"), acadEnde_->isChecked() ? 1 : 0) && ok;
    ok = writeDword(extras, QStringLiteral("Allgemein-EditFont"), kind) && ok;
    ok = writeString(extras + QLatin1String("\\Fonts"), QStringLiteral("EditFont"), fontName) && ok;
    ok = writeString(extras, QStringLiteral("ACAD-Profil"), profil_->text().trimmed()) && ok;
    ok = writeString(extras, QStringLiteral("ACAD-Prototyp"), prototyp_->text().trimmed()) && ok;
    ok = writeDword(extras, QStringLiteral("Zusatz-Rasterladen"), rasterLaden_->isChecked() ? 1 : 0) && ok;
    ok = writeString(extras, QStringLiteral("Zusatz-Rasterprogramm"), rasterProgramm_->currentText().trimmed()) && ok;
    ok = writeString(extras, QStringLiteral("Zusatz-CADOverlay"), overlay_->text().trimmed()) && ok;
    ok = writeString(extras, QStringLiteral("Zusatz-CADRaster"), raster_->text().trimmed()) && ok;
    return ok;
}

void wdlgExtras::PBOK()
{
    if (!Save()) {
        platform::warningBox(QStringLiteral("Voreinstellungen"),
                             QStringLiteral("Die Einstellungen konnten nicht vollständig gespeichert werden.\r\n"
                                            "Bitte verwenden Sie nur Zeichen des Windows-Zeichensatzes."),
                             this);
        return;
    }
    EndDialog(1);
}

}  // namespace outside::tolvaextr
