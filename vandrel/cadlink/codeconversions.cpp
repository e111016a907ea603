/*
 * Turns outside codes into CODE_NR values and serves customer tables to automation clients.
 * CustomerTableServer finds its table in the program directory and makes sure a CDX bag with one
 * UPPER order exists. It then opens the table in that order and keeps its automation members in an
 * object of its own; dbTarrow and DBKONVERTIERUNG add their methods there, and invoke dispatches
 * through it. seekCode and fieldText are the shared lookup: an exact-key seek, then the field read
 * as text. CodeConversions holds the land-use and Quenmark servers between calls, opening them
 * lazily, plus the latest dbTarrow; addMembers binds all of it to the application object.
 */
#include "vandrel/cadlink/codeconversions.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "tolvadb/dbnutzzuord.h"
#include "tolvadb/dbquenmark.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/automationserver.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/cadlink/applicationmembers.h"

namespace vandrel {

using outside::vexaserv::dbGeneralDBServer;
using platform::Value;
using Args = std::vector<Value>;

namespace {

const QString kCdx = QStringLiteral("DBFCDX");
const QString kConversion = QStringLiteral("Datenkonvertierung");
const QString kCodeNr = QStringLiteral("CODE_NR");

// Keys are compared in this form, which matches the UPPER expression of the customer orders.
QString trimUpper(const QString &text)
{
    return platform::upperCp1252(platform::AllTrim(text));
}

// An otherwise empty automation object; each customer table owns one, so STATUS and the subclass
// methods belong to that table alone.
class Members final : public platform::bus::AutomationObject {
public:
    platform::Symbol className() const override { return platform::Symbol("Members"); }
};

// CODE_NR of the row of code, "" without one.
QString translate(dbGeneralDBServer &server, const QString &code, const QString &field)
{
    // A failed or inexact seek gives "" without reading CODE_NR.
    return seekCode(server, code, field) ? fieldText(server, server.FieldPos(platform::Symbol(kCodeNr))) : QString();
}

// The assignment servers held between calls: opened on demand (a missing
// table leaves the server unopened, but held), closed and forgotten on request.
template <class Server>
QString openHeld(std::shared_ptr<Server> &held)
{
    // Answers "0" without touching a server already held. A new server's Init result is not
    // checked, so "1" comes back even when the table could not be opened.
    if (held)
        return QStringLiteral("0");
    held = std::make_shared<Server>();
    held->Init();
    return QStringLiteral("1");
}

template <class Server>
QString closeHeld(std::shared_ptr<Server> &held)
{
    if (!held)
        return QStringLiteral("0");
    held->Close();
    // After reset, the next open or translate builds a fresh server.
    held.reset();
    return QStringLiteral("1");
}

template <class Server>
QString translateHeld(std::shared_ptr<Server> &held, const QString &code, const QString &field)
{
    // Opens on demand and ignores the answer; the server then stays held until CLOSEARCINFODB or
    // CLOSEQUENMARKDB.
    openHeld(held);
    return translate(*held, code, field);
}

}  // namespace

QString fieldText(const dbGeneralDBServer &server, int pos)
{
    const Value v = server.FieldGet(pos);
    switch (v.type()) {
        case platform::ValueType::String:
            return platform::AllTrim(v.toString());
        case platform::ValueType::Integer:
        case platform::ValueType::Float: {
            // Positions count from 1, so the definition at pos - 1 supplies the length and
            // decimals; any comma in the formatted number becomes a point.
            const auto &def = server.table().field(pos - 1);
            return platform::AllTrim(platform::Str(v.toNumber(), def.length, def.decimals)).replace(u',', u'.');
        }
        case platform::ValueType::Date:
            // An empty date gives "" rather than a formatted blank date.
            return v.toDate().isEmpty() ? QString() : platform::DToC(v.toDate().date);
        case platform::ValueType::Logic:
            return v.toLogic() ? QStringLiteral(".T.") : QStringLiteral(".F.");
        default:
            return {};
    }
}

bool seekCode(dbGeneralDBServer &server, const QString &key, const QString &field)
{
    // Example: the key " ab " becomes "AB"; a seek landing on "ABC" then fails the comparison
    // below and counts as not found.
    const QString k = trimUpper(key);
    // A seek matches any key that begins with the text; only the whole code
    // names its row.
    if (server.Seek(Value(k)) &&
        platform::upperCp1252(fieldText(server, server.FieldPos(platform::Symbol(field)))) == k)
        return true;
    // An unopened server is left as it is; an opened one is moved past its last record, so it does
    // not stay on the near row.
    if (server.Used()) {
        server.GoBottom();
        server.Skip(1);
    }
    return false;
}

CustomerTableServer::CustomerTableServer(const QString &file, const QString &indexField, const QString &defaultField,
                                         const QString &order)
    : order_(order), indexField_(indexField.isEmpty() ? defaultField : indexField),
      fileName_(platform::upperCp1252(file)), members_(std::make_shared<Members>())
{
    // The test is contains, not ends-with: "kunden" becomes "KUNDEN.DBF", while any name already
    // holding ".DBF" is kept as it is.
    if (!fileName_.contains(QLatin1String(".DBF")))
        fileName_ += QLatin1String(".DBF");
    const QString home = programDirectory();
    const QString path = plainFileIn(home, fileName_);
    // A file not found means no index check and no open, and STATUS reads false.
    if (path.isEmpty()) {
        platform::warningBox(kConversion, QStringLiteral("Ich habe die Datei ") + fileName_ +
                                              QStringLiteral(" im Verzeichnis ") + home +
                                              QStringLiteral(" nicht gefunden!"));
        status_ = false;
    } else {
        // Without its order the table converts nothing: the box says so, and
        // so does STATUS.
        status_ = checkIndex(path);
        if (!status_)
            platform::warningBox(kConversion, QStringLiteral("Ich konnte die Sortierung nicht erzeugen!\r\nDie "
                                                             "Datenkonvertierung ist nicht "
                                                             "möglich!\r\nBitte überprüfen Sie, ob die Datei '") +
                                                  fileName_ + QStringLiteral("' vorhanden ist und \r\nob das Feld '") +
                                                  indexField_ + QStringLiteral("' in der Datenbank existiert!"));
        // The table opens even without its order; seeks then find nothing.
        if (Init(path, true, false, kCdx))
            SetOrder(order_);
    }
    // The lambda reads status_ at each request, so STATUS reports the constructor's result.
    members_->addProperty(QStringLiteral("STATUS"), [this] { return Value(status_); });
}

bool CustomerTableServer::checkIndex(const QString &path)
{
    // The text before the first ".DBF": "KUNDEN.DBF" gives the bag "KUNDEN.CDX" in the program
    // directory.
    const QString base = fileName_.left(fileName_.indexOf(QLatin1String(".DBF")));
    const QString bag = platform::resolveIn(programDirectory(), base + QLatin1String(".CDX"));
    // An existing bag counts as success without its orders being checked.
    if (platform::fileExists(bag))
        return true;
    // A separate server opens the table only to build the bag. It is closed before the
    // constructor's own Init, which then finds the order.
    outside::vexaserv::MyServer table;
    if (!table.Init(path, true, false, kCdx))
        return false;
    // The name comes from a client: only a field of the table goes into the key.
    const int pos = table.FieldPos(platform::Symbol(indexField_));
    bool ok = false;
    if (pos > 0)
        ok = tolvadb::createOrders(table, bag,
                                   {{order_, QStringLiteral("UPPER(") + table.FieldName(pos) + QLatin1Char(')')}});
    else
        platform::warningBox(kConversion, QStringLiteral("Das Feld ") + indexField_ +
                                              QStringLiteral(" ist in der Datenbank nicht vorhanden!"));
    table.Close();
    return ok;
}

bool CustomerTableServer::seek(const QString &key)
{
    // Compares against the index field in force, the same field the order is built on.
    return seekCode(*this, key, indexField_);
}

Value CustomerTableServer::invoke(platform::bus::InvokeKind kind, const QString &member, const Args &args)
{
    // Clients reach only what members_ holds: STATUS and the methods the subclass added.
    return members_->invoke(kind, member, args);
}

QStringList CustomerTableServer::memberNames() const
{
    return members_->memberNames();
}

dbTarrow::dbTarrow(const QString &file, const QString &indexField)
    : CustomerTableServer(file, indexField, QStringLiteral("HANDLE"), QStringLiteral("myorder"))
{
    auto &m = members();
    // Arguments pass through argumentText, so a missing or nil argument arrives as "".
    m.addMethod(QStringLiteral("SEEK"), [this](const Args &a) { return Value(SEEK(argumentText(a, 0))); });
    m.addMethod(QStringLiteral("FIELDGET"), [this](const Args &a) { return Value(FIELDGET(argumentText(a, 0))); });
    m.addMethod(QStringLiteral("GETFIELDLIST"), [this](const Args &) { return Value(GETFIELDLIST()); });
    m.addMethod(QStringLiteral("CLOSE"), [this](const Args &) { return Value(CLOSE()); });
}

QString dbTarrow::SEEK(const QString &handle)
{
    logRequest(QStringLiteral("SucheHandle ") + handle);
    return seek(handle) ? QStringLiteral("1") : QStringLiteral("0");
}

QString dbTarrow::FIELDGET(const QString &field)
{
    logRequest(QStringLiteral("Fieldget dbTarrow: ") + field);
    // A field exists only for a position above 0; the not-found text comes back as an ordinary
    // value.
    const int pos = FieldPos(platform::Symbol(field));
    const QString result =
        pos > 0 ? fieldText(*this, pos) : QStringLiteral("(Feld ") + field + QStringLiteral(" nicht vorhanden)");
    logRequest(QStringLiteral("Fieldget dbTarrow") + field + QStringLiteral(" Ergebnis: ") + result);
    return result;
}

QString dbTarrow::GETFIELDLIST() const
{
    QString list;
    // Example: fields HANDLE and NAME give "HANDLE;NAME;" with a trailing separator; a table with
    // no fields gives "".
    for (int pos = 1; pos <= FCount(); ++pos)
        list += FieldName(pos) + QLatin1Char(';');
    return list;
}

QString dbTarrow::CLOSE()
{
    return Close() ? QStringLiteral("1") : QStringLiteral("0");
}

DBKONVERTIERUNG::DBKONVERTIERUNG(const QString &file, const QString &indexField)
    : CustomerTableServer(file, indexField, QStringLiteral("FREMD_CODE"), QStringLiteral("fremd_code"))
{
    auto &m = members();
    m.addMethod(QStringLiteral("KONVERTCODE"),
                [this](const Args &a) { return Value(KONVERTCODE(argumentText(a, 0))); });
    m.addMethod(QStringLiteral("CLOSE"), [this](const Args &) { return Value(CLOSE()); });
}

QString DBKONVERTIERUNG::KONVERTCODE(const QString &code)
{
    logRequest(QStringLiteral("KonvertCode ") + code);
    // Same exact-key rule as SEEK; a code without a row gives "".
    return seek(code) ? fieldText(*this, FieldPos(platform::Symbol(kCodeNr))) : QString();
}

bool DBKONVERTIERUNG::CLOSE()
{
    logRequest(QStringLiteral("CloseKonvertDB"));
    return Close();
}

CodeConversions::CodeConversions() = default;
CodeConversions::~CodeConversions() = default;

QString CodeConversions::OPENARCINFODB()
{
    logRequest(QStringLiteral("OpenArcInfoDB()"));
    return openHeld(landUse_);
}

QString CodeConversions::CLOSEARCINFODB()
{
    logRequest(QStringLiteral("CloseArcInfoDB()"));
    return closeHeld(landUse_);
}

QString CodeConversions::CODEARCINFOTOVDR(const QString &code)
{
    logRequest(QStringLiteral("CodeArcInfoToVdr ") + code);
    return translateHeld(landUse_, code, QStringLiteral("NUTZUNG"));
}

QString CodeConversions::OPENQUENMARKDB()
{
    logRequest(QStringLiteral("OpenQuenmarkDB"));
    return openHeld(quenmark_);
}

QString CodeConversions::CLOSEQUENMARKDB()
{
    logRequest(QStringLiteral("CloseQuenmarkDB"));
    return closeHeld(quenmark_);
}

QString CodeConversions::CODEQUENMARKTOVDR(const QString &code)
{
    logRequest(QStringLiteral("CodeQuenmarkToVdr ") + code);
    return translateHeld(quenmark_, code, QStringLiteral("SB_CODE"));
}

std::shared_ptr<dbTarrow> CodeConversions::OPENDBTARROW(const QString &file)
{
    // An empty argument, and through argumentText a missing one, takes "U529____.DBF".
    const QString name = file.isEmpty() ? QStringLiteral("U529____.DBF") : file;
    if (plainFileIn(programDirectory(), name).isEmpty()) {
        // Refused after the box: the table held before is not the one asked for.
        const QString why = QStringLiteral("Ich habe die Datei ") + name + QStringLiteral(" nicht gefunden!");
        platform::warningBox(QStringLiteral("Achtung"), why);
        refuseCall(why);
    }
    // Replaces the held server; a client that received the earlier one keeps it through its own
    // reference.
    tarrow_ = std::make_shared<dbTarrow>(name);
    return tarrow_;
}

std::shared_ptr<DBKONVERTIERUNG> CodeConversions::OPENKONVERTDB(const QString &file, const QString &indexField)
{
    logRequest(QStringLiteral("OpenKonvertierungs-Datenbank ") + file + QStringLiteral(", Indexfeld: ") + indexField);
    // Not held: each call opens a new table, which lives as long as the client's reference.
    return std::make_shared<DBKONVERTIERUNG>(file, indexField);
}

void CodeConversions::addMembers(platform::bus::AutomationObject &o, std::shared_ptr<CodeConversions> c)
{
    // Each lambda holds a copy of c, so the conversions and their held servers live as long as the
    // registered members.
    const auto text = [](const QString &s) { return Value(s); };
    o.addMethod(QStringLiteral("OPENARCINFODB"), [c, text](const Args &) { return text(c->OPENARCINFODB()); });
    o.addMethod(QStringLiteral("CLOSEARCINFODB"), [c, text](const Args &) { return text(c->CLOSEARCINFODB()); });
    o.addMethod(QStringLiteral("CODEARCINFOTOVDR"),
                [c, text](const Args &a) { return text(c->CODEARCINFOTOVDR(argumentText(a, 0))); });
    o.addMethod(QStringLiteral("OPENQUENMARKDB"), [c, text](const Args &) { return text(c->OPENQUENMARKDB()); });
    o.addMethod(QStringLiteral("CLOSEQUENMARKDB"), [c, text](const Args &) { return text(c->CLOSEQUENMARKDB()); });
    o.addMethod(QStringLiteral("CODEQUENMARKTOVDR"),
                [c, text](const Args &a) { return text(c->CODEQUENMARKTOVDR(argumentText(a, 0))); });
    // A null server, such as DBTARROW before any OPENDBTARROW, answers an empty Value instead of
    // an object.
    const auto object = [](const auto &server) { return server ? Value(server) : Value(); };
    o.addMethod(QStringLiteral("OPENDBTARROW"),
                [c, object](const Args &a) { return object(c->OPENDBTARROW(argumentText(a, 0))); });
    o.addProperty(QStringLiteral("DBTARROW"), [c, object] { return object(c->DBTARROW()); });
    o.addMethod(QStringLiteral("OPENKONVERTDB"), [c, object](const Args &a) {
        return object(c->OPENKONVERTDB(argumentText(a, 0), argumentText(a, 1)));
    });
}

}  // namespace vandrel
