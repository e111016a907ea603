// The catalogue window's record commands: new, copy, delete, apply, search,
// previous and next, and drawing the entry in the CAD host.

#include "wdtaobjverw.h"

#include "keytree.h"
#include "ruraduve.h"

#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/treeview.h"
#include "tolvadb/dbobjverw.h"
#include "vandrel/base/applicationdde.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/addoncommands.h"
#include "vexaclas/wdlgauswahl.h"
#include "vexaclas/wdlgeingabe.h"

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

const Symbol &codeField()
{
    static const Symbol s("CODE_NR");
    return s;
}

const QString kNewCaption = QStringLiteral("Neues Plandora Vandrel - Objekt");
const QString kDeleteCaption = QStringLiteral("Plandora Vandrel Objekt löschen");

// Lines of a box text, joined as the boxes show them.
QString lines(const QStringList &parts)
{
    return parts.join(QStringLiteral("\r\n"));
}

// A key the catalogue can hold and the tree can find: not empty, no longer
// than the field, no blank, control character or character the table's code
// page lacks.
bool validKey(const QString &key, int width)
{
    if (key.isEmpty() || key.size() > width)
        return false;
    for (QChar c : key)
        if (c.isSpace() || c.category() == QChar::Other_Control || !platform::isCp1252(c))
            return false;
    return true;
}

// The values of a new entry that is not a copy, in the table's order.
struct NewValue {
    const char *field;
    const char *value;
};
constexpr NewValue kNewEntryValues[] = {
    {"L_N_NAM", "bn-"},       {"L_S_NAM", "bs-"},       {"L_F_NAM", "bf-"},        {"L_G_NAM", "bg-"},
    {"L_N_LTP", "continuous"}, {"L_S_LTP", "continuous"}, {"L_F_LTP", "continuous"}, {"L_G_LTP", "continuous"},
    {"LTSCALE", "1"},         {"LTSCALE_S", "1"},       {"LTSCALE_F", "1"},        {"LTSCALE_N", "1"},
    {"L_N_FAR", "  7"},       {"L_S_FAR", "  7"},       {"L_F_FAR", "  7"},        {"L_G_FAR", "  7"},
    {"S_X_FACT", "1"},        {"S_Y_FACT", "1"},        {"S_WIN", "0"},            {"RS_EINH", "2"},
    {"RS_MIN", "1"},          {"RS_VSZ", "1"},          {"RS_EINH_F", "2"},        {"RS_MIN_F", "1"},
    {"RS_VSZ_F", "1"},        {"HPANG", "0"},           {"HPANG_F", "0"},          {"HPSCALE", "1.0"},
    {"HPSCALE_F", "1.0"},     {"MODE", "MARKI"},
};

}  // namespace

bool WDTAOBJVERW::hasCurrentRecord() const
{
    return opened() && !server_->EoF();
}

ApplicationDdeServer *WDTAOBJVERW::ddeServer() const
{
    MainWindow *main = mainWindowOf(Owner());
    return main ? main->ODDESERVER() : nullptr;
}

void WDTAOBJVERW::markUserModified()
{
    static const Symbol userMod("USERMOD");
    tolvadb::dbObjVerw *server = catalogueServer();
    if (server->FieldPos(userMod) > 0)
        server->FieldPut(userMod, Value(true));
}

bool WDTAOBJVERW::writeRecord()
{
    if (catalogueServer()->Commit())
        return true;
    writeRefused();
    return false;
}

void WDTAOBJVERW::writeRefused()
{
    platform::warningBox(QStringLiteral("Änderungen speichern"),
                         QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"), widget());
}

void WDTAOBJVERW::showFirstPage()
{
    TABCONTROL()->SelectTab(Symbol(kObjVerwTabs[0].symbol));
    switchLinkedPage(1);
}

void WDTAOBJVERW::selectCurrentItem()
{
    const QString key = platform::AllTrim(FieldGet(codeField()).toString());
    if (!key.isEmpty())
        TVFESTSETZ()->SelectItem(Symbol(platform::upperCp1252(key)));
}

// ---- New and copy ---------------------------------------------------------------

void WDTAOBJVERW::PBNEU()
{
    if (!opened() || !SAVERECORD())
        return;
    vexaclas::wdlgEingabe dialog(this, QStringLiteral("Bitte neue Schlüsselnummer eingeben"));
    dialog.Show();
    NEWENTRY(dialog.Eingabe());
}

void WDTAOBJVERW::NEWENTRY(const QString &typed)
{
    tolvadb::dbObjVerw *server = catalogueServer();
    // Stored trimmed: leading blanks would hide the entry from the tree, and
    // a key cut at the field's width could duplicate another.
    const QString key = platform::AllTrim(typed);
    const int pos = server->FieldPos(codeField());
    const int width = pos > 0 ? server->table().field(pos - 1).length : 0;
    // The whole key: one that only begins another is new. A catalogue that
    // cannot say whether it has the key takes none.
    const bool valid = validKey(key, width);
    const auto seekKey = [&] { return server->Seek(Value(platform::upperCp1252(key).leftJustified(width))); };
    const outside::vexaserv::CheckedLook taken =
        valid ? outside::vexaserv::lookFor(*server, seekKey) : outside::vexaserv::CheckedLook{};
    if (!valid) {
        platform::warningBox(kNewCaption, QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben"), widget());
    } else if (!taken.unreadable.isEmpty()) {
        platform::warningBox(kNewCaption,
                             QStringLiteral("Die Objektdatenbank kann nicht gelesen werden; die Schlüsselnummer kann "
                                            "nicht geprüft werden. Das Objekt wurde nicht angelegt.\r\n") +
                                 taken.unreadable,
                             widget());
    } else if (taken.found) {
        platform::warningBox(kNewCaption, QStringLiteral("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!"),
                             widget());
    } else if (!server->AppendDeferred()) {
        writeRefused();
    } else {
        // The entry reaches the file only with its values (a reused blank
        // record keeps its deletion mark until then): a window cut short
        // leaves no blank entry, which would sort first.
        treeChanged_ = true;
        server->FieldPut(codeField(), Value(key));
        const platform::ArrayRef copy = copy_.isArray() ? copy_.toArray() : nullptr;
        if (copy && int(copy->size()) == server->FCount()) {
            for (int i = 1; i <= server->FCount(); ++i)
                if (platform::upperCp1252(server->FieldName(i)) != codeField().name())
                    server->FieldPut(i, (*copy)[size_t(i - 1)]);
            copy_ = Value();
        } else {
            writeNewEntryValues();
        }
        // A reused record loses its deletion mark with its values, in one
        // write; when that fails it stays as it was.
        if (server->Deleted() && !server->RecallRecord()) {
            server->Refresh();
            writeRefused();
        } else {
            writeRecord();
        }
        server->GoTo(server->RecNo());
        ui.TYPUS->setFocus();
    }
    showFirstPage();
}

void WDTAOBJVERW::writeNewEntryValues()
{
    tolvadb::dbObjVerw *server = catalogueServer();
    for (const NewValue &v : kNewEntryValues)
        server->FieldPut(Symbol(v.field), Value(QString::fromLatin1(v.value)));
}

void WDTAOBJVERW::PBCOPY()
{
    if (!hasCurrentRecord())
        return;
    tolvadb::dbObjVerw *server = catalogueServer();
    platform::Array values;
    for (int i = 1; i <= server->FCount(); ++i)
        values.push_back(server->FieldGet(i));
    copy_ = Value::array(std::move(values));
    PBNEU();
}

// ---- Delete ---------------------------------------------------------------------

void WDTAOBJVERW::PBLOESCHEN()
{
    if (!hasCurrentRecord() || !SAVERECORD())
        return;
    tolvadb::dbObjVerw *server = catalogueServer();
    const QString key = platform::AllTrim(FieldGet(codeField()).toString());
    const QString text = lines({QStringLiteral("Wollen Sie das Objekt "), key,
                                platform::AllTrim(FieldGet(Symbol("TYPUS")).toString()),
                                QStringLiteral("wirklich löschen?"),
                                QStringLiteral("Das Löschen kann nicht rückgängig gemacht werden und hat "),
                                QStringLiteral("unter Umständen Auswirkungen auf bestehende Zeichnungen!")});
    if (platform::messages().show(platform::MessageKind::ErrorYesNo, kDeleteCaption, text, widget(),
                                  platform::MessageAnswer::No) != platform::MessageAnswer::Yes)
        return;
    // A peer's call served while the question stood may have had the
    // catalogue opened again on new files, the window on the entry of that
    // key or, where it is gone, on another: only the entry asked about goes.
    if (platform::upperCp1252(platform::AllTrim(FieldGet(codeField()).toString())) != platform::upperCp1252(key))
        return;
    if (!server->FLock()) {
        platform::warningBox(kDeleteCaption,
                             lines({QStringLiteral("Die Objektdatenbank wird an einem anderen Arbeitsplatz benutzt."),
                                    QStringLiteral("Das Objekt wurde nicht gelöscht.")}),
                             widget());
        return;
    }
    server->Delete();
    server->Commit();
    server->Unlock();
    server->GoTop();
    INITDATA();
    // The rebuild left every page unlinked; the shown one is linked again.
    switchLinkedPage(TABCONTROL()->currentIndex() + 1);
    if (ApplicationDdeServer *dde = ddeServer())
        dde->UPDATESERVER();
    CHKRURADUVE(Symbol("REFRESHLIST"));
}

// ---- Apply ----------------------------------------------------------------------

void WDTAOBJVERW::PBSAVE()
{
    if (!opened())
        return;
    tolvadb::dbObjVerw *server = catalogueServer();
    state_.BUSY = true;
    const int topo = state_.NTOPO;
    if (server->table().Changed())
        markUserModified();
    // Written before the pages are unlinked: linking a page again moves the
    // server, which would drop changes that could not be written. So a
    // refused write (another station's lock) leaves everything as it is,
    // the changes kept for another try, and nobody is told.
    if (!writeRecord()) {
        changed_ = true;
        state_.BUSY = false;
        return;
    }
    UNLINKALLTABS();
    changed_ = false;
    const QString key = platform::AllTrim(FieldGet(codeField()).toString());
    ApplicationDdeServer *dde = ddeServer();
    if (dde)
        dde->NOTIFY(10);
    if (treeChanged_) {
        state_.NTOPO = 99;
        INITDATA();
        TVFESTSETZ()->SelectItem(Symbol(platform::upperCp1252(key)));
        treeChanged_ = false;
        if (dde)
            dde->UPDATESERVER();
        CHKRURADUVE(Symbol("REFRESHLIST"));
    } else {
        CHKRURADUVE(Symbol("RECORDCHANGE"));
    }
    LINKCURRENTTAB();
    state_.BUSY = false;
    state_.NTOPO = topo;
}

void WDTAOBJVERW::EditChange(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERW_VO::EditChange(e);
    if (e.control == ui.TYPUS)
        treeChanged_ = true;
}

void WDTAOBJVERW::CHKRURADUVE(Symbol action)
{
    if (action == Symbol("REFRESHLIST"))
        callRuraDuve(QStringLiteral("RefreshObjList"));
    else if (action == Symbol("RECORDCHANGE"))
        callRuraDuve(QStringLiteral("Notify"), {Value(10)});
}

// ---- Search, previous, next -----------------------------------------------------

void WDTAOBJVERW::search(const QStringList &fields)
{
    if (!opened())
        return;
    tolvadb::dbObjVerw *server = catalogueServer();
    const long record = server->RecNo();
    if (!SAVERECORD())
        return;
    long chosen = 0;
    {
        platform::data::SuspendedNotification quiet(*server);
        platform::Array names;
        for (const QString &f : fields)
            names.push_back(Value(f));
        vexaclas::wdlgAuswahl dialog(this, QStringLiteral("Suche Plandora Vandrel Objekt"), *server,
                                     Value::array(std::move(names)));
        dialog.Show();
        chosen = dialog.nRecno();
    }
    server->GoTo(chosen == 0 ? record : chosen);
    selectCurrentItem();
}

void WDTAOBJVERW::PBSUCHEN()
{
    search({QStringLiteral("CODE_NR"), QStringLiteral("TYPUS")});
}

void WDTAOBJVERW::PBSUCHENAME()
{
    search({QStringLiteral("TYPUS"), QStringLiteral("CODE_NR")});
}

void WDTAOBJVERW::PBVOR()
{
    if (!opened() || !SAVERECORD())
        return;
    tolvadb::dbObjVerw *server = catalogueServer();
    server->Skip(1);
    if (server->EoF())
        server->GoTop();
    selectCurrentItem();
}

void WDTAOBJVERW::PBZURUECK()
{
    if (!opened() || !SAVERECORD())
        return;
    tolvadb::dbObjVerw *server = catalogueServer();
    server->Skip(-1);
    if (server->BoF())
        server->GoBottom();
    selectCurrentItem();
}

// ---- Draw -----------------------------------------------------------------------

void WDTAOBJVERW::PBDRAW()
{
    if (!hasCurrentRecord())
        return;
    const QString command = addon::drawDesignation(int(FieldGet(Symbol("FLAECHE")).toNumber()),
                                                   platform::AllTrim(FieldGet(codeField()).toString()));
    // No kind (a sub-group, a new entry before its kind is chosen): nothing to draw.
    if (command.isEmpty())
        return;
    const auto failed = [this](const QString &description) {
        platform::warningBox(QStringLiteral("Festsetzung zeichnen"),
                             hostFailedText(QStringLiteral("Beim Zeichnen der Festsetzung ist ein Fehler aufgetreten."),
                                            description, QStringLiteral("starten Sie dann den Befehl erneut!")),
                             widget());
    };
    // Never reached the host: every host call would only wait to give up.
    if (CACADVERSION().isEmpty()) {
        failed(QStringLiteral("AutoCAD Map ist nicht gestartet."));
        return;
    }
    try {
        ACADSETPROPERTY(Symbol("VISIBLE"), Value(true));
        ACADCMD(command);
        ACADSHOW();
    } catch (const HostError &e) {
        failed(e.description());
    } catch (const std::exception &e) {
        failed(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace vandrel
