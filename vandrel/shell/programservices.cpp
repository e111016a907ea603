#include "vandrel/shell/programservices.h"

#include "platform/bus/buscall.h"
#include "platform/gui/application.h"
#include "platform/gui/qttexts.h"
#include "platform/gui/statusbar.h"
#include "platform/xbase/table.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/balances/register.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/register.h"
#include "vandrel/catalogue/register.h"
#include "vandrel/projects/register.h"
#include "vandrel/representation/register.h"
#include "vandrel/shell/datadictionary.h"
#include "vandrel/shell/register.h"
#include "vexaclas/core/globals.h"

namespace vandrel {

namespace {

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
    // The catalogue server's standard-catalogue check shows its progress in
    // the main window's status bar (the named global OSTATUSBAR).
    tolvadb::dbFestsetz::setStatusReport([](const QString &text) {
        using platform::gui::StatusBar;
        if (const auto bar = vexaclas::GetGlobal(platform::Symbol("OSTATUSBAR")).objectAs<StatusBar>())
            bar->SetMessage(text);
    });
    // Every table server checks its layout against the data dictionary.
    installDataDictionary();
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
