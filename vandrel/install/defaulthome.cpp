#include "vandrel/install/defaulthome.h"

#include "platform/core/atomicfile.h"
#include "platform/core/clock.h"
#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "outside/vexaserv/autoinc.h"
#include "tolvadb/dbflbil.h"
#include "tolvadb/dblg.h"
#include "tolvadb/dblintyp.h"
#include "tolvadb/dbzeichn.h"
#include "tolvadb/tolvadb.h"
#include "tolvadb/projectfields.h"
#include "vandrel/base/programfolders.h"
#include "tolvadb/dbstructure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <memory>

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

std::atomic<InstallHook> g_installHook{nullptr};

// The prefix of the folders in the home in which tables are built.
const QString kStagingPrefix = QStringLiteral("~install-");

// The lock a start holds on the home while it builds what is missing there,
// so that two workstations sharing the home never build the same file.
QString installLockPath(const QString &home)
{
    return platform::joinPath(home, QStringLiteral("~install"));
}

// Removes the staging folders an earlier start left when it was cut short.
// Every start that builds holds the install lock until its folder is gone, so
// while another holds it the folders may be in use and stay.
void removeLeftoverStaging(const QString &home)
{
    const platform::FileUpdateLock lock(installLockPath(home), false);
    if (!lock.locked())
        return;
    const QDir dir(home);
    for (const QString &name : dir.entryList({kStagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden))
        QDir(dir.filePath(name)).removeRecursively();
}

// The folder inside the home in which the tables of one start are built,
// each moved into the home only when it is complete. A rename within one
// folder tree is atomic, so a start cut short leaves a table either missing
// (the next start builds it) or whole. The folder, with whatever a failed
// build left in it, goes with the object.
class Staging {
public:
    Staging(const QString &home, const std::function<void()> &waiting) : home_(home), waiting_(waiting) {}
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    const QString &home() const { return home_; }
    // Whether the start gave up waiting for another start's installation;
    // then nothing more is built.
    bool gaveUp() const { return gaveUp_; }

    // Whether the file at target is still to be built. The first missing
    // file takes the install lock, held until the end; a start that waited
    // for it finds what the other start built.
    bool missing(const QString &target)
    {
        if (gaveUp_ || platform::fileExists(target))
            return false;
        if (!lock_ && !takeLock())
            return false;
        return !platform::fileExists(target);
    }

    // Where a table of that file name is built; empty when the folder could
    // not be made. Every start has a folder of its own.
    QString path(const QString &name, QString *error)
    {
        if (!folder_) {
            folder_ = std::make_unique<QTemporaryDir>(home_ + kStagingPrefix + QLatin1String("XXXXXX"));
            if (!folder_->isValid()) {
                fail(error, QStringLiteral("Ich konnte im Programmverzeichnis %1 kein Arbeitsverzeichnis anlegen: %2")
                                .arg(home_, folder_->errorString()));
                folder_.reset();
                return {};
            }
        }
        return platform::joinPath(folder_->path(), name);
    }

    // Moves the files of the built table dbf (its memo and index files share
    // its base name) into the home: the DBF last, as its presence is what
    // marks the table installed. Files left by an earlier start of that name
    // are replaced.
    bool moveIn(const QString &dbf, QString *error)
    {
        const QFileInfo built(dbf);
        const QString base = built.completeBaseName().toUpper();
        QStringList files;
        for (const QFileInfo &f : built.dir().entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            if (f.completeBaseName().toUpper() == base && f.fileName() != built.fileName())
                files << f.fileName();
        files << built.fileName();
        for (const QString &name : files) {
            const QString target = platform::joinPath(home_, name);
            const platform::FileResult moved = platform::replaceFile(built.dir().filePath(name), target);
            if (!moved.ok())
                return fail(error, moved.message);
            if (InstallHook hook = g_installHook)
                hook(platform::resolvePath(target));
        }
        return true;
    }

private:
    // Takes the install lock, waiting for another start that holds it at
    // most kInstallWaitLimit. A lock file that cannot be made leaves the
    // start to build without it.
    bool takeLock()
    {
        const QString path = installLockPath(home_);
        lock_ = std::make_unique<platform::FileUpdateLock>(path, false);
        const platform::Stopwatch waited;
        while (!lock_->locked() && lock_->heldByAnother()) {
            if (waiting_)
                waiting_();
            if (waited.elapsed() >= kInstallWaitLimit) {
                gaveUp_ = true;
                return false;
            }
            platform::appClock().sleepFor(std::chrono::milliseconds(100));
            lock_ = std::make_unique<platform::FileUpdateLock>(path, false);
        }
        return true;
    }

    QString home_;
    std::function<void()> waiting_;
    bool gaveUp_ = false;
    std::unique_ptr<platform::FileUpdateLock> lock_;  // released after the folder is gone
    std::unique_ptr<QTemporaryDir> folder_;
};

// Writes bytes into the home as a file of that name unless one exists (in
// any case), whole or not at all.
bool installBytes(Staging &staging, const QString &folder, const QString &name, const QByteArray &bytes,
                  QString *error)
{
    const QString target = platform::joinPath(folder, name);
    if (!staging.missing(target))
        return true;
    const QString built = staging.path(name, error);
    if (built.isEmpty())
        return false;
    QFile f(built);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        return fail(error, QStringLiteral("Ich konnte die Datei %1 nicht anlegen.").arg(target));
    f.close();
    const platform::FileResult moved = platform::replaceFile(built, target);
    return moved.ok() || fail(error, moved.message);
}

// A shipped text file as a Windows text file (cp1252, CR LF).
bool installTextFile(Staging &staging, const QString &resource, const QString &folder, QString *error)
{
    QString text = QString::fromUtf8(readResource(resource));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\n', QLatin1String("\r\n"));
    const auto bytes = platform::toCp1252(text);
    if (!bytes)
        return fail(error, QStringLiteral("Die Datei %1 enthält Zeichen außerhalb von Windows-1252.").arg(resource));
    return installBytes(staging, folder, resource, *bytes, error);
}

// A shipped file byte for byte.
bool installFile(Staging &staging, const QString &resource, const QString &folder, QString *error)
{
    return installBytes(staging, folder, resource, readResource(resource), error);
}

// A table that is built only when its file is missing from the home: in the
// staging folder, with rows through this handle, opened exclusively; install()
// moves it into the home.
class NewTable {
public:
    NewTable(Staging &staging, const QString &name, const FieldList &fields, const QString &driver, QString *error)
        : staging_(staging), error_(error)
    {
        if (!staging.missing(platform::joinPath(staging.home(), name)))
            return;
        path_ = staging.path(name, error_);
        QString why;
        if (path_.isEmpty() || !Table::Create(path_, fields, driver, &why)) {
            if (!path_.isEmpty())
                fail(error_, why);
            failed_ = true;
            return;
        }
        // A row reaches the file with its values.
        table_.setDeferredAppend(true);
        if (!table_.Open(path_, false, false, driver)) {
            fail(error_, table_.lastError());
            failed_ = true;
            return;
        }
        created_ = true;
    }
    ~NewTable() { table_.Close(); }
    NewTable(const NewTable &) = delete;
    NewTable &operator=(const NewTable &) = delete;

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
        if (!platform::xbase::CreateIndex(table_, platform::joinPath(platform::folderPart(path_), file), key, &why))
            return fail(error_, why);
        return true;
    }

    // Closes the complete table and moves it into the home; nothing to do
    // for a table that was there already.
    bool install()
    {
        if (!created_)
            return !failed_;
        const bool closed = table_.Close();
        created_ = false;
        if (!closed)
            return fail(error_, table_.lastError());
        return staging_.moveIn(path_, error_);
    }

private:
    Staging &staging_;
    Table table_;
    QString path_;
    QString *error_;
    bool created_ = false;
    bool failed_ = false;
};

// The dictionary's tables, each with its bag, which goes into the home
// before its table.
bool installDictionary(Staging &staging, QString *error)
{
    const QString cdx = QStringLiteral("DBFCDX");
    const auto withBag = [](NewTable &table, const QString &name) {
        for (const tolvadb::DictionaryOrder &o : tolvadb::dictionaryBagOrders(name))
            if (!table.order(o.order, name, o.key))
                return false;
        return table.install();
    };
    {
        NewTable db(staging, QStringLiteral("DATABASE.DBF"), {{"NR", 'N', 4, 0}, {"NAME", 'C', 10, 0}}, cdx, error);
        if (db.failed() || (db.created() && !(db.append({{"NR", Value(1)}, {"NAME", Value("ZEMT")}}) &&
                                                withBag(db, QStringLiteral("DATABASE")))))
            return false;
    }
    {
        NewTable st(staging, QStringLiteral("STRUCTURE.DBF"),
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
            if (!withBag(st, QStringLiteral("STRUCTURE")))
                return false;
        }
    }
    NewTable ix(staging, QStringLiteral("INDEX.DBF"),
                {{"NR", 'N', 4, 0}, {"FILENAME", 'C', 12, 0}, {"INDEXNAME", 'C', 10, 0}, {"INDEXKEY", 'C', 100, 0}},
                cdx, error);
    return !ix.failed() && (!ix.created() || withBag(ix, QStringLiteral("INDEX")));
}

bool installMasterCatalogue(Staging &staging, QString *error)
{
    FieldList fields;
    QHash<QString, const DictionaryField *> byName;
    for (const DictionaryField &f : shippedCatalogueEntry()) {
        fields.push_back(f.def);
        byName.insert(f.def.name, &f);
    }
    NewTable zemt(staging, QStringLiteral("ZEMT.DBF"), fields, QStringLiteral("DBFNTX"), error);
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
    return zemt.ntx(QStringLiteral("ZEMT.NTX"), QStringLiteral("UPPER(CODE_NR)")) && zemt.install();
}

bool installCodeMap(Staging &staging, QString *error)
{
    NewTable pd(staging, QStringLiteral("PD_CODE.DBF"), {{"CODE_VDR", 'C', 5, 0}, {"CODE_14", 'C', 5, 0}},
                QStringLiteral("DBFCDX"), error);
    if (pd.failed())
        return false;
    if (!pd.created())
        return true;
    return pd.order(QStringLiteral("CODE_VDR"), QStringLiteral("PD_CODE"), QStringLiteral("UPPER(CODE_VDR)")) &&
           pd.order(QStringLiteral("CODE_14"), QStringLiteral("PD_CODE"), QStringLiteral("UPPER(CODE_14)")) &&
           pd.install();
}

bool installLineTypes(Staging &staging, QString *error)
{
    NewTable lt(staging, QStringLiteral("LINTYP.DBF"), tolvadb::dbLinTyp::fieldList(), QStringLiteral("DBFNTX"),
                error);
    if (lt.failed() || !lt.created())
        return !lt.failed();
    const std::vector<QStringList> rows = readShippedCsv(QStringLiteral("linetypes.csv"));
    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() < 3 ||
            !lt.append({{"NR", Value(rows[r][0].toInt())}, {"LTYP", Value(rows[r][1])}, {"LINDAT", Value(rows[r][2])}}))
            return fail(error, QStringLiteral("Die Linientypen des Programms sind fehlerhaft."));
    }
    return lt.install();
}

// Layer groups numbered in the order they first appear. The groups' table
// marks the step done, so it goes into the home after their layers.
bool installLayerGroups(Staging &staging, QString *error)
{
    const QString cdx = QStringLiteral("DBFCDX");
    NewTable groups(staging, QStringLiteral("LayGp.DBF"), tolvadb::dbLG::fieldList(), cdx, error);
    if (groups.failed() || !groups.created())
        return !groups.failed();
    NewTable layers(staging, QStringLiteral("LayGPI.DBF"), tolvadb::dbLGI::fieldList(), cdx, error);
    if (layers.failed())
        return false;
    QHash<QString, int> numbers;
    const std::vector<QStringList> rows = readShippedCsv(QStringLiteral("layergroups.csv"));
    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() < 2)
            continue;
        const QString &group = rows[r][0];
        if (!numbers.contains(group)) {
            numbers.insert(group, int(numbers.size()) + 1);
            if (!groups.append({{"LG_NR", Value(numbers.value(group))}, {"NAME", Value(group)}}))
                return false;
        }
        if (layers.created() && !layers.append({{"LG_NR", Value(numbers.value(group))}, {"LAYER", Value(rows[r][1])}}))
            return false;
    }
    return layers.install() && groups.install();
}

// The example balance schema, number 1: the top row names "ROOT" as its
// parent, every other row its parent's name in upper case. The schemas'
// table marks the step done, so it goes into the home after the rows.
bool installBalanceSchema(Staging &staging, QString *error)
{
    const QString cdx = QStringLiteral("DBFCDX");
    NewTable schemas(staging, QStringLiteral("FlBil.DBF"), tolvadb::dbFlBil::fieldList(), cdx, error);
    if (schemas.failed() || !schemas.created())
        return !schemas.failed();
    NewTable nodes(staging, QStringLiteral("FlBilDef.DBF"), tolvadb::dbFlBilDef::fieldList(), cdx, error);
    if (nodes.failed())
        return false;
    const std::vector<QStringList> rows = readShippedCsv(QStringLiteral("balance-schema.csv"));
    if (rows.size() < 2 || !schemas.append({{"BIL_NR", Value(1)}, {"NAME", Value(rows[1][0])}}))
        return fail(error, QStringLiteral("Das Bilanzschema des Programms ist fehlerhaft."));
    if (nodes.created()) {
        for (size_t r = 1; r < rows.size(); ++r) {
            const QStringList &row = rows[r];
            if (row.size() < 5)
                continue;
            const bool top = row[4] == QLatin1String("ROOT");
            if (!nodes.append({{"BIL_NR", Value(1)},
                               {"EBENE", Value(top ? 1 : 2)},
                               {"ART", Value(row[1].toInt())},
                               {"NAME", Value(row[2])},
                               {"CODE_NR", Value(row[3])},
                               {"PARENTNAME", Value(top ? row[4] : platform::upperCp1252(row[4]))}}))
                return false;
        }
    }
    return nodes.install() && schemas.install();
}

// The counters continue from the numbers the installed tables hold, so a
// counter table built again beside them hands out none of those again.
bool installCounters(Staging &staging, QString *error)
{
    NewTable counter(staging, QStringLiteral("AUTOINC.DBF"), outside::vexaserv::dbAutoInc::fieldList(),
                     QStringLiteral("DBFNTX"), error);
    if (counter.failed() || !counter.created())
        return !counter.failed();
    struct Start {
        const char *key;
        long shipped;  // where the counter of a new home stands
    };
    for (const Start &start : {Start{"P_NR", 1000}, Start{"BIL_NR", 1}, Start{"LG", 0}}) {
        const std::optional<long> inUse = tolvadb::highestCounterNumber(QLatin1String(start.key), staging.home());
        if (!inUse)
            return fail(error, QStringLiteral("Ich konnte die Nummern zum Zähler %1 nicht lesen.").arg(start.key));
        const qint64 next = std::max(start.shipped, *inUse);
        if (!counter.append({{"SEARCHKEY", Value(start.key)}, {"COUNTER", Value(next)}}))
            return false;
    }
    return counter.install();
}

bool installRegisters(Staging &staging, QString *error)
{
    NewTable projects(staging, QStringLiteral("PROJEKTE.DBF"), tolvadb::projectFieldList(), QStringLiteral("DBFNTX"), error);
    if (!projects.install())
        return false;
    NewTable drawings(staging, QStringLiteral("ZEICHN.DBF"), tolvadb::dbZeichn::fieldList(), QStringLiteral("DBFNTX"),
                      error);
    return drawings.install();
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

void setInstallHook(InstallHook hook)
{
    g_installHook = hook;
}

bool createDefaultHome(const QString &programDirectory, QString *error, const std::function<void()> &waiting)
{
    const QString dir = platform::folderValue(programDirectory);
    if (!QDir().mkpath(dir))
        return fail(error, QStringLiteral("Ich konnte das Programmverzeichnis %1 nicht anlegen.").arg(dir));
    for (const QString &name : siblingFolderNames()) {
        const QString folder = derivedFolder(dir, name);
        if (!QDir().mkpath(folder))
            return fail(error, QStringLiteral("Ich konnte das Verzeichnis %1 nicht anlegen.").arg(folder));
    }
    removeLeftoverStaging(dir);
    Staging staging(dir, waiting);
    // The balance reports (our own template format, UTF-8).
    bool ok = true;
    for (const char *report : {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt", "FlBilSch.rpt"})
        ok = ok && installFile(staging, QLatin1String(report), dir, error);
    ok = ok && installTextFile(staging, QStringLiteral("Plandora.INI"), dir, error) &&
         installTextFile(staging, QStringLiteral("LIZENZ.TXT"), dir, error) &&
         installTextFile(staging, QStringLiteral("VERSION.DAT"), derivedFolder(dir, QStringLiteral("SYS")), error) &&
         installDictionary(staging, error) && installMasterCatalogue(staging, error) &&
         installCodeMap(staging, error) && installLineTypes(staging, error) && installLayerGroups(staging, error) &&
         installBalanceSchema(staging, error) && installCounters(staging, error) && installRegisters(staging, error);
    // A start that gave up built nothing more: every step found nothing to do.
    if (staging.gaveUp())
        return fail(error, QStringLiteral("Ein anderer Arbeitsplatz richtet das Programmverzeichnis seit %1 Minuten "
                                          "ein oder wurde dabei angehalten.\r\nBitte starten Sie das Programm später "
                                          "noch einmal.")
                               .arg(kInstallWaitLimit.count()));
    return ok;
}

}  // namespace vandrel
