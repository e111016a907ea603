#include "balancetables.h"

#include "tolvadb.h"

#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/dbf.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/tablefiles.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tolvadb {

using platform::Symbol;
using platform::Value;
using platform::xbase::FieldDef;
using platform::xbase::FieldList;
using platform::xbase::TableFiles;

int balanceDecimals(const QString &decimals)
{
    const double d = platform::Val(decimals);
    if (!std::isfinite(d))
        return -1;
    // Far out of range either way; clamped so that the cast stays defined.
    return int(std::trunc(std::clamp(d, -1000.0, 1000.0)));
}

std::optional<QString> balanceNameFault(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Der Zeichnungsname \"%1\" ist leer.").arg(name);
    const bool badChar = std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c.category() == QChar::Other_Control;
    });
    if (badChar || !platform::hasNativeForm(trimmed))
        return QStringLiteral("Der Zeichnungsname \"%1\" taugt nicht als Dateiname.").arg(name);
    return std::nullopt;
}

QString balanceKindCode(BalanceKind kind)
{
    switch (kind) {
    case BalanceKind::Areas:
        return QStringLiteral("FL");
    case BalanceKind::Lines:
        return QStringLiteral("LI");
    case BalanceKind::Quantities:
        break;
    }
    return QStringLiteral("ME");
}

std::optional<BalanceKind> balanceKindOf(const QString &kind)
{
    const QString k = kind.trimmed().toUpper();
    for (BalanceKind b : kBalanceKinds)
        if (k == balanceKindCode(b))
            return b;
    return std::nullopt;
}

std::optional<QString> balanceKindFault(const QString &kind)
{
    if (balanceKindOf(kind))
        return std::nullopt;
    return QStringLiteral("Die Bilanzart \"%1\" ist unbekannt (FL, LI oder ME).").arg(kind);
}

std::optional<QString> balanceDecimalsFault(const QString &decimals)
{
    const int d = balanceDecimals(decimals);
    if (d >= 0 && d <= kBalanceMaxDecimals)
        return std::nullopt;
    return QStringLiteral("Die Nachkommastellen \"%1\" liegen nicht zwischen 0 und %2.")
        .arg(decimals)
        .arg(kBalanceMaxDecimals);
}

std::optional<QString> balanceFolderFault(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return QStringLiteral("Für das Projekt ist kein Sachdatenpfad eingetragen.");
    return std::nullopt;
}

namespace {

QString composedName(const QString &folder, const QString &kind, const QString &drawing)
{
    return platform::folderValue(folder) + platform::upperCp1252(kind) + QLatin1Char('_') + drawing;
}

// Where the file name of a path begins.
qsizetype fileNameStart(const QString &path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
}

// Whether the file name beginning at start has a kind prefix.
bool hasKindPrefix(const QString &path, qsizetype start)
{
    const QStringView prefix = QStringView(path).mid(start, 3);
    return prefix.size() == 3 && prefix[2] == u'_' && balanceKindOf(prefix.left(2).toString());
}

// The table CREATEOBJEKTDB makes, without ".DBF", as its texts name it.
QString createdBase(const QString &name, const QString &kind, const QString &folder)
{
    return composedName(folder, kind.trimmed(), name.trimmed());
}

}  // namespace

QString balanceCreatedTablePath(const QString &name, const QString &kind, const QString &folder)
{
    return createdBase(name, kind, folder) + QStringLiteral(".DBF");
}

QString balanceTablePath(const QString &folder, const QString &drawing, const QString &kind)
{
    if (balanceFolderFault(folder) || balanceNameFault(drawing))
        return {};
    return composedName(folder, kind, drawing) + QStringLiteral(".DBF");
}

QString balanceSiblingPath(const QString &path, const QString &kind)
{
    const qsizetype start = fileNameStart(path);
    if (!hasKindPrefix(path, start))
        return {};
    return path.left(start) + platform::upperCp1252(kind) + path.mid(start + 2);
}

QString balanceTableStem(const QString &path)
{
    QString stem = path;
    if (stem.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
        stem.chop(4);
    if (const qsizetype start = fileNameStart(stem); hasKindPrefix(stem, start))
        stem.remove(start, 3);
    return stem;
}

QString balanceDrawing(const QString &path)
{
    const QString stem = balanceTableStem(path);
    return stem.mid(fileNameStart(stem));
}

QString balanceMissingText(const QString &drawing, const QString &kind)
{
    return QStringLiteral("Datei ") + kind + QLatin1Char('_') + drawing + QStringLiteral(" nicht gefunden!");
}

namespace {

FieldList balanceFields(int decimals)
{
    return {
        {QStringLiteral("CODE_NR"), 'C', 20, 0},
        {QStringLiteral("BEZEICHN"), 'C', 220, 0},
        {QStringLiteral("Flaeche"), 'N', 10 + decimals, decimals},
        {QStringLiteral("WERT1"), 'N', 3, 0},
        {QStringLiteral("WERT2"), 'N', 3, 0},
        {QStringLiteral("WERT3"), 'N', 3, 0},
        {QStringLiteral("OBJ_ID"), 'C', kBalanceObjIdWidth, 0},
        {QStringLiteral("LFD_NUM"), 'N', 4, 0},
        {QStringLiteral("LFD_NUM2"), 'N', 4, 0},
    };
}

// reason, when known, says why on a line of its own.
void creationFailed(const QString &file, const QString &reason = {})
{
    platform::warningBox(
        QStringLiteral("Fehler beim Erzeugen der Sachdatenbank!"),
        QStringLiteral("Ich kann die Sachdatenbank nicht erzeugen.\r\nBitte überprüfen Sie, ob Sie gerade die "
                       "Flächenbilanz\r\nzur aktuellen Zeichnung geöffnet haben,\r\ndie Datei ") +
            file + QStringLiteral(" mit einem") + QStringLiteral("\r\n") +
            QStringLiteral("anderen Datenbankprogramm bearbeiten oder") + QStringLiteral("\r\n") +
            QStringLiteral("keine Schreibrechte auf der Festplatte besitzen") + QStringLiteral("\r\n") +
            QStringLiteral("und exportieren Sie dann die Daten erneut.") + QStringLiteral("\r\n") +
            QStringLiteral("Die Daten sind inkonsistent!") +
            (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
}

// A value as the user gave it: a number whole, in plain digits (the xBase
// text of a number too wide for its width would be asterisks).
QString valueText(const Value &v)
{
    return v.isNumeric() ? QString::number(v.toNumber(), 'f', QLocale::FloatingPointShortest) : v.toString();
}

// Creates the table of files anew; file: the table without ".DBF", as the
// texts name it. The claim on the old files ends before the failure's box.
bool createTable(TableFiles &files, const QString &file, const QString &decimals,
                 const std::function<void(const QString &text)> &status)
{
    const int d = std::clamp(balanceDecimals(decimals), 0, kBalanceMaxDecimals);
    if (status)
        status(QStringLiteral("Ich erzeuge die Datenbank ") + file);
    // The old table is claimed whole, so one that another program has open
    // is left as it is, and held until the new table has replaced it; its
    // index goes with it (left beside the new table it would be trusted).
    const platform::FileResult created = files.create(balanceFields(d), QStringLiteral("DBFCDX"));
    files.release();
    if (!created.ok())
        creationFailed(file, created.message);
    return created.ok();
}

// The first fault of a request's values, in the order clients hear them.
std::optional<QString> requestFault(const BalanceTableRequest &request)
{
    for (auto fault : {balanceNameFault(request.name), balanceKindFault(request.kind),
                       balanceDecimalsFault(request.decimals), balanceFolderFault(request.folder)})
        if (fault)
            return fault;
    return std::nullopt;
}

}  // namespace

bool CREATEOBJEKTDB(const QString &name, const QString &decimals, const QString &kind, const QString &folder,
                    const std::function<void(const QString &text)> &status)
{
    TableFiles files(balanceCreatedTablePath(name, kind, folder));
    return createTable(files, createdBase(name, kind, folder), decimals, status);
}

MadeBalanceTable makeBalanceTable(const BalanceTableRequest &request, std::unique_ptr<FLSERVER> &slot,
                                  const std::function<void(const QString &text)> &status,
                                  const std::function<void()> &letGo)
{
    using Outcome = MadeBalanceTable::Outcome;
    if (const auto fault = requestFault(request))
        return {Outcome::Refused, QString(), *fault};
    if (letGo)
        letGo();
    if (slot)
        slot->Close();
    slot.reset();
    MadeBalanceTable made{Outcome::NotCreated, balanceCreatedTablePath(request.name, request.kind, request.folder),
                          QString()};
    TableFiles files(made.path);
    if (!createTable(files, createdBase(request.name, request.kind, request.folder), request.decimals, status))
        return made;
    auto table = std::make_unique<FLSERVER>(files);
    if (!table->Used()) {
        made.outcome = Outcome::NotOpened;
        made.fault = table->fault();
        return made;
    }
    slot = std::move(table);
    made.outcome = Outcome::Opened;
    return made;
}

void reportBalanceFault(const QString &fault, const QString &caption, QObject *owner)
{
    writeLog(fault);
    platform::warningBox(caption, fault, owner);
}

QString missingFieldText(const QString &file, const QString &field)
{
    return QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(file, field);
}

std::optional<QString> balanceLayoutFault(const outside::vexaserv::dbGeneralDBServer &table)
{
    if (!table.Used())
        return QStringLiteral("Die Bilanztabelle ist nicht geöffnet.");
    const QString file = table.FileSpec();
    // Opened read-only with records past its header count, which a walk
    // over the table never reaches.
    if (!table.table().openWarning().isEmpty())
        return QStringLiteral("Die Bilanztabelle %1 ist beschädigt: hinter den Datensätzen, die ihr Kopf zählt, "
                              "stehen weitere.")
            .arg(file);
    struct Wanted {
        const char *name;
        bool numeric;
        bool required;
    };
    static const Wanted wanted[] = {
        {"CODE_NR", false, true}, {"BEZEICHN", false, true}, {"FLAECHE", true, true}, {"OBJ_ID", false, true},
        {"WERT1", true, false},   {"WERT2", true, false},    {"WERT3", true, false},  {"LFD_NUM", true, false},
    };
    for (const Wanted &w : wanted) {
        const QString name = QLatin1String(w.name);
        const int pos = table.FieldPos(Symbol(name));
        if (pos == 0) {
            if (w.required)
                return missingFieldText(file, name);
            continue;
        }
        const FieldDef &f = table.Fields()[size_t(pos - 1)];
        const bool numeric = f.type == 'N' || f.type == 'F';
        if (numeric != w.numeric)
            return QStringLiteral("Das Feld %1 der Tabelle %2 hat den Typ %3; eine Bilanz braucht dort %4.")
                .arg(name, file, QString(QChar::fromLatin1(f.type)),
                     w.numeric ? QStringLiteral("ein numerisches Feld") : QStringLiteral("ein Textfeld"));
        // The sums count in units of the last decimal: more decimals or
        // places than the creator gives would overflow them.
        if (name == u"FLAECHE" && (f.decimals > kBalanceMaxDecimals || f.length - f.decimals > 10))
            return QStringLiteral("Das Feld FLAECHE der Tabelle %1 hat die Breite %2,%3; eine Bilanz erlaubt "
                                  "höchstens %4 Nachkommastellen und 9 Stellen davor.")
                .arg(file)
                .arg(f.length)
                .arg(f.decimals)
                .arg(kBalanceMaxDecimals);
    }
    return std::nullopt;
}

bool FLSERVER::openRebuildingBag(const QString &dbf, const QString &bag, TableFiles *files)
{
    const QString driver = QStringLiteral("DBFCDX");
    if (Init(dbf, std::nullopt, false, driver))
        return true;
    // The table is sound when it opens without its bag: then only the bag
    // is at fault, and its orders are built afresh from the rows.
    if (platform::findExisting(bag).isEmpty())
        return false;
    {
        platform::xbase::Table plain;
        if (!plain.Open(dbf, true, true, QStringLiteral("DBFNTX")) || !plain.openWarning().isEmpty())
            return false;
    }
    const QString error = lastError();
    // Nobody may have the table open while its bag goes: a program holding
    // it would go on with the old bag.
    std::optional<TableFiles> own;
    if (!files)
        files = &own.emplace(dbf);
    const platform::FileResult erased = files->eraseIndex();
    files->release();
    if (!erased.ok()) {
        fault_ = error + QStringLiteral("\r\nSie wurde nicht neu aufgebaut: ") + erased.message;
        return false;
    }
    if (!Init(dbf, std::nullopt, false, driver)) {
        fault_ = error;
        return false;
    }
    return true;
}

FLSERVER::FLSERVER(const QString &path)
{
    const QString resolved = platform::xbase::Table::resolveTableName(path);
    if (!resolved.isEmpty())
        open(resolved, nullptr);
    else if (!Init(path, std::nullopt, false, QStringLiteral("DBFCDX")))
        fault_ = lastError();  // no program directory for a relative name: the engine names it
}

FLSERVER::FLSERVER(TableFiles &files)
{
    open(files.table(), &files);
}

void FLSERVER::open(const QString &dbf, TableFiles *files)
{
    // The table and its index are written here (the index at most opens): a
    // link placed in the folder must not lead the writes out of the project.
    const QString bag = platform::xbase::structuralBagPath(dbf);
    if (!platform::staysInFolder(dbf) || !platform::staysInFolder(bag)) {
        fault_ = QStringLiteral("Die Bilanztabelle ") + dbf +
                 QStringLiteral(" wird nicht geöffnet: sie oder ihr Index verweist aus dem Ordner hinaus.");
        writeLog(fault_);
        return;
    }
    if (!openRebuildingBag(dbf, bag, files)) {
        if (fault_.isEmpty())
            fault_ = lastError();
        if (fault_.isEmpty())
            fault_ = QStringLiteral("Die Bilanztabelle %1 kann nicht geöffnet werden.").arg(dbf);
        return;
    }
    if (const auto layout = balanceLayoutFault(*this)) {
        fault_ = *layout;
        Close();
        return;
    }
    // A tag that holds exactly what the rows give is kept; any other is
    // built from the rows. Another holder of the table keeps its own view of
    // the bag and follows rebuilt tags.
    const auto order = [this](const QString &tag, const QString &key) {
        return platform::xbase::OrderFitsTable(table(), tag, key) || CreateOrder(tag, QString(), key);
    };
    if (!order(QStringLiteral("CODE_NR"), QStringLiteral("UPPER(CODE_NR)")) ||
        !order(QStringLiteral("OBJ_ID"), QStringLiteral("UPPER(OBJ_ID)")) || !SetOrder(QStringLiteral("CODE_NR"))) {
        fault_ = lastError();
        Close();
        return;
    }
    GoTop();
}

bool seekWholeKey(outside::vexaserv::MyServer &server, Symbol field, const QString &upperKey)
{
    const QString key = platform::RTrim(upperKey);
    if (server.Seek(Value(key))) {
        for (; !server.EoF(); server.Skip(1)) {
            const QString stored = platform::upperCp1252(platform::RTrim(server.FieldGet(field).toString()));
            if (stored == key)
                return true;
            if (!stored.startsWith(key))
                break;
        }
    }
    server.GoBottom();
    server.Skip(1);
    return false;
}

void nextCode(outside::vexaserv::MyServer &server)
{
    const Value code = server.FieldGet(Symbol("CODE_NR"));
    while (!server.EoF() && server.FieldGet(Symbol("CODE_NR")).toString() == code.toString())
        server.Skip(1);
}

std::optional<QString> writeBalanceRow(outside::vexaserv::MyServer &table, const BalanceRow &row)
{
    // Every value against its field before anything is written: a refusal
    // then leaves neither a blank nor a half-written row.
    struct Put {
        const char *field;
        Value value;
    };
    std::vector<Put> puts = {{"CODE_NR", row.code},
                             {"BEZEICHN", row.text},
                             {"FLAECHE", row.area},
                             {"OBJ_ID", row.objectId}};
    if (row.values)
        for (int n = 0; n < 3; ++n)
            puts.push_back({n == 0 ? "WERT1" : n == 1 ? "WERT2" : "WERT3", (*row.values)[size_t(n)]});
    for (Put &p : puts) {
        const int pos = table.FieldPos(Symbol(p.field));
        if (pos == 0)
            return missingFieldText(table.FileSpec(), QLatin1String(p.field));
        const FieldDef &f = table.Fields()[size_t(pos - 1)];
        std::vector<char> bytes(size_t(f.length));
        QString reason;
        if (!platform::xbase::encodeField(f, p.value, bytes.data(), &reason))
            return QStringLiteral("Der Wert \"%1\" passt nicht in das Feld %2: %3")
                .arg(valueText(p.value), QLatin1String(p.field), reason);
    }

    // The id as the field stores it, so that an id longer than the field
    // finds the row it was stored in.
    const QString storedId = platform::upperCp1252(platform::Left(row.objectId, kBalanceObjIdWidth));
    // A row is added only where the table says the object has none: one it
    // could not look for would be the object's second.
    const outside::vexaserv::CheckedLook look = outside::vexaserv::lookFor(table, [&] {
        table.SetOrder(QStringLiteral("OBJ_ID"));
        return seekWholeKey(table, Symbol("OBJ_ID"), storedId);
    });
    if (!look.unreadable.isEmpty()) {
        table.SetOrder(QStringLiteral("CODE_NR"));
        return look.unreadable;
    }
    const bool found = look.found;
    std::optional<QString> fault;
    // A new row reaches the file whole, in one append with its values: a
    // writer cut short leaves no blank row (it would sort first).
    if (!found && !table.AppendDeferred())
        fault = table.lastError();
    for (size_t i = 0; !fault && i < puts.size(); ++i)
        if (!table.FieldPut(Symbol(puts[i].field), puts[i].value))
            fault = table.lastError();
    if (!fault && !table.SaveRecord())
        fault = table.lastError();
    if (fault)
        table.Refresh();
    table.SetOrder(QStringLiteral("CODE_NR"));
    return fault;
}

}  // namespace tolvadb
