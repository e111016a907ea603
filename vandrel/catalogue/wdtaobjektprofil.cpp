#include "wdtaobjektprofil.h"

#include "cataloguewindows.h"
#include "ruraduve.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/dataserver.h"
#include "vexaclas/globals.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/cadlink/zemtddeserver.h"
#include "vexaclas/registry.h"

#include <QApplication>
#include <QFile>

#include <optional>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

const Symbol kName("NAME");
const Symbol kFile("DATEI");
const Symbol kInfo("INFO");
const QString kStandard = QStringLiteral("Standard");
// Stored length of NAME: a longer typed name is compared as it would be stored.
constexpr int kNameLength = 80;

QString nameKey(const QString &name)
{
    return platform::RTrim(platform::AllTrim(name).left(kNameLength));
}

std::shared_ptr<outside::vexastd::IniFileSpec> ini()
{
    return vexaclas::GetGlobal(Symbol("OINI")).objectAs<outside::vexastd::IniFileSpec>();
}

// The stored current profile name: the INI's with the CAD host version 15,
// else the registry's.
QString storedProfileName()
{
    const auto file = ini();
    if (file && file->GetString(QStringLiteral("System"), QStringLiteral("ACADVersion")) == QStringLiteral("15"))
        return file->GetString(QStringLiteral("System"), QStringLiteral("Profil"));
    return vexaclas::Class_HKCU().GetString(tolvadb::kProfileRegistryKey, tolvadb::kProfileRegistryValue);
}

}  // namespace

// ---- WDTAOBJEKTPROFIL_VO ---------------------------------------------------------

WDTAOBJEKTPROFIL_VO::WDTAOBJEKTPROFIL_VO(Window *owner) : MyDataWindow(owner)
{
    UseLayout(ui);
    SetCaption(QStringLiteral("Objektprofile"));
    if (profiles_.Init())
        Use(&profiles_);
}

WDTAOBJEKTPROFIL_VO::~WDTAOBJEKTPROFIL_VO()
{
    __Unlink();
}

// ---- WDTAOBJEKTPROFIL ------------------------------------------------------------

WDTAOBJEKTPROFIL::WDTAOBJEKTPROFIL(Window *owner) : WDTAOBJEKTPROFIL_VO(owner)
{
    setObjectName(QStringLiteral("WDTAOBJEKTPROFIL"));
    if (!opened())
        return;
    fillList();
    const QString stored = storedProfileName();
    if (nameKey(stored).isEmpty()) {
        LOCATENAME(kStandard);
    } else if (!LOCATENAME(stored)) {
        platform::warningBox(QStringLiteral("Objektprofil"),
                             QStringLiteral("Ich habe das Profil ") + stored +
                                 QStringLiteral(" nicht gefunden! Ich setze das Standardprofil"),
                             this);
        LOCATENAME(kStandard);
    }
    selectRecord();
    REFRESHINFOS();
}

const platform::gui::Handlers &WDTAOBJEKTPROFIL::handlers() const
{
    static const platform::gui::Handlers table(MyDataWindow::handlers(), {
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBOK),
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBAKTUELL),
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBLOESCHEN),
    });
    return table;
}

bool WDTAOBJEKTPROFIL::LOCATENAME(const QString &name)
{
    const QString key = nameKey(name);
    return profiles_.Locate([&key](const platform::xbase::Table &t) {
        return platform::RTrim(t.FieldGet(QStringLiteral("NAME")).toString()) == key;
    });
}

bool WDTAOBJEKTPROFIL::locateSelected()
{
    if (ui.LSTPROFILE->CurrentItemNo() == 0)
        return false;
    const QString file = platform::RTrim(ui.LSTPROFILE->CurrentValue().toString());
    return profiles_.Locate([&file](const platform::xbase::Table &t) {
        return platform::RTrim(t.FieldGet(QStringLiteral("DATEI")).toString()) == file;
    });
}

void WDTAOBJEKTPROFIL::fillList()
{
    platform::xbase::Table &table = profiles_.table();
    // The fill reads below the server: bound controls hear nothing of it.
    platform::gui::SuspendedNotification quiet(profiles_);
    const std::optional<bool> deletedSetting = table.deletedHiddenSetting();
    table.setDeletedHidden(true);
    const long record = profiles_.RecNo();
    std::vector<std::pair<QString, Value>> entries;
    const int name = table.FieldPos(QStringLiteral("NAME"));
    const int file = table.FieldPos(QStringLiteral("DATEI"));
    for (table.GoTop(); !table.EoF(); table.Skip(1))
        entries.emplace_back(platform::RTrim(table.FieldGet(name).toString()),
                             Value(platform::RTrim(table.FieldGet(file).toString())));
    ui.LSTPROFILE->FillUsing(entries);
    profiles_.GoTo(record);
    table.setDeletedHidden(deletedSetting);
}

void WDTAOBJEKTPROFIL::selectRecord()
{
    ui.LSTPROFILE->SetValue(Value(platform::RTrim(profiles_.FieldGet(kFile).toString())));
    applyDeleteRule();
}

void WDTAOBJEKTPROFIL::showInfo()
{
    ui.FTINFO->setText(profiles_.FieldGet(kInfo).toString());
}

void WDTAOBJEKTPROFIL::applyDeleteRule()
{
    const QString selected = platform::RTrim(ui.LSTPROFILE->CurrentValue().toString());
    const bool current = ui.LSTPROFILE->CurrentItemNo() > 0 && selected == currentFile_;
    const bool standard = platform::AllTrim(ui.LSTPROFILE->CurrentItem()).toUpper() == QStringLiteral("STANDARD");
    ui.PBLOESCHEN->setEnabled(!current && !standard);
}

void WDTAOBJEKTPROFIL::REFRESHINFOS()
{
    currentName_ = profiles_.FieldGet(kName).toString();
    currentFile_ = platform::RTrim(profiles_.FieldGet(kFile).toString());
    ui.FTAKTPROFIL->setText(QStringLiteral("Aktuelles Profil:\r\n") + currentName_);
    showInfo();
    applyDeleteRule();
}

void WDTAOBJEKTPROFIL::REFRESHVIEW()
{
    const long record = profiles_.RecNo();
    profiles_.GoTop();
    fillList();
    profiles_.GoTo(record);
    showInfo();
    selectRecord();
}

void WDTAOBJEKTPROFIL::ListBoxSelect(const platform::gui::ControlEvent &e)
{
    WDTAOBJEKTPROFIL_VO::ListBoxSelect(e);
    applyDeleteRule();
    if (locateSelected())
        showInfo();
}

void WDTAOBJEKTPROFIL::ListBoxClick(const platform::gui::ControlEvent &e)
{
    WDTAOBJEKTPROFIL_VO::ListBoxClick(e);
    PBAKTUELL();
}

void WDTAOBJEKTPROFIL::PBAKTUELL()
{
    if (!locateSelected())
        return;
    ui.PBOK->setEnabled(false);
    const QString name = platform::AllTrim(profiles_.FieldGet(kName).toString());
    if (const auto file = ini())
        file->WriteString(QStringLiteral("System"), QStringLiteral("Profil"), name);
    vexaclas::Class_HKCU().WriteString(tolvadb::kProfileRegistryKey, QStringLiteral("CurrentProfile"), name);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (MainWindow *main = mainWindowOf(this); main && main->ODDESERVER())
        main->ODDESERVER()->UPDATESERVER();
    REFRESHINFOS();
    // The outside automation server opens the new current catalogue.
    callRuraDuve(QStringLiteral("OpenServer"), {Value(tolvadb::GetCurrentProfile())});
    QApplication::restoreOverrideCursor();
    ui.PBOK->setEnabled(true);
}

void WDTAOBJEKTPROFIL::PBLOESCHEN()
{
    // The delete rule guards the current and the standard profile's files
    // also against a call by name.
    if (!ui.PBLOESCHEN->isEnabled() || !locateSelected())
        return;
    const QString text = QStringLiteral("Wollen Sie das Profil ") + platform::AllTrim(ui.LSTPROFILE->CurrentItem()) +
                         QStringLiteral("\r\nwirklich löschen?");
    if (platform::messages().show(platform::MessageKind::WarningYesNo, QStringLiteral("Profil löschen"), text, this,
                                  platform::MessageAnswer::No) != platform::MessageAnswer::Yes)
        return;
    if (profiles_.RLock()) {
        const QString file = platform::RTrim(profiles_.FieldGet(kFile).toString());
        if (!file.isEmpty())
            for (const QString &ext : {QStringLiteral(".DBF"), QStringLiteral(".CDX")})
                QFile::remove(platform::xbase::Table::resolveTableName(file + ext));
        profiles_.Delete();
    }
    profiles_.SaveRecord();
    profiles_.Unlock();
    profiles_.GoTop();
    fillList();
    LOCATENAME(kStandard);
    showInfo();
    selectRecord();
}

void registerProfileWindow()
{
    registerOpenedWindow<WDTAOBJEKTPROFIL>("WDTAOBJEKTPROFIL");
}

}  // namespace vandrel
