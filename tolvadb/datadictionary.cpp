#include "datadictionary.h"

#include "dbstructure.h"
#include "heldtable.h"

#include "tolvadb.h"

#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/tablefiles.h"

#include <QFile>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <algorithm>
#include <functional>

namespace tolvadb {

using platform::Symbol;
using platform::xbase::Table;

namespace {

const QString kDefaultDriver = QStringLiteral("DBFCDX");

QString driverOrDefault(const QString &driver)
{
    const QString d = driver.trimmed().toUpper();
    return d.isEmpty() ? kDefaultDriver : d;
}

platform::Value convertDefault(const QString &text, char type)
{
    switch (type) {
    case 'C':
    case 'M':
        return text;
    case 'N':
        return platform::Val(text);
    case 'D':
        return platform::CToD(text);
    case 'L': {
        const QString t = platform::upperCp1252(platform::AllTrim(text)).remove(QLatin1Char('.'));
        return !t.isEmpty() && QStringLiteral("TYJ").contains(t.at(0));
    }
    default:
        return text;
    }
}

QString withoutDbfExtension(const QString &file)
{
    QString name = file.trimmed();
    if (name.right(4).toUpper() == QLatin1String(".DBF"))
        name.chop(4);
    return name;
}

UpgradeProgressFactory &upgradeProgress()
{
    static UpgradeProgressFactory factory;
    return factory;
}

UpgradeStatusReport &upgradeStatusReport()
{
    static UpgradeStatusReport report;
    return report;
}

// Set while a check is made again after a refused claim, which is once.
thread_local bool checkingAgain = false;

std::function<void(UpgradeStage)> &upgradeStageHook()
{
    static std::function<void(UpgradeStage)> hook;
    return hook;
}

void reachStage(UpgradeStage stage)
{
    if (const auto &hook = upgradeStageHook())
        hook(stage);
}

// reason, when known, says why on a line of its own.
void reportUpgradeFailure(const QString &base, const QString &reason = {})
{
    platform::warningBox(QStringLiteral("Datenprüfung"),
                         QStringLiteral("Ich konnte die Datei ") + base + QStringLiteral(" nicht aktualisieren!") +
                             (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
}

// The upgrade's journal F.~UP beside the table: which pass of the upgrade of
// F is under way, so that a start after a crash finishes it. Build: the new
// pair is being made, the old table is untouched. Swap: the new pair is being
// swapped in (the swap keeps a journal of its own). Fill: the new pair is in
// place and the caller's pass over the new fields is still due.
class UpgradeJournal {
public:
    enum Stage { None, Build, Swap, Fill };

    explicit UpgradeJournal(const QString &tableBase) : path_(tableBase + QStringLiteral(".~UP"))
    {
        path_ = platform::resolvePath(path_);
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> words = f.readAll().simplified().split(' ');
        static const QList<QByteArray> names = {"", "BUILD", "SWAP", "FILL"};
        stage_ = Stage(std::max<qsizetype>(0, names.indexOf(words.value(0))));
        newFields_ = words.value(1) == "1";
    }
    Stage stage() const { return stage_; }
    bool newFields() const { return newFields_; }

    bool write(Stage stage, bool newFields = false)
    {
        static const char *const names[] = {"", "BUILD", "SWAP", "FILL"};
        QSaveFile f(path_);
        const QByteArray text = QByteArray(names[stage]) + (newFields ? " 1" : " 0") + "\r\n";
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
            return false;
        stage_ = stage;
        newFields_ = newFields;
        return true;
    }
    void remove()
    {
        if (platform::fileExists(path_))
            platform::eraseFile(path_);
        stage_ = None;
        newFields_ = false;
    }

private:
    QString path_;
    Stage stage_ = None;
    bool newFields_ = false;
};

}  // namespace

void setUpgradeProgress(UpgradeProgressFactory factory)
{
    upgradeProgress() = std::move(factory);
}

void setUpgradeStatusReport(UpgradeStatusReport report)
{
    upgradeStatusReport() = std::move(report);
}

void setUpgradeStageHook(std::function<void(UpgradeStage)> hook)
{
    upgradeStageHook() = std::move(hook);
}

QString upgradeStatusText(int field, int fields, long record, long records)
{
    return QStringLiteral("Ich aktualisiere Feld ") + platform::Str(field, 3, 0) + QStringLiteral(" von ") +
           platform::Str(fields, 3, 0) + QStringLiteral(", Satz ") + platform::Str(double(record), 6, 0) +
           QStringLiteral(" von ") + platform::Str(double(records), 6, 0);
}

FieldList newFieldsOf(const FieldList &dicFields, const FieldList &tableFields)
{
    return platform::xbase::missingFields(dicFields, tableFields);
}

namespace {

// An upgrade finished or cut short earlier: the table has the dictionary's
// fields already. Only the journal may still say what is due.
bool settleEarlierUpgrade(UpgradeJournal &journal, const QString &newTable, bool *newFields)
{
    // An upgrade that was cut short after its swap: the caller's pass over
    // the new fields is still due.
    if (journal.stage() == UpgradeJournal::Swap && journal.newFields()) {
        journal.write(UpgradeJournal::Fill);
        platform::xbase::eraseTableFiles(newTable);
    }
    if (journal.stage() == UpgradeJournal::Fill) {
        if (newFields)
            *newFields = true;
    } else if (journal.stage() != UpgradeJournal::None) {
        journal.remove();
        platform::xbase::eraseTableFiles(newTable);
    }
    return true;
}

// Copies every row of the old table into the new one, deleted rows with
// their flag. The new table's record count, -1 when the copy fails.
long copyRows(MyServer &fresh, const QString &path, const QString &drv)
{
    fresh.SetDeleted(false);
    return fresh.AppendDB(path, drv) ? fresh.RecCount() : -1;
}

// Writes each new field's default from the dictionary into every record,
// shown through the progress and the status report the program installed.
// False when a write fails.
bool fillDefaults(MyServer &fresh, DBSTRUCTURE &dic, const QString &dicName, const FieldList &added, long count)
{
    const UpgradeStatusReport &status = upgradeStatusReport();
    const std::unique_ptr<UpgradeProgress> progress =
        upgradeProgress() ? upgradeProgress()(added.size(), count) : nullptr;
    for (size_t i = 0; i < added.size(); ++i) {
        const QString name = platform::RTrim(added[i].name);
        const QString text = dic.GETDEFAULTVALUE(dicName, name);
        if (progress)
            progress->field(name, i + 1);
        if (text.isEmpty())
            continue;
        const Value value = convertDefault(text, added[i].type);
        const Symbol field(name.trimmed());
        bool failed = false;
        for (fresh.GoTop(); !fresh.EoF() && !failed; fresh.Skip(1)) {
            const long rec = fresh.RecNo();
            if (progress)
                progress->record(rec);
            const bool put = fresh.FieldPut(field, value);
            if (put && status)
                status(upgradeStatusText(int(i + 1), int(added.size()), rec, count));
            failed = !put || !fresh.SaveRecord();
        }
        fresh.GoTop();
        if (failed)
            return false;
    }
    return true;
}

// The rows of the old table, held by the caller, built into the new table
// from the dictionary with their new fields' defaults; the number of rows
// the new table must hold, TableFiles::kBuildFailed, or kNothingToBuild
// when another start upgraded the table meanwhile.
struct UpgradeBuild {
    DataDictionary &self;
    MyServer &server;
    DBSTRUCTURE &dic;
    const QString &path, &newTable, &drv, &dicName;
    const FieldList &dicFields;
    UpgradeJournal &journal;
    FieldList added;

    std::int64_t operator()(Table &old)
    {
        using platform::xbase::TableFiles;
        if (size_t(old.FCount()) == dicFields.size())
            return TableFiles::kNothingToBuild;
        added = newFieldsOf(dicFields, old.DbStruct());
        if (!self.CREATEFROMDIC(server, newTable, drv, dicName))
            return TableFiles::kBuildFailed;
        MyServer fresh;
        if (!fresh.Init(newTable, false, false, drv))
            return TableFiles::kBuildFailed;
        bool failed;
        long copied;
        {
            platform::data::SuspendedNotification quiet(fresh);
            copied = copyRows(fresh, path, drv);
            failed = copied < 0;
            if (!failed) {
                reachStage(UpgradeStage::Building);
                failed = !fillDefaults(fresh, dic, dicName, added, copied);
            }
        }
        failed = !fresh.Close() || failed;
        // Without its journal a swap cut short would lose the caller's pass.
        if (failed || !journal.write(UpgradeJournal::Swap, !added.empty()))
            return TableFiles::kBuildFailed;
        reachStage(UpgradeStage::Swapping);
        // Every row of the old table, deleted ones too, must be in the new
        // one; counted under the hold, so no other program added one since.
        return old.RecCount();
    }
};

// Whether other programs have the table open and none of them holds it
// exclusively: readers, not another start's claim, which would be waited
// for.
bool openedByReadersAlone(const QString &table)
{
    if (heldElsewhere(table))
        return false;
    const QStringList files = platform::xbase::TableFiles(table).files();
    return std::any_of(files.begin(), files.end(), [](const QString &f) { return platform::isFileInUse(f); });
}

}  // namespace

bool DataDictionary::CHKSTRUCFROMDIC(MyServer &server, const QString &file, const QString &driver,
                                     const QString &entry, bool *newFields)
{
    using platform::xbase::TableFiles;
    const QString drv = driverOrDefault(driver);
    const QString cFile = withoutDbfExtension(file);
    const QString dicName = entry.trimmed().isEmpty() ? cFile : entry;

    // A missing table is left alone; its server reports it.
    const QString path = Table::resolveTableName(cFile);
    if (path.isEmpty() || !platform::fileExists(path))
        return false;
    const QString folder = platform::folderPart(path);
    const QString base = platform::fileNamePart(path).chopped(4);
    // A pair swapped in halfway is never rebuilt again; it waits until its
    // swap can be completed (or dropped, over a table changed since).
    if (!TableFiles(path).recoverSwap().ok())
        return false;
    UpgradeJournal journal(platform::joinPath(folder, base));
    const QString newTable = platform::joinPath(folder, base + QStringLiteral("_New.DBF"));

    DBSTRUCTURE dic;
    dic.INIT();
    // A damaged dictionary may list fewer fields than the table has: a
    // rebuild from it would drop columns.
    if (!dic.damage().isEmpty()) {
        tolvadb::warnOnceAbout(dic.damagedFile(), QStringLiteral("Dateninkonsistenz"),
                               dic.damage() + QStringLiteral("\r\nBitte installieren Sie das Programm neu!"));
        return false;
    }
    FieldList tableFields;
    {
        // Another start that upgrades the table holds it: its upgrade is
        // waited for, and the table it left is checked.
        MyServer old;
        if (!openWaitingWhileHeld(path, [&] { return old.Init(path, {}, false, drv); }))
            return false;
        // Nor from a damaged table: its rows past the header count would be lost.
        if (const QString warning = old.table().openWarning(); !warning.isEmpty()) {
            tolvadb::warnOnceAbout(path, QStringLiteral("SYSTEMFEHLER"), warning);
            return false;
        }
        tableFields = old.DbStruct();
    }
    const FieldList dicFields = dic.GETSTRUCTURE(dicName);
    if (dicFields.size() == tableFields.size())
        return settleEarlierUpgrade(journal, newTable, newFields);
    if (dicFields.empty())
        return false;  // no entry: nothing to build from

    // Whatever an earlier, interrupted upgrade left is built anew from the
    // old table, which it never touched.
    platform::xbase::eraseTableFiles(newTable);
    if (!journal.write(UpgradeJournal::Build)) {
        reportUpgradeFailure(base);
        return false;
    }
    // The old table is held from before its rows are copied until the new
    // one is in place: a row another program wrote in between would be lost.
    UpgradeBuild build{*this, server, dic, path, newTable, drv, dicName, dicFields, journal, {}};
    const TableFiles::RebuildResult rebuilt =
        TableFiles(path).rebuild(newTable, drv, [&build](Table &old) { return build(old); });
    bool result = false;
    switch (rebuilt.outcome) {
    case TableFiles::Rebuilt::Done:
        reachStage(UpgradeStage::Swapped);
        // New fields leave the caller's pass over them to journal; without a
        // caller that takes it on, the next one does.
        if (!build.added.empty())
            journal.write(UpgradeJournal::Fill);
        else
            journal.remove();
        if (newFields)
            *newFields = !build.added.empty();
        result = true;
        break;
    case TableFiles::Rebuilt::NotNeeded: break;  // another start upgraded it meanwhile

    case TableFiles::Rebuilt::Refused:
        // Another start may have begun its upgrade meanwhile (the journal
        // is its now): the table is checked again, waiting for that one. A
        // program that merely has it open would refuse the second pass too.
        if (!checkingAgain && !openedByReadersAlone(path)) {
            const QScopedValueRollback once(checkingAgain, true);
            return CHKSTRUCFROMDIC(server, file, driver, entry, newFields);
        }
        reportUpgradeFailure(base, rebuilt.refusal.message);
        break;
    case TableFiles::Rebuilt::BuildFailed:
    case TableFiles::Rebuilt::SwapFailed: reportUpgradeFailure(base); break;
    case TableFiles::Rebuilt::CountsDiffer:
    case TableFiles::Rebuilt::BackupFailed: break;
    }
    if (!result)
        journal.remove();
    platform::xbase::eraseTableFiles(newTable);
    return result || rebuilt.outcome == TableFiles::Rebuilt::NotNeeded;
}

void DataDictionary::finishStructureUpgrade(MyServer &, const QString &file)
{
    const QString path = Table::resolveTableName(withoutDbfExtension(file));
    if (path.isEmpty())
        return;
    UpgradeJournal journal(platform::joinPath(platform::folderPart(path), platform::fileNamePart(path).chopped(4)));
    if (journal.stage() == UpgradeJournal::Fill)
        journal.remove();
}

bool DataDictionary::CREATEFROMDIC(MyServer &, const QString &file, const QString &driver, const QString &entry)
{
    const QString drv = driverOrDefault(driver);
    QString dicName = entry.trimmed();
    if (dicName.isEmpty()) {
        dicName = platform::fileNamePart(file);
        if (dicName.right(4).toUpper() == QLatin1String("_NEW"))
            dicName.chop(4);
    }
    DBSTRUCTURE dic;
    dic.INIT();
    const FieldList fields = dic.damage().isEmpty() ? dic.GETSTRUCTURE(dicName) : FieldList();
    dic.CLOSE();
    if (fields.empty())
        return false;
    const QString target =
        file.contains(QLatin1Char('/')) ? file : platform::joinPath(platform::xbase::programDirectory(), file);
    // A _New table left by an interrupted upgrade is rebuilt from scratch.
    return Table::Create(target, fields, drv, nullptr, Table::IfExists::Replace);
}

bool DataDictionary::CHKINDEXFROMDIC(MyServer &server, const QString &, const QString &, const QString &entry)
{
    DBSTRUCTURE dic;
    dic.INIT();
    const DictionaryIndexList list = dic.GETINDEX(entry);
    dic.CLOSE();
    if (list.empty())
        return false;
    for (const auto &i : list)
        if (!server.CreateOrder(i.order, i.bag, i.key))
            return false;
    return true;
}

Value DataDictionary::GETNEWFIELDS(MyServer &, const Value &dicFields, const Value &tableFields)
{
    return fieldListValue(newFieldsOf(fieldListFrom(dicFields), fieldListFrom(tableFields)));
}

long DataDictionary::RECCOUNT(MyServer &server)
{
    const long rec = server.RecNo();
    platform::data::SuspendedNotification quiet(server);
    server.GoTop();
    const long count = server.RecCount();
    server.GoTo(rec);
    return count;
}

void installDataDictionary()
{
    static DataDictionary dictionary;
    MyServer::setExtension(&dictionary);
}

}  // namespace tolvadb
