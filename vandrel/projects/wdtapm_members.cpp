// The project window's automation members on the balance tables of a
// drawing, and the object list and balance windows they open.

#include "vandrel/projects/wdtapm.h"

#include "platform/bus/automation.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "tolvadb/balancetables.h"
#include "tolvadb/dbfestsetz.h"
#include "vandrel/base/automationserver.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/services.h"

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::Window;
using tolvadb::balanceFolderFault;
using tolvadb::BalanceKind;
using tolvadb::balanceKindFault;
using tolvadb::balanceKindOf;
using tolvadb::balanceNameFault;
using tolvadb::BalanceRow;
using tolvadb::balanceTablePath;
using tolvadb::makeBalanceTable;
using tolvadb::MadeBalanceTable;
using tolvadb::nextCode;
using tolvadb::reportBalanceFault;
using tolvadb::seekWholeKey;
using tolvadb::writeBalanceRow;

namespace {

// Members report success and failure as the strings "1" and "0", not as numbers.
const Value kOne(QStringLiteral("1"));
const Value kZero(QStringLiteral("0"));

// An argument as the log line shows it.
QString text(const Value &v)
{
    // Integers print without decimals (for example 3 gives "3"); other numbers go through Str and
    // have their padding trimmed.
    if (v.isNumeric())
        return platform::AllTrim(v.isInteger() ? QString::number(v.toInteger()) : platform::Str(v.toNumber()));
    return v.toString();
}

Value arg(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

// The project object's refusals are logged too.
[[noreturn]] void refuse(const QString &why)
{
    // The refusal is logged before refuseCall, which is declared never to return here.
    LOGGING(why);
    refuseCall(why);
}

void refuseIf(const std::optional<QString> &fault)
{
    if (fault)
        refuse(*fault);
}

// A modal box ran an event loop in which further calls may have closed the
// window.
void checkAlive(const QPointer<WDTAPM> &self)
{
    // This is used after each box or other call that can run events, before any member touches
    // slot_ or catalogue_ again.
    if (!self || self->isDestroyed())
        refuse(QStringLiteral("Das Projektfenster ist geschlossen."));
}

}  // namespace

Window *WDTAPM::liveWindow(const QPointer<QWidget> &widget)
{
    // A deleted widget gives a null pointer, and a destroyed window counts as no window.
    Window *w = widget ? Window::of(widget.data()) : nullptr;
    return w && !w->isDestroyed() ? w : nullptr;
}

bool WDTAPM::tableOpen() const
{
    // slot_ may hold a server that is not in use, so both are tested.
    return slot_ && slot_->Used();
}

void WDTAPM::closeSlot()
{
    if (slot_)
        slot_->Close();
    slot_.reset();
}

Value WDTAPM::CREATEDB(const Value &name, const Value &decimals, const Value &kind)
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: CreateDB ") + text(name) + QLatin1Char(' ') + text(kind));
    // The guard is taken before makeBalanceTable, because it may show boxes whose event loop can
    // close the window.
    QPointer<WDTAPM> self(this);
    // makeBalanceTable fills slot_ itself. The second callback ends the balance window when the
    // area table is about to be made.
    const auto made = makeBalanceTable(
        {text(name), text(decimals), text(kind), S_PFAD()}, slot_,
        [this](const QString &status) { showStatusMessage(this, status); },
        [this, &kind] {
            // The balance window has the area table open.
            if (balanceKindOf(text(kind)) == BalanceKind::Areas)
                if (Window *w = balanceWindow())
                    w->EndWindow();
        });
    // A refused value fails before any box, so no liveness check is needed yet.
    if (made.outcome == MadeBalanceTable::Outcome::Refused)
        refuse(made.fault);
    checkAlive(self);
    // Refused after the failure's box, with no table in the slot (a call
    // during the box may have filled it): no row goes into a table of that
    // name that stayed with its old rows.
    if (made.outcome == MadeBalanceTable::Outcome::NotCreated) {
        // The slot is emptied because a call made during the box may have opened a table.
        closeSlot();
        refuse(QStringLiteral("Die Sachdatenbank ") + made.path + QStringLiteral(" wurde nicht erzeugt."));
    }
    // The catalogue is opened once and kept until CLOSEDB. Init may run events, so the window and
    // catalogue_ are checked again; an unusable or redundant catalogue is dropped.
    if (!catalogue_) {
        auto catalogue = std::make_unique<tolvadb::dbFestsetz>();
        catalogue->Init();
        checkAlive(self);
        if (catalogue->Used() && !catalogue_)
            catalogue_ = std::move(catalogue);
    }
    return kOne;
}

Value WDTAPM::WRITEDB(const std::vector<Value> &args)
{
    // Positions: 0 code, 1 designation, 2 passed on as given, 3 object id, 4 to 6 the three
    // values.
    const QString code = text(arg(args, 0));
    const QString designation = text(arg(args, 1));
    const QString objectId = text(arg(args, 3));
    LOGGING(QStringLiteral("ActiveX-Anfrage: WriteDB ") + code + QLatin1Char(' ') + designation +
            QLatin1Char(' ') + objectId);
    // Without a table the client gets a box first, then the refusal.
    if (!slot_) {
        // Refused after the box: the row was not written.
        QPointer<WDTAPM> self(this);
        platform::warningBox(QStringLiteral("Write"), QStringLiteral("Datenbank nicht geöffnet!"));
        checkAlive(self);
        refuse(QStringLiteral("Datenbank nicht geöffnet!"));
    }
    BalanceRow row{code, designation, arg(args, 2), objectId, std::array<Value, 3>{}};
    // Each nil value is filled in. It becomes 0 without a catalogue, WERT1 to WERT3 of the record
    // whose CODE_NR matches the upper-cased code, or -1 when no record matches. With only four
    // arguments, all three values are filled in this way.
    for (size_t n = 0; n < 3; ++n) {
        Value v = arg(args, 4 + n);
        if (v.isNil()) {
            if (!catalogue_) {
                v = Value(std::int64_t(0));
            } else if (seekWholeKey(*catalogue_, Symbol("CODE_NR"), platform::upperCp1252(code))) {
                v = catalogue_->FieldGet(Symbol(n == 0 ? "WERT1" : n == 1 ? "WERT2" : "WERT3"));
            } else {
                v = Value(std::int64_t(-1));
            }
        }
        (*row.values)[n] = v;
    }
    refuseIf(writeBalanceRow(*slot_, row));
    return kOne;
}

Value WDTAPM::OPENDB(const Value &name, const Value &kind)
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: OpenDB ") + text(name) + QLatin1Char(' ') + text(kind));
    const QString folder = S_PFAD();
    // Name, kind and folder are validated before they are combined into a path.
    refuseIf(balanceNameFault(text(name)));
    refuseIf(balanceKindFault(text(kind)));
    refuseIf(balanceFolderFault(folder));
    const QString path = balanceTablePath(folder, text(name), text(kind));
    // A missing table leaves the current slot untouched and returns "0" after the box.
    if (!platform::fileExists(path)) {
        QPointer<WDTAPM> self(this);
        platform::warningBox(QStringLiteral("Achtung"), tolvadb::balanceMissingText(text(name), text(kind)));
        checkAlive(self);
        return kZero;
    }
    // The old table is closed before the new one opens, so if the open fails the slot stays empty.
    closeSlot();
    auto server = std::make_unique<FLSERVER>(path);
    if (!server->Used()) {
        // Named as a missing table is: the client only sees the "0".
        QPointer<WDTAPM> self(this);
        reportBalanceFault(server->fault());
        checkAlive(self);
        return kZero;
    }
    slot_ = std::move(server);
    slot_->GoTop();
    return kOne;
}

Value WDTAPM::CLOSEDB()
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: CloseDB "));
    // The result is "1" only if a table was open; the catalogue is closed either way.
    const bool wasOpen = tableOpen();
    if (wasOpen)
        closeSlot();
    if (catalogue_) {
        catalogue_->Close();
        catalogue_.reset();
    }
    return wasOpen ? kOne : kZero;
}

Value WDTAPM::GOTOPDB()
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: GoTopDB"));
    if (!slot_)
        return kZero;
    slot_->GoTop();
    return kOne;
}

Value WDTAPM::SKIPDB()
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: SkipDB "));
    // At end of file the position stays put. The result is the automation object, not a status.
    if (slot_ && !slot_->EoF())
        slot_->Skip(1);
    return Value(std::static_pointer_cast<platform::Object>(automationObject()));
}

Value WDTAPM::NEXTCODEDB()
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: NextCodeDB"));
    if (!slot_)
        return Value(QString());
    nextCode(*slot_);
    return Value(platform::AllTrim(slot_->FieldGet(Symbol("CODE_NR")).toString()));
}

Value WDTAPM::NUMDB()
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: NumDB()"));
    if (!tableOpen())
        return Value(std::int64_t(0));
    std::int64_t n = 0;
    // Rows are numbered 1, 2, 3 in file order, and each one is saved. On a failed save, Refresh
    // drops the buffer and the call refuses with the number reached.
    for (slot_->GoTop(); !slot_->EoF(); slot_->Skip(1)) {
        ++n;
        if (!slot_->FieldPut(Symbol("LFD_NUM"), Value(n)) || !slot_->SaveRecord()) {
            const QString why = QStringLiteral("Die laufende Nummer %1 lässt sich nicht speichern: %2")
                                    .arg(n)
                                    .arg(slot_->lastError());
            slot_->Refresh();
            refuse(why);
        }
    }
    // An empty table still returns 1, while three rows return 3.
    return Value(std::max<std::int64_t>(n, 1));
}

Value WDTAPM::GETHANDLE()
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: GetHandle()"));
    return Value(tableOpen() ? platform::AllTrim(slot_->FieldGet(Symbol("OBJ_ID")).toString()) : QString());
}

Value WDTAPM::GETLFDNUM()
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: GetLfdNum()"));
    return Value(tableOpen() ? slot_->FieldGet(Symbol("LFD_NUM")).toInteger() : std::int64_t(0));
}

Value WDTAPM::FIELDGETDB(const Value &field)
{
    if (!tableOpen())
        return {};
    // FieldPos returns 0 for an unknown field, and an empty field name also gives nil.
    const int pos = slot_->FieldPos(Symbol(text(field).trimmed()));
    if (text(field).trimmed().isEmpty() || pos == 0)
        return {};
    const Value v = slot_->FieldGet(pos);
    // Only string values are trimmed; others come back as stored.
    return v.isString() ? Value(platform::AllTrim(v.toString())) : v;
}

Value WDTAPM::SHOWOBJLIST(const Value &name)
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: ShowObjList ") + text(name));
    return showDrawingWindow(name, false);
}

Value WDTAPM::SHOWFLBIL(const Value &name)
{
    LOGGING(QStringLiteral("ActiveX-Anfrage: ShowFlBil ") + text(name));
    // SHOWFLBIL answers 0 whatever happened, unlike SHOWOBJLIST, which returns the automation
    // object.
    showDrawingWindow(name, true);
    return Value(std::int64_t(0));
}

Value WDTAPM::showDrawingWindow(const Value &name, bool balance)
{
    QPointer<WDTAPM> self(this);
    const QString drawing = text(name);
    if (drawing.isEmpty()) {
        const QString why = balance ? QStringLiteral("Kein Dateiname für Bilanz angegeben!")
                                    : QStringLiteral("Kein Dateiname für Objektliste angegeben!");
        platform::infoBox(balance ? QStringLiteral("Bilanz") : QStringLiteral("Objektliste"), why);
        checkAlive(self);
        refuse(why);  // after the box: nothing was shown
    }
    const QString folder = S_PFAD();
    refuseIf(balanceNameFault(drawing));
    refuseIf(balanceFolderFault(folder));
    bool any = false;
    // The window opens if a table of any balance kind exists for the drawing.
    for (BalanceKind kind : tolvadb::kBalanceKinds)
        any = any || platform::fileExists(balanceTablePath(folder, drawing, kind));
    if (any) {
        // A reference to the member, so that storing the new window below replaces the old handle.
        QPointer<QWidget> &held = balance ? balanceWindow_ : objectList_;
        // Ending the old window may run events, hence the check that follows.
        if (Window *old = liveWindow(held))
            old->EndWindow();
        checkAlive(self);
        const DrawingWindowFactory &factory = services().drawingWindows;
        Window *w = nullptr;
        // A factory entry may be absent; then only a log line is written and nothing opens.
        if (balance && factory.balance)
            w = factory.balance(nullptr, balanceTablePath(folder, drawing, BalanceKind::Areas), true);
        else if (!balance && factory.objectList)
            w = factory.objectList(platform::folderValue(folder), drawing);
        else
            LOGGING(balance ? QStringLiteral("Die Flächenbilanz ist in dieser Version nicht enthalten.")
                            : QStringLiteral("Die Objektliste ist in dieser Version nicht enthalten."));
        checkAlive(self);
        if (w) {
            held = w->widget();
            w->Show();
        }
    }
    // When no table exists nothing is shown, and the automation object is still returned.
    return Value(std::static_pointer_cast<platform::Object>(automationObject()));
}

}  // namespace vandrel
