#include "vandrel/shell/programservices.h"

#include "platform/bus/buscall.h"
#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "platform/gui/qttexts.h"
#include "platform/gui/statusbar.h"
#include "platform/xbase/table.h"
#include "tolvadb/datadictionary.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/balances/register.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/register.h"
#include "vandrel/catalogue/register.h"
#include "vandrel/catalogue/wdlgupdateobjektdbs.h"
#include "vandrel/projects/register.h"
#include "vandrel/representation/register.h"
#include "vandrel/shell/installwait.h"
#include "vandrel/shell/register.h"
#include "vexaclas/core/globals.h"

#include <QApplication>
#include <QPointer>

namespace vandrel {

namespace {

// A structure upgrade's progress in the catalogue's progress dialog, shown
// only in a GUI and ended when the upgrade's pass ends.
class UpgradeProgressDialog final : public tolvadb::UpgradeProgress {
public:
    UpgradeProgressDialog(size_t fields, long records)
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        dialog_ = new WDLGUPDATEOBJEKTDBS(nullptr);
        dialog_->ANZAHLDATEIEN(std::uint32_t(fields));
        dialog_->ANZAHLSAETZE(std::uint32_t(records));
        dialog_->Show();
    }
    ~UpgradeProgressDialog() override
    {
        if (dialog_)
            dialog_->EndDialog();
    }
    UpgradeProgressDialog(const UpgradeProgressDialog &) = delete;
    UpgradeProgressDialog &operator=(const UpgradeProgressDialog &) = delete;

    void field(const QString &name, size_t number) override
    {
        if (dialog_) {
            dialog_->DATEI(name);
            dialog_->UPDATEBARDATEI(std::int64_t(number));
        }
    }
    void record(long record) override
    {
        if (dialog_) {
            dialog_->SATZ(record);
            dialog_->UPDATEBARSATZ(record);
        }
    }

private:
    QPointer<WDLGUPDATEOBJEKTDBS> dialog_;
};

// A text in the main window's status bar (the named global OSTATUSBAR).
void showInStatusBar(const QString &text)
{
    using platform::gui::StatusBar;
    if (const auto bar = vexaclas::GetGlobal(platform::Symbol("OSTATUSBAR")).objectAs<StatusBar>())
        bar->SetMessage(text);
}

// A table closed because another program took its file exclusively: the
// box names the window that had it, the reason on its last line.
void reportLostFile(const QString &holder, const QString &why)
{
    const QString closed = holder.isEmpty()
                               ? QStringLiteral("Eine Tabelle dieses Programms wurde geschlossen.")
                               : QStringLiteral("Das Fenster \u201E%1\u201C hat seine Tabelle geschlossen.").arg(holder);
    platform::warningBox(QStringLiteral("SYSTEMFEHLER"), closed + QStringLiteral("\r\n") + why);
}

// What the program puts into the libraries below vandrel/base (and the CAD
// link's host services); each works without it, as its default says.
void installLibraryHooks()
{
    // Tables open shared and hide deleted records unless a caller asks
    // otherwise.
    platform::xbase::setSharedDefault(true);
    platform::xbase::setDeletedHiddenDefault(true);
    // The bus layer, the table servers and the CAD link write into the
    // program's log (LOGGING writes nothing while it is off).
    const auto log = [](const QString &line) { LOGGING(line); };
    platform::bus::setLogSink(log);
    tolvadb::setLogSink(log);
    acadServices().log = log;
    // The catalogue server's standard-catalogue check and the structure
    // upgrades show their progress in the main window's status bar, the
    // upgrades in the catalogue's progress dialog too.
    tolvadb::dbFestsetz::setStatusReport(showInStatusBar);
    tolvadb::setUpgradeStatusReport(showInStatusBar);
    tolvadb::setUpgradeProgress([](size_t fields, long records) -> std::unique_ptr<tolvadb::UpgradeProgress> {
        return std::make_unique<UpgradeProgressDialog>(fields, records);
    });
    // Every table server checks its layout against the data dictionary.
    tolvadb::installDataDictionary();
    // A start that needs a table another workstation holds (while it
    // rebuilds it) waits in the small window of the installation's wait.
    tolvadb::setHeldTableWait(showHeldTableWait);
    // A window whose table another program took exclusively says so.
    platform::xbase::setLostFileReport(reportLostFile);
}

}  // namespace

void installProgramDialogs()
{
    platform::gui::installMessageBoxes();
    platform::gui::installGermanQtTexts();
}

void installProgramServices()
{
    installLibraryHooks();
    Services &all = services();
    registerCadLink(all);
    registerProjects(all);
    registerCatalogue(all);
    registerRepresentation(all);
    registerBalances(all);
    registerShell(all);
}

}  // namespace vandrel
