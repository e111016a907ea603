#include "vandrel/shell/defaulthome.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "vandrel/shell/programfolders.h"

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
            quoted = true;
        } else if (c == u';') {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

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
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\n', QLatin1String("\r\n"));
    const auto bytes = platform::toCp1252(text);
    if (!bytes)
        return fail(error, QStringLiteral("Die Datei %1 enthält Zeichen außerhalb von Windows-1252.").arg(resource));
    QFile f(target);
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly) || f.write(*bytes) != bytes->size())
        return fail(error, QStringLiteral("Ich konnte die Datei %1 nicht anlegen.").arg(target));
    return true;
}

// The value a text from a CSV or the dictionary stands for in a field.
Value typedValue(const FieldDef &def, const QString &text)
{
    if (text.isEmpty())
        return {};
    switch (def.type) {
    case 'N':
        if (def.decimals > 0)
            return Value(text.trimmed().toDouble());
        return Value(text.trimmed().toLongLong());
    case 'L':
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
        if (platform::fileExists(path))
            return;
        QString why;
        if (!Table::Create(path, fields, driver, &why)) {
            fail(error_, why);
            failed_ = true;
            return;
        }
        if (!table_.Open(path, false, false, driver)) {
            fail(error_, table_.lastError());
            failed_ = true;
            return;
        }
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

    bool order(const QString &tag, const QString &bag, const QString &key)
    {
        QString why;
        if (!platform::xbase::CreateOrder(table_, tag, bag, key, &why))
            return fail(error_, why);
        return true;
    }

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

bool installDictionary(const QString &dir, QString *error)
{
    const QString cdx = QStringLiteral("DBFCDX");
    {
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
    for (const QString &name : header) {
        if (!byName.contains(name))
            return fail(error, QStringLiteral("Der Objektkatalog nennt das unbekannte Feld %1.").arg(name));
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        QHash<QString, Value> values;
        for (const DictionaryField &f : shippedCatalogueEntry())
            values.insert(f.def.name, typedValue(f.def, f.defaultText));
        for (qsizetype c = 0; c < header.size() && c < rows[r].size(); ++c)
            values.insert(header[c], typedValue(byName.value(header[c])->def, rows[r][c]));
        values.insert(QStringLiteral("USERMOD"), Value(false));
        if (!zemt.append(values))
            return false;
    }
    return zemt.ntx(dir + QLatin1String("ZEMT.NTX"), QStringLiteral("UPPER(CODE_NR)"));
}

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

}  // namespace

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
    for (const QString &name : siblingFolderNames()) {
        const QString folder = derivedFolder(dir, name);
        if (!QDir().mkpath(folder))
            return fail(error, QStringLiteral("Ich konnte das Verzeichnis %1 nicht anlegen.").arg(folder));
    }
    return installTextFile(QStringLiteral("Plandora.INI"), dir + QLatin1String("Plandora.INI"), error) &&
           installTextFile(QStringLiteral("LIZENZ.TXT"), dir + QLatin1String("LIZENZ.TXT"), error) &&
           installTextFile(QStringLiteral("VERSION.DAT"),
                           derivedFolder(dir, QStringLiteral("SYS")) + QLatin1String("VERSION.DAT"), error) &&
           installDictionary(dir, error) && installMasterCatalogue(dir, error) && installCodeMap(dir, error);
}

}  // namespace vandrel
