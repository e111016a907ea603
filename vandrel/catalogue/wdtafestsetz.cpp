/*
 * The master catalogue window on table ZEMT. The default constructor opens the table through
 * openMaster and hands a raw pointer to the data window base, while table_ keeps shared ownership
 * of it. Destroy closes the table after the base is torn down. The record commands new, delete and
 * copy are caught by empty handlers, and PB_NEU appends instead. DDEOBJZEIG sends the current
 * object's ID to the host, and closing saves and tells the DDE server to refresh.
 */
#include "vandrel/catalogue/wdtafestsetz.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/data/dataserver.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/applicationdde.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/openedwindow.h"
#include "vandrel/cadlink/addoncommands.h"
#include "vandrel/cadlink/hostcommands.h"

namespace vandrel {

using outside::vexaserv::MyServer;
using platform::Symbol;

namespace {

const QString kMaster = QStringLiteral("ZEMT");

std::shared_ptr<MyServer> openMaster()
{
    auto table = std::make_shared<MyServer>();
    // A failed Init still returns the table, so the constructor can report why opening failed.
    if (!table->Init(kMaster))
        return table;
    // A reorganisation erases the index files; the master's is made again
    // with the key it is shipped with.
    const QString index = platform::folderPart(table->FileSpec()) + kMaster + QStringLiteral(".NTX");
    // The index file is looked for in the table file's folder.
    if (platform::fileExists(index))
        table->SetIndex(kMaster);
    else
        table->CreateIndex(kMaster, QStringLiteral("UPPER(CODE_NR)"));
    // Starts on the first record in index order.
    table->GoTop();
    return table;
}

}  // namespace

WDTAFESTSETZ::WDTAFESTSETZ(platform::gui::Window *owner) : WDTAFESTSETZ(owner, openMaster()) {}

WDTAFESTSETZ::WDTAFESTSETZ(platform::gui::Window *owner, std::shared_ptr<MyServer> table)
    : PDDATAWINDOW(owner, kMaster, false, table.get()), table_(std::move(table))
{
    setObjectName(QStringLiteral("WDTAFESTSETZ"));
    SetCaption(QStringLiteral("Plandora Vandrel - Objekte vewalten"));
    // An open table needs no report. Otherwise an existing table file gets the open failure's
    // details, and a missing one gets the not-found warning.
    if (opened())
        return;
    QObject *boxOwner = owner ? owner->widget() : nullptr;
    const QString path = platform::xbase::Table::resolveTableName(kMaster);
    if (table_ && platform::fileExists(path))
        tolvadb::reportOpenFailure(*table_, path, boxOwner);
    else
        platform::warningBox(QStringLiteral("SYSTEMFEHLER"), kMaster + QStringLiteral(".DBF nicht gefunden!"), boxOwner);
}

const platform::gui::Handlers &WDTAFESTSETZ::handlers() const
{
    // The three record commands are mapped to a handler that does nothing, so they have no effect
    // in this window.
    static const auto nothing = [](platform::gui::Window &) {};
    static const platform::gui::Handlers table(PDDATAWINDOW::handlers(), {
                                                                             VANDREL_HANDLER(WDTAFESTSETZ, DDEOBJZEIG),
                                                                             VANDREL_HANDLER(WDTAFESTSETZ, PB_NEU),
                                                                             VANDREL_HANDLER(WDTAFESTSETZ, PB_ABBRUCH),
                                                                             {"DS_NEU", nothing},
                                                                             {"DS_DELETE", nothing},
                                                                             {"DS_COPY", nothing},
                                                                         });
    return table;
}

vexaclas::MyDataWindow &WDTAFESTSETZ::VIEWAS(Symbol view)
{
    // The current record is saved, with the flag false, before the view changes.
    saveCurrentRecord(false);
    DataWindow::ViewAs(view);
    if (view == BrowseView())
        Notify(platform::data::kNotifyRecordChange, platform::Value(0));
    return *this;
}

bool WDTAFESTSETZ::QUERYCLOSE()
{
    saveCurrentRecord();
    // When the main window has a DDE server, it is brought up to date with the edited catalogue;
    // closing is never refused.
    if (MainWindow *main = mainWindowOf(this); main && main->ODDESERVER())
        main->ODDESERVER()->UPDATESERVER();
    return true;
}

void WDTAFESTSETZ::DDEOBJZEIG()
{
    // Nothing is sent without a table, with a closed one, with one that lacks an OBJ_ID field, or
    // for a blank ID.
    if (!table_ || !table_->Used() || table_->FieldIndex(Symbol("OBJ_ID")) < 0)
        return;
    const QString object = platform::AllTrim(table_->FieldGet(Symbol("OBJ_ID")).toString());
    if (!object.isEmpty())
        sendToHost(addon::showTemplateObject(object));
}

void WDTAFESTSETZ::PB_NEU()
{
    saveCurrentRecord();
    // The old record is saved and the change announced before Append adds the new record.
    Notify(platform::data::kNotifyRecordChange, platform::Value(0));
    if (table_)
        table_->Append();
}

void WDTAFESTSETZ::Destroy()
{
    // The base is destroyed first, then the table it showed is closed; table_ still holds the
    // object, so it is not freed here.
    PDDATAWINDOW::Destroy();
    if (table_)
        table_->Close();
}

void registerMasterCatalogueWindow()
{
    // The registered name matches the objectName set in the constructor.
    registerOpenedWindow<WDTAFESTSETZ>("WDTAFESTSETZ");
}

}  // namespace vandrel
