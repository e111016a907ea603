/*
 * An editor for area balance schemas: a combo box of the schemas in dbFlBil, a tree of one
 * schema's groups and areas read from dbFlBilDef, and a list of the catalogue's area codes
 * (dbFestsetz, filtered to FLAECHE=1) that the shown schema does not hold yet. The constructor
 * opens the three tables, clears definition rows left without a schema, fills the list and the
 * combo box, and builds the tree of the first schema. Adding an area or a group writes a
 * definition row under the selected tree item (selected_), adds the item to the tree and takes the
 * area off the list; deleting does the reverse and deletes the rows. Most methods change the
 * definition table's order and position, so a method that seeks (seekElement, acceptElementName,
 * removeOrphanRows) either restores them or leaves the table on the row the next step reads.
 */
#include "wdtaflbildef.h"

#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/application.h"
#include "platform/gui/treeview.h"
#include "tolvadb/dbobjprof.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/balanceicons.h"
#include "vandrel/base/openedwindow.h"
#include "vexaclas/wdlgeingabe.h"

#include <QList>
#include <QSet>

namespace vandrel {

using platform::Symbol;
using tolvadb::dbFlBil;
using platform::Value;
using platform::gui::TreeViewItem;

namespace {

const QString kCaption = QStringLiteral("Flächenbilanz");
const QString kDeleteCaption = QStringLiteral("Flächenbilanzschema löschen");
// Widths of the stored texts: keys are sought whole, padded to them.
constexpr int kNameWidth = 150;
// Width of CODE_NR in the CODE order's key: schema key, code padded to 10, then the parent's name
// padded to kNameWidth.
constexpr int kCodeWidth = 10;

// Stored texts are padded with blanks to the field width, so values are right-trimmed before they
// are compared with list or tree values.
QString trimmed(const Value &v)
{
    return platform::RTrim(v.toString());
}

// Reads a numeric field such as BIL_NR or ART, cut to an int.
int intField(const outside::vexaserv::MyServer &s, const char *field)
{
    return int(s.FieldGet(Symbol(field)).toNumber());
}

// Deletes a definition row as every user of the table does: lock, blank,
// delete, write through, unlock. A row that stays locked stays.
bool deleteRow(outside::vexaserv::MyServer &s, long record, platform::Clock::Duration patience = {})
{
    // The row is left as it is when it cannot be reached or is not locked within patience; with
    // the default, removeOrphanRows asks for no wait at all.
    if (!s.GoTo(record) || !s.RLockWithin(record, patience))
        return false;
    // Read under the lock: what another user wrote before counts.
    s.GoTo(record);
    // Each step runs only if the one before succeeded, and the row is unlocked whether or not they
    // did.
    const bool ok = s.EmptyRecord() && s.Delete() && s.Commit();
    s.Unlock(record);
    return ok;
}

// Names a window as the holder of the tables it is told by.
class TableHolder final : public platform::data::DataClient {
public:
    // Registered as a client of all three tables in the editor's constructor; it ignores
    // notifications and only answers the editor's caption as the holder's name.
    explicit TableHolder(const platform::gui::Window &window) : window_(window) {}
    void Notify(int, const Value &) override {}
    void ServerGone(platform::data::DataServer *) override {}
    QString holderName() const override { return window_.Caption(); }

private:
    const platform::gui::Window &window_;
};

}  // namespace

// The combo box sorts by name, which is why FILLSCHEMATA picks the current schema by number rather
// than by text.
WDTAFLBILDEF_VO::WDTAFLBILDEF_VO(Window *owner) : MyDataWindow(owner)
{
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    UseLayout(ui);
    ui.CMBSCHEMA->SetSorted(true);
    ui.LSTFLAECHEN->setSortingEnabled(true);
}

// The tree's context menu: its items call NEUEGRUPPE and DELETEELEM, and TreeViewSelectionChanged
// enables "Neue Gruppe" only while a group is selected.
platform::gui::Menu *MNUFLBILDEF(platform::gui::Window *owner)
{
    auto *menu = new platform::gui::Menu(owner ? owner->widget() : nullptr);
    QMenu *popup = menu->AddPopup(kIdFlBilDefPopup, QStringLiteral("X"));
    menu->AddItem(popup, kIdFlBilDefNeueGruppe, QStringLiteral("&Neue Gruppe"), "NEUEGRUPPE");
    menu->AddSeparator(popup);
    menu->AddItem(popup, kIdFlBilDefLoeschen, QStringLiteral("&Löschen"), "DELETEELEM");
    menu->SetOwner(owner);
    return menu;
}

WDTAFLBILDEF::WDTAFLBILDEF(Window *owner) : WDTAFLBILDEF_VO(owner)
{
    SetCaption(QStringLiteral("Flächenbilanzen verwalten"));
    const platform::gui::WaitCursor wait;
    // The holder is registered before any table opens, so each server can name this editor by its
    // caption as the holder of its table.
    holder_ = std::make_unique<TableHolder>(*this);
    oFlBil_ = std::make_unique<tolvadb::dbFlBil>();
    oFlBilDef_ = std::make_unique<tolvadb::dbFlBilDef>();
    oFestsetz_ = std::make_unique<tolvadb::dbFestsetz>();
    for (platform::data::DataServer *table : std::initializer_list<platform::data::DataServer *>{
             oFlBil_.get(), oFlBilDef_.get(), oFestsetz_.get()})
        table->RegisterClient(holder_.get());
    // Without one of its tables the editor would show a schema without its
    // groups, or every area as unassigned: it says why (the catalogue's
    // server tells itself) and does not open.
    if (!tolvadb::openSchemaTables(*oFlBil_, *oFlBilDef_, owner ? owner->widget() : nullptr) ||
        !oFestsetz_->Init(tolvadb::GetCurrentProfile(), true))
        return;
    oFlBil_->SetOrder(QStringLiteral("FlBilN"));
    ui.PBAPPEND->hide();
    ui.PBDELETE->hide();
    // Only catalogue rows marked as areas are offered for a schema.
    if (oFestsetz_->Used())
        oFestsetz_->SetFilter(QStringLiteral("FLAECHE=1"));
    // Clears rows that stayed locked when their schema was deleted, before any of them could be
    // shown.
    removeOrphanRows();
    fillAreaList();
    // The list shows the catalogue's rows: they are read again when the
    // catalogue is opened again on new files.
    catalogueWatch_.watch(oFestsetz_.get());
    // The group image goes in first and the area image second: items use image 1 for groups and
    // the top item, and ART + 1 for the rest (ART 0 gives 1, ART 1 gives 2).
    auto images = std::make_shared<platform::gui::ImageList>(QSize(16, 16));
    images->Add(ICOFLBILGRUPPE());
    images->Add(ICOFLBILFLAECHE());
    ui.TRVSCHEMA->SetImageList(images);
    menu_ = MNUFLBILDEF(this);
    ui.TRVSCHEMA->SetContextMenu(menu_);
    // Selects the first schema in the combo box and builds its tree when the schema table stood on
    // a row.
    FILLSCHEMATA();
    ui.PBNEU->setEnabled(false);
    ui.PBKOPIEREN->hide();
    ui.PBAPPEND->setEnabled(false);
    ui.PBDELETE->setEnabled(false);
    EXPANDCOLLAPSEALLCHILDS(true);
    if (TreeViewItem *top = ui.TRVSCHEMA->GetFirstChildItem(nullptr))
        ui.TRVSCHEMA->SelectItem(top);
}

WDTAFLBILDEF::~WDTAFLBILDEF() = default;

const platform::gui::Handlers &WDTAFLBILDEF::handlers() const
{
    static const platform::gui::Handlers table(WDTAFLBILDEF_VO::handlers(), {
                                                                                VANDREL_HANDLER(WDTAFLBILDEF, PBNEU),
                                                                                VANDREL_HANDLER(WDTAFLBILDEF, PBAPPEND),
                                                                                VANDREL_HANDLER(WDTAFLBILDEF, NEUEGRUPPE),
                                                                                VANDREL_HANDLER(WDTAFLBILDEF, DELETEELEM),
                                                                                VANDREL_HANDLER(WDTAFLBILDEF, PBLOESCHEN),
                                                                                VANDREL_HANDLER(WDTAFLBILDEF, PBABBRUCH),
                                                                            });
    return table;
}

// Callers take 0 as "no schema": BUILDTREEVIEWITEMS and appendElement then do nothing.
int WDTAFLBILDEF::schemaNumber() const
{
    if (!oFlBil_->Used() || oFlBil_->EoF())
        return 0;
    return intField(*oFlBil_, "BIL_NR");
}

// ---- The area list ----------------------------------------------------------

void WDTAFLBILDEF::fillAreaList()
{
    // Each entry shows code and type and carries the code as its value; for example CODE_NR "1.1"
    // and TYPUS "Wohnen" give "1.1 Wohnen" with the value "1.1". Refilling brings back every area,
    // so callers that show a schema then remove its areas again.
    std::vector<std::pair<QString, Value>> items;
    if (oFestsetz_->Used()) {
        for (oFestsetz_->GoTop(); !oFestsetz_->EoF(); oFestsetz_->Skip(1)) {
            const QString code = trimmed(oFestsetz_->FieldGet(Symbol("CODE_NR")));
            items.emplace_back(code + u' ' + trimmed(oFestsetz_->FieldGet(Symbol("TYPUS"))), Value(code));
        }
        oFestsetz_->GoTop();
    }
    ui.LSTFLAECHEN->FillUsing(items);
}

void WDTAFLBILDEF::removeArea(const QString &code)
{
    platform::gui::ListBox *list = ui.LSTFLAECHEN;
    // The list counts its items from 1 while takeItem counts its rows from 0; only the first item
    // with the code goes.
    for (int i = 1; i <= list->ItemCount(); ++i) {
        if (trimmed(list->GetItemValue(i)) == code) {
            delete list->takeItem(i - 1);
            return;
        }
    }
}

void WDTAFLBILDEF::returnArea(const QString &text, const QString &code)
{
    platform::gui::ListBox *list = ui.LSTFLAECHEN;
    // A code the schema held twice comes back once.
    for (int i = 1; i <= list->ItemCount(); ++i)
        if (trimmed(list->GetItemValue(i)) == code)
            return;
    list->AddItem(text, Value(code));
}

// ---- Schemas ----------------------------------------------------------------

void WDTAFLBILDEF::FILLSCHEMATA()
{
    // The combo box's values are schema numbers (BIL_NR) and its texts are names.
    platform::gui::ComboBox *box = ui.CMBSCHEMA;
    box->FillUsing(oFlBil_->choices());
    const long before = oFlBil_->RecNo();
    if (box->ItemCount() == 0)
        return;
    // By number: a name that begins a longer one must not stand on it.
    box->SetCurrentItemNo(1);
    if (!oFlBil_->EoF())
        box->SetValue(oFlBil_->FieldGet(Symbol("BIL_NR")));
    // The tree is built only when the schema table stood on a row before; with no current row
    // there is no schema to show.
    if (before > 0)
        BUILDTREEVIEWITEMS();
}

outside::vexaserv::CheckedLook WDTAFLBILDEF::lookUpSchemaName(const QString &typed) const
{
    // The typed name is cut to the stored width, so a name longer than 150 characters matches the
    // schema stored under its first 150. A blank name counts as found, which keeps PBNEU disabled.
    const QString stored = typed.left(dbFlBil::kNameWidth);
    if (platform::AllTrim(stored).isEmpty())
        return {true, {}};
    return outside::vexaserv::lookFor(*oFlBil_, [&] { return oFlBil_->SeekName(stored); });
}

void WDTAFLBILDEF::EditChange(const platform::gui::ControlEvent &e)
{
    if (e.name == Symbol("CMBSCHEMA")) {
        // The seek moves the schema table; the shown schema stays current.
        // A table that cannot say leaves the button to say why.
        const long current = oFlBil_->RecNo();
        // The button is enabled only when no schema bears the typed name; an unreadable table
        // leaves it enabled, so that PBNEU can report the fault.
        ui.PBNEU->setEnabled(!lookUpSchemaName(CMBSCHEMA()).found);
        oFlBil_->GoTo(current);
    }
    WDTAFLBILDEF_VO::EditChange(e);
}

void WDTAFLBILDEF::PBNEU()
{
    const QString name = CMBSCHEMA();
    // The name check moves the schema table, so its row is restored before anything else reads it.
    const long current = oFlBil_->RecNo();
    const outside::vexaserv::CheckedLook taken = lookUpSchemaName(name);
    oFlBil_->GoTo(current);
    if (!taken.unreadable.isEmpty()) {
        platform::warningBox(kCaption,
                             QStringLiteral("Die Flächenbilanzschemata (FlBil.DBF) können nicht gelesen werden; der "
                                            "Name kann nicht geprüft werden. Das Schema wurde nicht angelegt.\r\n") +
                                 taken.unreadable,
                             widget());
        return;
    }
    // A name already in use needs no box: EditChange kept the button disabled for it.
    if (taken.found)
        return;
    // BIL_NR holds three digits; 0 means the counter gave no number.
    const long number = tolvadb::newCounterNumber(QStringLiteral("BIL_NR"));
    if (number <= 0) {
        platform::warningBox(kCaption,
                             QStringLiteral("Für das neue Flächenbilanzschema konnte keine Nummer vergeben werden: "
                                            "die Zählertabelle AUTOINC.DBF ist gesperrt oder nicht lesbar.\r\n"
                                            "Das Schema wurde nicht angelegt. Bitte versuchen Sie es später noch "
                                            "einmal."),
                             widget());
        return;
    }
    // Example: the counter gives 1000. If a schema holds 999, the box names that schema; if the
    // highest number in use is lower, say 412, the box asks for the counter to be reset instead.
    if (number > 999) {
        // New numbers follow the highest one in use: while a schema holds
        // 999, resetting the counter would not help, so that schema is named.
        std::pair<QString, long> highest{{}, 0};
        for (const auto &[schema, nr] : oFlBil_->choices())
            if (long(nr.toNumber()) >= highest.second)
                highest = {schema, long(nr.toNumber())};
        oFlBil_->GoTo(current);
        platform::warningBox(
            kCaption,
            highest.second >= 999
                ? QStringLiteral("Die Nummern für Flächenbilanzschemata sind verbraucht: das Schema \"%1\" trägt "
                                 "die Nummer %2, die höchste, die ein Schema tragen kann, und neue Schemata "
                                 "erhalten Nummern nach der höchsten vergebenen.\r\nDas Schema wurde nicht "
                                 "angelegt.")
                      .arg(highest.first)
                      .arg(highest.second)
                : QStringLiteral("Die Nummern für Flächenbilanzschemata sind verbraucht: der Zähler "
                                 "\"BIL_NR\" in AUTOINC.DBF steht über 999, der höchsten Nummer, die ein "
                                 "Schema tragen kann.\r\nDas Schema wurde nicht angelegt. Bitte lassen Sie "
                                 "den Zähler von Ihrem Systembetreuer auf eine Nummer zurücksetzen, "
                                 "die kein Schema trägt."),
            widget());
        return;
    }
    if (!oFlBil_->AppendDeferred())
        return;
    oFlBil_->FieldPut(Symbol("NAME"), Value(name.left(dbFlBil::kNameWidth)));
    oFlBil_->FieldPut(Symbol("BIL_NR"), Value(int(number)));
    oFlBil_->Commit();
    // The name now exists, so the button stays off until another name is typed; FILLSCHEMATA then
    // rebuilds the combo box with the new schema.
    ui.PBNEU->setEnabled(false);
    FILLSCHEMATA();
    fillAreaList();
}

void WDTAFLBILDEF::ListBoxSelect(const platform::gui::ControlEvent &e)
{
    WDTAFLBILDEF_VO::ListBoxSelect(e);
    if (e.name == Symbol("LSTFLAECHEN")) {
        // Choosing an area only enables adding; PBAPPEND does the work.
        ui.PBAPPEND->setEnabled(true);
        return;
    }
    if (e.name != Symbol("CMBSCHEMA") || !oFlBil_->Used())
        return;
    const long current = oFlBil_->RecNo();
    // The schema is sought by the chosen name; when none is found the table goes back to its row
    // and the tree stays as it was.
    if (!oFlBil_->SeekName(ui.CMBSCHEMA->CurrentItem())) {
        oFlBil_->GoTo(current);
        return;
    }
    showSchema();
}

// Unlike BUILDTREEVIEWITEMS, this never asks for a sum: a schema without definition rows shows an
// empty tree. SHOWFLBILDEF reads on from the row the seek found.
void WDTAFLBILDEF::showSchema()
{
    clearTree();
    fillAreaList();
    const int bilNr = schemaNumber();
    oFlBilDef_->SetOrder(QStringLiteral("EBENE"));
    oFlBilDef_->GoTop();
    if (oFlBilDef_->Seek(Value(dbFlBil::schemaKey(bilNr))))
        SHOWFLBILDEF(bilNr);
}

void WDTAFLBILDEF::PBLOESCHEN()
{
    if (!oFlBil_->Used() || oFlBil_->EoF())
        return;
    // Blanked rows seen as well, on this editor's table only: the program's
    // other windows keep hiding deleted rows meanwhile.
    const std::optional<bool> hidden = oFlBilDef_->table().deletedHiddenSetting();
    // Rows deleted earlier are seen too, so the deletion and the clean-up after it work on every
    // row of the schema.
    oFlBilDef_->SetDeleted(false);
    const QString name = platform::AllTrim(oFlBil_->FieldGet(Symbol("NAME")).toString());
    const platform::MessageAnswer answer = platform::messages().show(
        platform::MessageKind::WarningYesNo, kDeleteCaption,
        QStringLiteral("Wollen Sie das Flächenbilanzschema \r\n") + name + QStringLiteral("\r\nwirklich löschen?"),
        widget(), platform::MessageAnswer::No);
    if (answer == platform::MessageAnswer::Yes)
        deleteSchema(name);
    // The setting read before is put back, whatever the answer was.
    oFlBilDef_->SetDeleted(hidden);
    oFlBil_->SetOrder(QStringLiteral("FlBilN"));
    oFlBil_->GoTop();
    // The combo box now starts at the first schema, and the tree and area list are rebuilt from
    // that state.
    clearTree();
    fillAreaList();
    FILLSCHEMATA();
}

// Deletes the current schema: its row first, then every definition row of
// it. A schema row that another user holds locked stays with all its rows:
// rows deleted without their schema would leave it empty.
void WDTAFLBILDEF::deleteSchema(const QString &name)
{
    const int bilNr = schemaNumber();
    const long schemaRow = oFlBil_->RecNo();
    bool gone = false;
    // The schema row gets kRowLockWait to come free; if it stays locked, nothing of the schema is
    // deleted.
    if (oFlBil_->RLockWithin(schemaRow, kRowLockWait)) {
        oFlBil_->GoTo(schemaRow);
        gone = oFlBil_->Delete() && oFlBil_->Commit();
        oFlBil_->Unlock(schemaRow);
    }
    if (!gone) {
        platform::warningBox(kDeleteCaption,
                             QStringLiteral("Das Flächenbilanzschema \"") + name +
                                 QStringLiteral("\" konnte nicht gelöscht werden, weil ein anderer Benutzer es "
                                                "gesperrt hat.\r\nBitte versuchen Sie es später noch einmal."),
                             widget());
        return;
    }
    // Every row first, then each deleted: a row left locked would be found
    // again by every new seek.
    QList<std::pair<long, QString>> rows;
    // The row numbers are gathered first, in CODE order from the schema's first key, while BIL_NR
    // still matches; only after the walk is each row deleted.
    oFlBilDef_->SetOrder(QStringLiteral("CODE"));
    if (oFlBilDef_->Seek(Value(dbFlBil::schemaKey(bilNr))))
        for (; !oFlBilDef_->EoF() && intField(*oFlBilDef_, "BIL_NR") == bilNr; oFlBilDef_->Skip(1))
            if (!oFlBilDef_->Deleted())
                rows.append({oFlBilDef_->RecNo(), trimmed(oFlBilDef_->FieldGet(Symbol("NAME")))});
    QStringList kept;
    for (const auto &[row, rowName] : rows)
        if (!deleteRow(*oFlBilDef_, row, kRowLockWait))
            kept << rowName;
    if (!kept.isEmpty())
        platform::warningBox(kDeleteCaption, lockedRowsMessage(kept), widget());
    // Retries any rows left without a schema, this time without waiting for locks.
    removeOrphanRows();
}

// The message for definition rows that another user held locked while their
// schema was deleted; they go with the next clean-up.
QString WDTAFLBILDEF::lockedRowsMessage(const QStringList &names)
{
    // Example: 12 names give the first 10 in quotes followed by " und 2 weitere"; a single name
    // gets the singular sentence.
    constexpr int kNamed = 10;
    QStringList quoted;
    for (const QString &n : names.mid(0, kNamed))
        quoted << u'"' + n + u'"';
    QString list = quoted.join(QStringLiteral(", "));
    if (names.size() > kNamed)
        list += QStringLiteral(" und %1 weitere").arg(names.size() - kNamed);
    const QString later = QStringLiteral("beim nächsten Löschen eines Flächenbilanzschemas oder Öffnen der "
                                         "Flächenbilanzverwaltung entfernt.");
    if (names.size() == 1)
        return QStringLiteral("Der Eintrag ") + list +
               QStringLiteral(" konnte nicht gelöscht werden, weil ein anderer Benutzer ihn gesperrt hat.\r\nEr wird ") +
               later;
    return QStringLiteral("Die Einträge ") + list +
           QStringLiteral(" konnten nicht gelöscht werden, weil ein anderer Benutzer sie gesperrt hat.\r\nSie werden ") +
           later;
}

// The schema numbers that FlBil.DBF holds; the table keeps its position.
QSet<int> WDTAFLBILDEF::schemaNumbers()
{
    QSet<int> numbers;
    const long current = oFlBil_->RecNo();
    // Deleted rows are skipped, so a schema deleted just before no longer counts.
    for (oFlBil_->GoTop(); !oFlBil_->EoF(); oFlBil_->Skip(1))
        if (!oFlBil_->Deleted())
            numbers.insert(intField(*oFlBil_, "BIL_NR"));
    oFlBil_->GoTo(current);
    return numbers;
}

// Deletes definition rows whose schema is gone (left locked when it was
// deleted), without waiting for rows that are still locked. A schema row is
// always written before its first definition row; the numbers are read again
// before deleting, so a schema that another user has just made keeps its rows.
void WDTAFLBILDEF::removeOrphanRows()
{
    if (!oFlBil_->Used() || !oFlBilDef_->Used())
        return;
    // A definition row is an orphan when its BIL_NR is held by no live schema row.
    QSet<int> numbers = schemaNumbers();
    const int order = oFlBilDef_->IndexOrd();
    const long current = oFlBilDef_->RecNo();
    QList<std::pair<long, int>> orphans;
    for (oFlBilDef_->GoTop(); !oFlBilDef_->EoF(); oFlBilDef_->Skip(1))
        if (!oFlBilDef_->Deleted() && !numbers.contains(intField(*oFlBilDef_, "BIL_NR")))
            orphans.append({oFlBilDef_->RecNo(), intField(*oFlBilDef_, "BIL_NR")});
    if (!orphans.isEmpty()) {
        // The numbers are read a second time so that a schema made since the first read keeps its
        // rows.
        numbers = schemaNumbers();
        for (const auto &[row, bilNr] : orphans)
            if (!numbers.contains(bilNr))
                deleteRow(*oFlBilDef_, row);
    }
    // Order and position are put back for the methods that read on after the constructor or
    // deleteSchema.
    oFlBilDef_->SetOrder(order);
    oFlBilDef_->GoTo(current);
}

// ---- The tree -----------------------------------------------------------------

void WDTAFLBILDEF::clearTree()
{
    // selected_ points into the tree, so it is cleared along with the items.
    ui.TRVSCHEMA->DeleteAll();
    // Clearing may move the selection onto an item it then deletes.
    selected_ = nullptr;
}

void WDTAFLBILDEF::BUILDTREEVIEWITEMS()
{
    clearTree();
    const int bilNr = schemaNumber();
    // Without a schema there is nothing to ask for: a sum would belong to no schema.
    if (bilNr <= 0 || !oFlBilDef_->Used())
        return;
    // The index order is saved here and restored at the end; the position is not, since the table
    // is left at the top.
    const int order = oFlBilDef_->IndexOrd();
    // The sum is asked for only where the table says the schema has no rows.
    const outside::vexaserv::CheckedLook rows = outside::vexaserv::lookFor(*oFlBilDef_, [&] {
        oFlBilDef_->SetOrder(QStringLiteral("EBENE"));
        oFlBilDef_->GoTop();
        return oFlBilDef_->Seek(Value(dbFlBil::schemaKey(bilNr)));
    });
    if (!rows.unreadable.isEmpty()) {
        platform::warningBox(kCaption,
                             QStringLiteral("Die Flächenbilanzdefinitionen (FlBilDef.DBF) können nicht gelesen "
                                            "werden; das Schema kann nicht angezeigt werden.\r\n") +
                                 rows.unreadable,
                             widget());
    } else if (rows.found) {
        SHOWFLBILDEF(bilNr);
    } else {
        // A schema without rows gets its top row, the sum: ART 0, level 1, no code, and the root
        // as its parent. In the tree it becomes the top item, with image 1 and value "0".
        vexaclas::wdlgEingabe prompt(this, QStringLiteral("Bitte geben Sie die Bezeichnung für die "
                                                          "Flächenbilanz-Summe ein"));
        prompt.Show();
        const QString text = prompt.Eingabe().left(kNameWidth);
        if (!text.isEmpty() && acceptElementName(text) && oFlBilDef_->AppendDeferred()) {
            oFlBilDef_->FieldPut(Symbol("ART"), Value(0));
            oFlBilDef_->FieldPut(Symbol("BIL_NR"), Value(bilNr));
            oFlBilDef_->FieldPut(Symbol("NAME"), Value(text));
            oFlBilDef_->FieldPut(Symbol("EBENE"), Value(1));
            oFlBilDef_->FieldPut(Symbol("CODE_NR"), Value(QString()));
            oFlBilDef_->FieldPut(Symbol("PARENTCODE"), Value(QString()));
            oFlBilDef_->FieldPut(Symbol("PARENTNAME"), Value(dbFlBil::kRoot));
            // The tree item is added only when the row was written.
            if (oFlBilDef_->Commit())
                ui.TRVSCHEMA->AddItem(Symbol(), new TreeViewItem(Symbol(dbFlBil::nameKey(text)), text,
                                                                 Value(QStringLiteral("0")), 1, 1, true));
        }
    }
    oFlBilDef_->SetOrder(order);
    oFlBilDef_->GoTop();
}

void WDTAFLBILDEF::SHOWFLBILDEF(int bilNr)
{
    const platform::gui::WaitCursor wait;
    // Reads on from the current row until the next schema begins; the caller must have placed the
    // table on the schema's first row.
    for (; !oFlBilDef_->EoF() && intField(*oFlBilDef_, "BIL_NR") == bilNr; oFlBilDef_->Skip(1)) {
        const QString name = trimmed(oFlBilDef_->FieldGet(Symbol("NAME")));
        const QString code = trimmed(oFlBilDef_->FieldGet(Symbol("CODE_NR")));
        const QString parent = dbFlBil::nameKey(oFlBilDef_->FieldGet(Symbol("PARENTNAME")).toString());
        // Top items always use the group image, whatever their ART; others use ART + 1.
        const bool top = parent == dbFlBil::kRoot;
        const int art = intField(*oFlBilDef_, "ART");
        const int image = top ? 1 : art + 1;
        // Only areas leave the list, by their whole code.
        if (!top && art == 1)
            removeArea(code);
        // Each item hangs under the item named by its PARENTNAME key; top items go to the tree's
        // root.
        ui.TRVSCHEMA->AddItem(top ? Symbol() : Symbol(parent),
                              new TreeViewItem(Symbol(dbFlBil::nameKey(name)), name, Value(code), image, image, top));
    }
}

void WDTAFLBILDEF::EXPANDCOLLAPSEALLCHILDS(bool expand, TreeViewItem *start)
{
    platform::gui::TreeView *tree = ui.TRVSCHEMA;
    // With no start given, the walk begins at the selected item, or at the first top item when
    // nothing is selected.
    if (!start)
        start = tree->GetSelectedItem() ? tree->GetSelectedItem() : tree->GetFirstChildItem(nullptr);
    if (!start)
        return;
    if (expand)
        tree->Expand(start->NameSym());
    else
        tree->Collapse(start->NameSym());
    // The walk is depth first: every item below the start is expanded or collapsed.
    for (TreeViewItem *child = tree->GetFirstChildItem(start); child; child = tree->GetNextSiblingItem(child))
        EXPANDCOLLAPSEALLCHILDS(expand, child);
}

// Builds the item from the definition table's current row, so it must follow a successful
// appendElement, which leaves the table on the row it wrote.
void WDTAFLBILDEF::ADDTVITEM(const QString &parentName)
{
    // Items are added only under a group (image 1).
    if (!selected_ || selected_->ImageIndex() != 1)
        return;
    const QString name = trimmed(oFlBilDef_->FieldGet(Symbol("NAME")));
    QString code = trimmed(oFlBilDef_->FieldGet(Symbol("CODE_NR")));
    // Groups have no code; "GRUP" stands as the item's value instead.
    if (code.isEmpty())
        code = QStringLiteral("GRUP");
    const int image = intField(*oFlBilDef_, "ART") + 1;
    ui.TRVSCHEMA->AddItem(Symbol(parentName),
                          new TreeViewItem(Symbol(dbFlBil::nameKey(name)), name, Value(code), image, image, false));
    ui.TRVSCHEMA->Expand(selected_->NameSym());
}

bool WDTAFLBILDEF::seekElement(const TreeViewItem *item)
{
    if (!item)
        return false;
    oFlBilDef_->SetOrder(QStringLiteral("NAME"));
    // Seeks in NAME order by schema key and name padded to kNameWidth, and leaves the table in
    // that order on the row it found.
    return oFlBilDef_->Seek(Value(dbFlBil::schemaKey(schemaNumber()) + platform::PadR(dbFlBil::nameKey(item->TextValue()), kNameWidth)));
}

void WDTAFLBILDEF::TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e)
{
    WDTAFLBILDEF_VO::TreeViewSelectionChanged(e);
    if (!e.newItem)
        return;
    selected_ = e.newItem;
    const long before = oFlBilDef_->RecNo();
    // On a miss the table goes back to its row; ADDTVITEM and DELETEELEM read from whatever row is
    // current.
    if (!seekElement(selected_))
        oFlBilDef_->GoTo(before);
    if (menu_) {
        if (selected_->ImageIndex() == 1)
            menu_->EnableItem(kIdFlBilDefNeueGruppe);
        else
            menu_->DisableItem(kIdFlBilDefNeueGruppe);
    }
}

bool WDTAFLBILDEF::acceptElementName(const QString &name)
{
    const QString key = dbFlBil::nameKey(name);
    // A name whose key equals the root's key is refused without a seek.
    outside::vexaserv::CheckedLook taken{key == dbFlBil::kRoot, {}};
    if (!taken.found) {
        const long before = oFlBilDef_->RecNo();
        const int order = oFlBilDef_->IndexOrd();
        taken = outside::vexaserv::lookFor(*oFlBilDef_, [&] {
            oFlBilDef_->SetOrder(QStringLiteral("NAME"));
            return oFlBilDef_->Seek(Value(dbFlBil::schemaKey(schemaNumber()) + platform::PadR(key, kNameWidth)));
        });
        // The seek's order and position are restored, so a checked name does not move the table.
        oFlBilDef_->SetOrder(order);
        oFlBilDef_->GoTo(before);
    }
    if (!taken.unreadable.isEmpty()) {
        platform::warningBox(kCaption,
                             QStringLiteral("Die Flächenbilanzdefinitionen (FlBilDef.DBF) können nicht gelesen "
                                            "werden; die Bezeichnung \"") +
                                 platform::RTrim(name) +
                                 QStringLiteral("\" kann nicht geprüft werden. Es wurde nichts angelegt.\r\n") +
                                 taken.unreadable,
                             widget());
        return false;
    }
    if (taken.found)
        platform::warningBox(kCaption,
                             QStringLiteral("Die Bezeichnung \"") + platform::RTrim(name) +
                                 QStringLiteral("\" ist in diesem Flächenbilanzschema nicht zulässig oder "
                                                "bereits vergeben!"),
                             widget());
    // True only when the table was readable and the name is free in this schema.
    return !taken.found;
}

// Writes a level-2 row under selected_, so callers must have checked that an item is selected.
// Only areas (art 1) take the parent's value as PARENTCODE; groups get none.
bool WDTAFLBILDEF::appendElement(int art, const QString &name, const QString &code)
{
    const int bilNr = schemaNumber();
    // With no current schema nothing is written.
    if (bilNr <= 0 || !oFlBilDef_->AppendDeferred())
        return false;
    oFlBilDef_->FieldPut(Symbol("ART"), Value(art));
    oFlBilDef_->FieldPut(Symbol("BIL_NR"), Value(bilNr));
    oFlBilDef_->FieldPut(Symbol("NAME"), Value(name));
    oFlBilDef_->FieldPut(Symbol("EBENE"), Value(2));
    oFlBilDef_->FieldPut(Symbol("CODE_NR"), Value(code));
    oFlBilDef_->FieldPut(Symbol("PARENTCODE"), Value(art == 1 ? trimmed(selected_->GetValue()) : QString()));
    oFlBilDef_->FieldPut(Symbol("PARENTNAME"), Value(selected_->NameSym().name()));
    return oFlBilDef_->Commit();
}

void WDTAFLBILDEF::PBAPPEND()
{
    platform::gui::ListBox *list = ui.LSTFLAECHEN;
    // Three cases: an area is selected, which gets a box; a group is selected and a list entry is
    // chosen, which appends the entry; anything else does nothing.
    if (selected_ && selected_->ImageIndex() != 1) {
        platform::warningBox(kCaption, QStringLiteral("Sie müssen eine Gruppe markieren, um Flächen anzufügen!"),
                             widget());
    } else if (selected_ && list->CurrentItemNo() > 0) {
        const QString code = trimmed(list->CurrentValue());
        // The tree item and the list change only when the row was written.
        if (appendElement(1, list->CurrentItem(), code)) {
            ADDTVITEM(selected_->NameSym().name());
            removeArea(code);
        }
    }
    list->setFocus();
}

void WDTAFLBILDEF::ListBoxClick(const platform::gui::ControlEvent &e)
{
    WDTAFLBILDEF_VO::ListBoxClick(e);
    // A click on an area adds it at once under the selected group.
    if (e.name == Symbol("LSTFLAECHEN"))
        PBAPPEND();
}

void WDTAFLBILDEF::NEUEGRUPPE()
{
    if (!selected_)
        return;
    // The group goes under the item selected when its name was asked for.
    const RebuildGate::Hold hold(catalogueGate_);
    if (selected_->ImageIndex() == 1) {
        vexaclas::wdlgEingabe prompt(this, QStringLiteral("Bitte geben Sie die Bezeichnung für die neue Gruppe ein"));
        prompt.Show();
        const QString text = prompt.Eingabe().left(kNameWidth);
        if (!text.isEmpty() && acceptElementName(text) && appendElement(0, text, QString()))
            ADDTVITEM(selected_->NameSym().name());
    } else {
        platform::warningBox(kCaption, QStringLiteral("Eine Fläche kann keine Untergruppe besitzen!"), widget());
    }
    ui.TRVSCHEMA->setFocus();
}

bool WDTAFLBILDEF::removeItem(TreeViewItem *item)
{
    platform::gui::TreeView *tree = ui.TRVSCHEMA;
    // The item above gets the selection first; the top item has none above it and is not removed,
    // which tells callers to keep its row.
    TreeViewItem *above = tree->GetPreviousVisibleItem(item);
    if (!above)
        return false;
    tree->SelectItem(above);
    tree->DeleteItem(item->NameSym());
    return true;
}

void WDTAFLBILDEF::TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e)
{
    WDTAFLBILDEF_VO::TreeViewMouseButtonDoubleClick(e);
    platform::gui::TreeView *tree = ui.TRVSCHEMA;
    TreeViewItem *item = e.item;
    TreeViewItem *top = tree->GetFirstChildItem(nullptr);
    // The top item, the sum, cannot be removed this way.
    if (!item || !top || item->NameSym() == top->NameSym())
        return;
    const TreeViewItem *parent = tree->GetParentItem(item);
    oFlBilDef_->SetOrder(QStringLiteral("CODE"));
    // CODE order key: schema key, code padded to kCodeWidth, parent name padded to kNameWidth; for
    // example code "1.1" is followed by 7 blanks before the parent's name.
    const QString key = dbFlBil::schemaKey(schemaNumber()) + platform::PadR(trimmed(item->GetValue()), kCodeWidth) +
                        platform::PadR(parent ? parent->NameSym().name() : QString(), kNameWidth);
    // Only an area's row is found this way; a double click on a group does nothing.
    if (!oFlBilDef_->Seek(Value(key)) || intField(*oFlBilDef_, "ART") != 1)
        return;
    const long row = oFlBilDef_->RecNo();
    returnArea(item->TextValue(), trimmed(oFlBilDef_->FieldGet(Symbol("CODE_NR"))));
    // The row is deleted only when its item left the tree.
    if (removeItem(item))
        deleteRow(*oFlBilDef_, row);
}

void WDTAFLBILDEF::DELETEELEM()
{
    if (!selected_ || !seekElement(selected_))
        return;
    const int bilNr = schemaNumber();
    const long self = oFlBilDef_->RecNo();
    // An area goes back to the list and loses its single row.
    if (intField(*oFlBilDef_, "ART") == 1) {
        returnArea(trimmed(oFlBilDef_->FieldGet(Symbol("NAME"))), trimmed(oFlBilDef_->FieldGet(Symbol("CODE_NR"))));
        if (removeItem(selected_))
            deleteRow(*oFlBilDef_, self);
        return;
    }
    // Everything below the element, each row once and only of this schema,
    // so that names used twice cannot make the collecting run in circles.
    QList<long> areas;
    QList<long> groups{self};
    QSet<long> seen{self};
    QStringList pending{dbFlBil::nameKey(oFlBilDef_->FieldGet(Symbol("NAME")).toString())};
    // In PARENTNAME order the children of each pending group follow its key; newly found groups
    // are pushed and handled later.
    oFlBilDef_->SetOrder(QStringLiteral("PARENTNAME"));
    while (!pending.isEmpty()) {
        const QString name = pending.takeLast();
        if (!oFlBilDef_->Seek(Value(dbFlBil::schemaKey(bilNr) + platform::PadR(name, kNameWidth))))
            continue;
        for (; !oFlBilDef_->EoF() && intField(*oFlBilDef_, "BIL_NR") == bilNr &&
               dbFlBil::nameKey(oFlBilDef_->FieldGet(Symbol("PARENTNAME")).toString()) == name;
             oFlBilDef_->Skip(1)) {
            const long row = oFlBilDef_->RecNo();
            // A row already collected is skipped, so a name used twice cannot bring the same rows
            // back.
            if (seen.contains(row))
                continue;
            seen.insert(row);
            if (intField(*oFlBilDef_, "ART") == 1) {
                areas << row;
            } else {
                groups << row;
                pending << dbFlBil::nameKey(oFlBilDef_->FieldGet(Symbol("NAME")).toString());
            }
        }
    }
    // Areas return to the list before their rows are deleted; rows that stay locked are left as
    // they are.
    for (const long row : areas) {
        oFlBilDef_->GoTo(row);
        returnArea(trimmed(oFlBilDef_->FieldGet(Symbol("NAME"))), trimmed(oFlBilDef_->FieldGet(Symbol("CODE_NR"))));
        deleteRow(*oFlBilDef_, row);
    }
    // The groups, the selected element first, are deleted after their areas.
    for (const long row : groups)
        deleteRow(*oFlBilDef_, row);
    // Packing needs the table alone; while anyone else has it open the rows
    // stay deleted in the file.
    if (oFlBilDef_->FLock()) {
        oFlBilDef_->Pack();
        oFlBilDef_->Unlock();
    }
    // A program that took the table alone as the pack asked for it kept it:
    // the table is closed, a box named the editor and why, and the editor,
    // with nothing left to show, closes.
    if (!oFlBilDef_->Used()) {
        EndWindow();
        return;
    }
    // The tree is read back from the table, showing what was really deleted.
    BUILDTREEVIEWITEMS();
    EXPANDCOLLAPSEALLCHILDS(true);
    if (TreeViewItem *top = ui.TRVSCHEMA->GetFirstChildItem(nullptr))
        ui.TRVSCHEMA->SelectItem(top);
}

bool WDTAFLBILDEF::QueryClose()
{
    // Watching the catalogue stops before it is closed, so its closing is not seen as a reopening.
    catalogueWatch_.watch(nullptr);
    oFlBil_->Close();
    oFlBilDef_->Close();
    oFestsetz_->Close();
    return WDTAFLBILDEF_VO::QueryClose();
}

bool WDTAFLBILDEF::opened() const
{
    // True only when all three tables are open; after the constructor's early return it is false.
    return oFlBil_->Used() && oFlBilDef_->Used() && oFestsetz_->Used();
}

void registerBalanceSchemaEditor()
{
    // Makes the editor known under the window class name "WDTAFLBILDEF".
    registerOpenedWindow<WDTAFLBILDEF>("WDTAFLBILDEF");
}

}  // namespace vandrel
