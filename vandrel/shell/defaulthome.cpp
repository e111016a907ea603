/*
 * Creates a new program home from resources built into the program: folders, report templates,
 * text files and the xBase tables the program starts with. createDefaultHome makes the directory
 * and its sibling folders and copies each file only when its target is missing. It then installs
 * the tables in a fixed order and stops at the first failure, leaving a message in error. Every
 * table goes through NewTable, which creates and fills a table only when its file is missing, so a
 * run over an existing home leaves the present tables as they are. Shipped semicolon CSVs with a
 * header row supply the rows, and the dictionary CSV defines the catalogue's fields and defaults.
 */
#include "vandrel/shell/defaulthome.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "outside/vexaserv/autoinc.h"
#include "tolvadb/dbflbil.h"
#include "tolvadb/dblg.h"
#include "tolvadb/dblintyp.h"
#include "tolvadb/dbzeichn.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/base/programfolders.h"

#include <QDir>
#include <QFile>
#include <QHash>

// Qt resources of a static library must be registered by name, outside any
// namespace.
static void initDefaultHomeResources()
{
    Q_INIT_RESOURCE(default_home);
}

namespace vandrel {

namespace {

using platform::Value;
using platform::xbase::FieldDef;
using platform::xbase::FieldList;
using platform::xbase::Table;

QString resourcePath(const QString &name)
{
    // The resources are registered once, on first use, through a function-local static
    // initialiser.
    static const bool registered = [] {
        initDefaultHomeResources();
        return true;
    }();
    (void)registered;
    return QStringLiteral(":/default-home/") + name;
}

QByteArray readResource(const QString &name)
{
    QFile f(resourcePath(name));
    // A resource that cannot be opened gives empty bytes, which callers handle as empty content.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// One CSV line split at ";" outside double quotes; "" inside quotes is a quote.
QStringList splitCsvLine(const QString &line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes gives one quote character and skips the second,
                // e.g. "a""b" becomes a"b.
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            // A quote outside quotes only starts quoting and is not copied, so a quoted part may
            // begin in the middle of a cell.
            quoted = true;
        } else if (c == u';') {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell is always added, so "a;b;" gives three cells with an empty last one.
    cells << cell;
    return cells;
}

// Stores the message when a target is given and returns false, so callers can return fail(...)
// directly.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Writes a shipped text file as a Windows text file (cp1252, CR LF) unless
// the target exists.
bool installTextFile(const QString &resource, const QString &target, QString *error)
{
    if (platform::fileExists(target))
        return true;
    QString text = QString::fromUtf8(readResource(resource));
    // Line endings are first reduced to LF and then widened to CR LF, so input that already has CR
    // LF does not get a doubled CR.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\n', QLatin1String("\r\n"));
    const auto bytes = platform::toCp1252(text);
    // Text with a character Windows-1252 cannot encode stops the install, and nothing is written.
    if (!bytes)
        return fail(error, QStringLiteral("Die Datei %1 enthält Zeichen außerhalb von Windows-1252.").arg(resource));
    QFile f(target);
    // NewOnly refuses to overwrite a file that appeared after the existence check; a short write
    // also counts as a failure.
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly) || f.write(*bytes) != bytes->size())
        return fail(error, QStringLiteral("Ich konnte die Datei %1 nicht anlegen.").arg(target));
    return true;
}

// Copies a shipped file byte for byte unless the target exists (in any case).
bool installFile(const QString &resource, const QString &target, QString *error)
{
    // Same existence check as installTextFile, but the bytes are copied without any conversion.
    if (platform::fileExists(target))
        return true;
    const QByteArray bytes = readResource(resource);
    QFile f(target);
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return fail(error, QStringLiteral("Ich konnte die Datei %1 nicht anlegen.").arg(target));
    return true;
}

// The value a text from a CSV or the dictionary stands for in a field.
Value typedValue(const FieldDef &def, const QString &text)
{
    // Empty text gives a nil value, which NewTable::append skips, so the field keeps its blank.
    if (text.isEmpty())
        return {};
    switch (def.type) {
    case 'N':
        // Numbers with decimals parse as double and the others as integer; text that does not
        // parse gives 0.
        if (def.decimals > 0)
            return Value(text.trimmed().toDouble());
        return Value(text.trimmed().toLongLong());
    case 'L':
        // A logical is true only for T or .T. in any case; any other text is false.
        return Value(text.trimmed().toUpper() == QLatin1String("T") ||
                     text.trimmed().toUpper() == QLatin1String(".T."));
    default:
        return Value(text);
    }
}

// A table that is created only when its file is missing; rows go through
// this handle, opened exclusively.
class NewTable {
public:
    NewTable(const QString &path, const FieldList &fields, const QString &driver, QString *error)
        : error_(error)
    {
        // An existing file leaves both created_ and failed_ false, so callers neither fill the
        // table nor fail.
        if (platform::fileExists(path))
            return;
        QString why;
        // On failure the creation message goes to error and failed_ is set, so callers return
        // false at once.
        if (!Table::Create(path, fields, driver, &why)) {
            fail(error_, why);
            failed_ = true;
            return;
        }
        // A row reaches the file with its values: an installation cut short
        // leaves no blank row behind.
        table_.setDeferredAppend(true);
        if (!table_.Open(path, false, false, driver)) {
            fail(error_, table_.lastError());
            failed_ = true;
            return;
        }
        // Only a table created and opened here is filled by the callers.
        created_ = true;
    }
    ~NewTable() { table_.Close(); }

    bool created() const { return created_; }
    bool failed() const { return failed_; }
    Table &table() { return table_; }

    // Appends a record from name/text pairs; unknown names are an error in
    // the shipped data.
    bool append(const QHash<QString, Value> &values)
    {
        // Nil values are skipped; the first field that fails stops the row before SaveRecord.
        if (!table_.Append())
            return fail(error_, table_.lastError());
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.value().isNil())
                continue;
            if (!table_.FieldPut(it.key(), it.value()))
                return fail(error_, table_.lastError());
        }
        if (!table_.SaveRecord())
            return fail(error_, table_.lastError());
        return true;
    }

    // Adds a tag to a compound bag and passes any failure text to error.
    bool order(const QString &tag, const QString &bag, const QString &key)
    {
        QString why;
        if (!platform::xbase::CreateOrder(table_, tag, bag, key, &why))
            return fail(error_, why);
        return true;
    }

    // Builds a standalone index file on the table and passes any failure text to error.
    bool ntx(const QString &file, const QString &key)
    {
        QString why;
        if (!platform::xbase::CreateIndex(table_, file, key, &why))
            return fail(error_, why);
        return true;
    }

private:
    Table table_;
    QString *error_;
    bool created_ = false;
    bool failed_ = false;
};

// Writes the dictionary DBSTRUCTURE reads: DATABASE gets one entry, ZEMT, as number 1, and
// STRUCTURE gets that entry's field rows from the shipped catalogue entry. INDEX is created empty,
// so CHKINDEXFROMDIC finds no rows for ZEMT.
bool installDictionary(const QString &dir, QString *error)
{
    const QString cdx = QStringLiteral("DBFCDX");
    {
        // Each table sits in its own block, so its exclusive handle is closed before the next
        // table is created.
        NewTable db(dir + QLatin1String("DATABASE.DBF"), {{"NR", 'N', 4, 0}, {"NAME", 'C', 10, 0}}, cdx, error);
        if (db.failed() || (db.created() && !db.append({{"NR", Value(1)}, {"NAME", Value("ZEMT")}})))
            return false;
    }
    {
        NewTable st(dir + QLatin1String("STRUCTURE.DBF"),
                     {{"NR", 'N', 4, 0},
                      {"NAME", 'C', 10, 0},
                      {"TYPE", 'C', 1, 0},
                      {"LENGTH", 'N', 3, 0},
                      {"DECS", 'N', 2, 0},
                      {"DEFAULT", 'C', 50, 0}},
                     cdx, error);
        if (st.failed())
            return false;
        if (st.created()) {
            for (const DictionaryField &f : shippedCatalogueEntry()) {
                // A blank default is stored as nil, which leaves DEFAULT blank, so CHKSTRUCFROMDIC
                // writes no default for that field.
                if (!st.append({{"NR", Value(1)},
                                {"NAME", Value(f.def.name)},
                                {"TYPE", Value(QString(QChar::fromLatin1(f.def.type)))},
                                {"LENGTH", Value(f.def.length)},
                                {"DECS", Value(f.def.decimals)},
                                {"DEFAULT", f.defaultText.isEmpty() ? Value() : Value(f.defaultText)}}))
                    return false;
            }
        }
    }
    NewTable ix(dir + QLatin1String("INDEX.DBF"),
                {{"NR", 'N', 4, 0}, {"FILENAME", 'C', 12, 0}, {"INDEXNAME", 'C', 10, 0}, {"INDEXKEY", 'C', 100, 0}},
                cdx, error);
    return !ix.failed();
}

// Creates ZEMT with the dictionary's field list and fills it from catalogue.csv; an existing ZEMT
// is left as it is.
bool installMasterCatalogue(const QString &dir, QString *error)
{
    FieldList fields;
    QHash<QString, const DictionaryField *> byName;
    for (const DictionaryField &f : shippedCatalogueEntry()) {
        fields.push_back(f.def);
        byName.insert(f.def.name, &f);
    }
    NewTable zemt(dir + QLatin1String("ZEMT.DBF"), fields, QStringLiteral("DBFNTX"), error);
    if (zemt.failed())
        return false;
    if (!zemt.created())
        return true;

    const std::vector<QStringList> rows = readShippedCsv(QStringLiteral("catalogue.csv"));
    if (rows.empty())
        return fail(error, QStringLiteral("Der Objektkatalog des Programms fehlt."));
    const QStringList &header = rows.front();
    // Every header column must name a dictionary field, so each cell below can be typed by that
    // field's definition.
    for (const QString &name : header) {
        if (!byName.contains(name))
            return fail(error, QStringLiteral("Der Objektkatalog nennt das unbekannte Feld %1.").arg(name));
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        QHash<QString, Value> values;
        // Each row starts from the dictionary defaults, then CSV cells override them by header
        // name; missing trailing cells keep the default.
        for (const DictionaryField &f : shippedCatalogueEntry())
            values.insert(f.def.name, typedValue(f.def, f.defaultText));
        for (qsizetype c = 0; c < header.size() && c < rows[r].size(); ++c)
            values.insert(header[c], typedValue(byName.value(header[c])->def, rows[r][c]));
        // USERMOD is set to false on every shipped row, whatever the CSV or the default says.
        values.insert(QStringLiteral("USERMOD"), Value(false));
        if (!zemt.append(values))
            return false;
    }
    // The NTX index is built only after all rows are in.
    return zemt.ntx(dir + QLatin1String("ZEMT.NTX"), QStringLiteral("UPPER(CODE_NR)"));
}

// Creates the code map without rows, with two tags in one PD_CODE bag.
bool installCodeMap(const QString &dir, QString *error)
{
    NewTable pd(dir + QLatin1String("PD_CODE.DBF"), {{"CODE_VDR", 'C', 5, 0}, {"CODE_14", 'C', 5, 0}},
                QStringLiteral("DBFCDX"), error);
    if (pd.failed())
        return false;
    if (!pd.created())
        return true;
    return pd.order(QStringLiteral("CODE_VDR"), QStringLiteral("PD_CODE"), QStringLiteral("UPPER(CODE_VDR)")) &&
           pd.order(QStringLiteral("CODE_14"), QStringLiteral("PD_CODE"), QStringLiteral("UPPER(CODE_14)"));
}

bool installLineTypes(const QString &dir, QString *error)
{
    NewTable lt(dir + QLatin1String("LINTYP.DBF"), tolvadb::dbLinTyp::fieldList(), QStringLiteral("DBFNTX"), error);
    // An existing table returns true and a failed one false; only a new table is filled.
    if (lt.failed() || !lt.created())
        return !lt.failed();
    const std::vector<QStringList> rows = readShippedCsv(QStringLiteral("linetypes.csv"));
    for (size_t r = 1; r < rows.size(); ++r) {
        // A row with fewer than three cells fails the whole install, where the layer and schema
        // loaders skip short rows.
        if (rows[r].size() < 3 ||
            !lt.append({{"NR", Value(rows[r][0].toInt())}, {"LTYP", Value(rows[r][1])}, {"LINDAT", Value(rows[r][2])}}))
            return fail(error, QStringLiteral("Die Linientypen des Programms sind fehlerhaft."));
    }
    return true;
}

// Layer groups numbered in the order they first appear; answers the last
// number (the counter "LG" continues from it).
bool installLayerGroups(const QString &dir, int *lastGroup, QString *error)
{
    const QString cdx = QStringLiteral("DBFCDX");
    NewTable groups(dir + QLatin1String("LayGp.DBF"), tolvadb::dbLG::fieldList(), cdx, error);
    // When LayGp already exists the function returns early, and lastGroup keeps the caller's 0.
    if (groups.failed() || !groups.created())
        return !groups.failed();
    NewTable layers(dir + QLatin1String("LayGPI.DBF"), tolvadb::dbLGI::fieldList(), cdx, error);
    if (layers.failed())
        return false;
    QHash<QString, int> numbers;
    const std::vector<QStringList> rows = readShippedCsv(QStringLiteral("layergroups.csv"));
    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() < 2)
            continue;
        const QString &group = rows[r][0];
        if (!numbers.contains(group)) {
            // Numbers follow first appearance: groups A, B, A, C give A=1, B=2, C=3, and one group
            // row each.
            numbers.insert(group, int(numbers.size()) + 1);
            if (!groups.append({{"LG_NR", Value(numbers.value(group))}, {"NAME", Value(group)}}))
                return false;
        }
        // Layer rows are written only when LayGPI is new, but group numbering still runs so
        // lastGroup comes out right.
        if (layers.created() && !layers.append({{"LG_NR", Value(numbers.value(group))}, {"LAYER", Value(rows[r][1])}}))
            return false;
    }
    *lastGroup = int(numbers.size());
    return true;
}

// The example balance schema, number 1: the top row names "ROOT" as its
// parent, every other row its parent's name in upper case.
bool installBalanceSchema(const QString &dir, QString *error)
{
    const QString cdx = QStringLiteral("DBFCDX");
    NewTable schemas(dir + QLatin1String("FlBil.DBF"), tolvadb::dbFlBil::fieldList(), cdx, error);
    if (schemas.failed() || !schemas.created())
        return !schemas.failed();
    NewTable nodes(dir + QLatin1String("FlBilDef.DBF"), tolvadb::dbFlBilDef::fieldList(), cdx, error);
    if (nodes.failed())
        return false;
    const std::vector<QStringList> rows = readShippedCsv(QStringLiteral("balance-schema.csv"));
    // The schema name is the first data row's first cell; a CSV with only a header row is an
    // error.
    if (rows.size() < 2 || !schemas.append({{"BIL_NR", Value(1)}, {"NAME", Value(rows[1][0])}}))
        return fail(error, QStringLiteral("Das Bilanzschema des Programms ist fehlerhaft."));
    if (!nodes.created())
        return true;
    for (size_t r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        if (row.size() < 5)
            continue;
        // A row whose parent cell is exactly ROOT is level 1 and keeps that text; every other row
        // is level 2 with its parent upper-cased.
        const bool top = row[4] == QLatin1String("ROOT");
        if (!nodes.append({{"BIL_NR", Value(1)},
                           {"EBENE", Value(top ? 1 : 2)},
                           {"ART", Value(row[1].toInt())},
                           {"NAME", Value(row[2])},
                           {"CODE_NR", Value(row[3])},
                           {"PARENTNAME", Value(top ? row[4] : platform::upperCp1252(row[4]))}}))
            return false;
    }
    return true;
}

bool installCounters(const QString &dir, int layerGroups, QString *error)
{
    NewTable counter(dir + QLatin1String("AUTOINC.DBF"), outside::vexaserv::dbAutoInc::fieldList(),
                     QStringLiteral("DBFNTX"), error);
    if (counter.failed() || !counter.created())
        return !counter.failed();
    // Seeds three counters; LG starts at the last layer group number so new groups continue after
    // the shipped ones.
    return counter.append({{"SEARCHKEY", Value("P_NR")}, {"COUNTER", Value(1000)}}) &&
           counter.append({{"SEARCHKEY", Value("BIL_NR")}, {"COUNTER", Value(1)}}) &&
           counter.append({{"SEARCHKEY", Value("LG")}, {"COUNTER", Value(layerGroups)}});
}

bool installRegisters(const QString &dir, QString *error)
{
    // Both registers are created without rows, and both constructors run before either result is
    // checked.
    NewTable projects(dir + QLatin1String("PROJEKTE.DBF"), projectFieldList(), QStringLiteral("DBFNTX"), error);
    NewTable drawings(dir + QLatin1String("ZEICHN.DBF"), tolvadb::dbZeichn::fieldList(), QStringLiteral("DBFNTX"),
                      error);
    return !projects.failed() && !drawings.failed();
}

}  // namespace

// Splits on LF, drops a trailing CR, and skips blank lines and lines starting with '#'; the header
// stays as the first row.
std::vector<QStringList> readShippedCsv(const QString &name)
{
    std::vector<QStringList> rows;
    const QString text = QString::fromUtf8(readResource(name));
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        rows.push_back(splitCsvLine(line));
    }
    return rows;
}

const std::vector<DictionaryField> &shippedCatalogueEntry()
{
    // Parsed once and cached for the process; rows with fewer than five cells are dropped, and a
    // blank type means 'C'.
    static const std::vector<DictionaryField> entry = [] {
        std::vector<DictionaryField> fields;
        const std::vector<QStringList> rows = readShippedCsv(QStringLiteral("dictionary-zemt.csv"));
        for (size_t r = 1; r < rows.size(); ++r) {
            const QStringList &row = rows[r];
            if (row.size() < 5)
                continue;
            DictionaryField f;
            f.def.name = row[0];
            f.def.type = row[1].isEmpty() ? 'C' : row[1][0].toLatin1();
            f.def.length = row[2].toInt();
            f.def.decimals = row[3].toInt();
            f.defaultText = row[4];
            fields.push_back(f);
        }
        return fields;
    }();
    return entry;
}

bool createDefaultHome(const QString &programDirectory, QString *error)
{
    const QString dir = platform::folderValue(programDirectory);
    if (!QDir().mkpath(dir))
        return fail(error, QStringLiteral("Ich konnte das Programmverzeichnis %1 nicht anlegen.").arg(dir));
    // Every sibling folder is created before any file is written, stopping at the first folder
    // that fails.
    for (const QString &name : siblingFolderNames()) {
        const QString folder = derivedFolder(dir, name);
        if (!QDir().mkpath(folder))
            return fail(error, QStringLiteral("Ich konnte das Verzeichnis %1 nicht anlegen.").arg(folder));
    }
    // Filled by installLayerGroups and read by installCounters, which is why those two run in this
    // order.
    int layerGroups = 0;
    // The balance reports (our own template format, UTF-8).
    for (const char *report : {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt", "FlBilSch.rpt"})
        if (!installFile(QLatin1String(report), dir + QLatin1String(report), error))
            return false;
    // The chain stops at the first failure, leaving the files and tables already written in place.
    return installTextFile(QStringLiteral("Plandora.INI"), dir + QLatin1String("Plandora.INI"), error) &&
           installTextFile(QStringLiteral("LIZENZ.TXT"), dir + QLatin1String("LIZENZ.TXT"), error) &&
           installTextFile(QStringLiteral("VERSION.DAT"),
                           derivedFolder(dir, QStringLiteral("SYS")) + QLatin1String("VERSION.DAT"), error) &&
           installDictionary(dir, error) && installMasterCatalogue(dir, error) && installCodeMap(dir, error) &&
           installLineTypes(dir, error) && installLayerGroups(dir, &layerGroups, error) &&
           installBalanceSchema(dir, error) && installCounters(dir, layerGroups, error) &&
           installRegisters(dir, error);
}

}  // namespace vandrel
