#include "dbfestsetz.h"

#include "cataloguetable.h"
#include "dbobjprof.h"

#include "tolvadb.h"
#include "platform/core/atomicfile.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/tablefiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <array>
#include <chrono>
#include <mutex>
#include <utility>

namespace tolvadb {

using platform::Value;
using platform::xbase::Table;

namespace {
const QString kStandardName = QStringLiteral("Standard");
const QString kStandardFile = QStringLiteral("ZEMTSTD");
const QString kTemplate = QStringLiteral("ZEMT");
const QString kProfileKey = QStringLiteral("ObjProf");

dbFestsetz::StatusReport &statusReport()
{
    static dbFestsetz::StatusReport report;
    return report;
}

void showStatus(const QString &text)
{
    if (statusReport())
        statusReport()(text);
}

}  // namespace

void dbFestsetz::setStatusReport(StatusReport report)
{
    statusReport() = std::move(report);
}

int dbFestsetz::lineWeight(int colour)
{
    static constexpr std::array<int, 9> weights = {18, 25, 35, 50, 70, 25, 25, 100, 140};
    return colour >= 1 && colour <= 9 ? weights[size_t(colour - 1)] : 0;
}

bool dbFestsetz::Init(const QString &cFile, bool lShared, bool lReadOnly)
{
    ChkStdDBF();
    const QString file = cFile.isEmpty() ? GetCurrentProfile() : cFile;
    bool lNew = false;
    CHKSTRUCFROMDIC(file, {}, QStringLiteral("ZEMT"), &lNew);
    if (!catalogue::openCatalogue(*this, file, lShared, lReadOnly))
        return false;
    // The upgrade's journal keeps reporting the new fields until their line
    // weights are all written, so a crash in between is made good next time.
    if (lNew && fillLineWeights())
        finishStructureUpgrade(file);
    if (CheckIndex(file)) {
        Close();
        ChkForDoubles(file);
        if (!catalogue::openCatalogue(*this, file, lShared, lReadOnly))
            return false;
        catalogue::selectCodeOrder(*this, file);
    }
    return true;
}

bool dbFestsetz::Append()
{
    return catalogue::appendReusingBlank(*this);
}

bool dbFestsetz::Delete()
{
    return catalogue::deleteBlanking(*this);
}

dbFestsetz &dbFestsetz::SetDefaults()
{
    fillLineWeights();
    return *this;
}

bool dbFestsetz::fillLineWeights()
{
    static const std::array<std::pair<Symbol, Symbol>, 3> pairs = {{
        {Symbol("L_S_FAR"), Symbol("L_S_LSTARK")},
        {Symbol("L_G_FAR"), Symbol("L_G_LSTARK")},
        {Symbol("L_N_FAR"), Symbol("L_N_LSTARK")},
    }};
    platform::data::SuspendedNotification quiet(*this);
    bool ok = GoTop();
    while (!EoF()) {
        bool changed = false;
        for (const auto &[colourField, weightField] : pairs) {
            const int weight = lineWeight(int(platform::Val(FieldGet(colourField).toString())));
            if (weight > 0) {
                const bool put = FieldPut(weightField, Value(weight));
                ok = (put || FieldPos(weightField) == 0) && ok;  // a layout without the field has nothing to fill
                changed = put || changed;
            }
        }
        if (changed)
            ok = SaveRecord() && ok;
        ok = Skip(1) && ok;
    }
    return ok;
}

void dbFestsetz::ChkForDoubles(const QString &cFile)
{
    {
        MyServer table;
        if (!table.Init(cFile, true, false, catalogue::kDriver))
            return;
        table.SetOrder(QStringLiteral("CODE_NR"));
        table.GoTop();
        const Symbol code("CODE_NR");
        while (!table.EoF()) {
            const QString key = table.FieldGet(code).toString();
            table.Skip(1);
            if (!table.EoF() && table.FieldGet(code).toString() == key)
                table.Delete();
        }
        table.Close();
    }
    // Packing needs the table alone; while others hold it the deleted
    // duplicates stay (hidden).
    MyServer exclusive;
    if (exclusive.Init(cFile, false, false, catalogue::kDriver))
        exclusive.Pack();
}

bool dbFestsetz::CheckIndex(const QString &cFile)
{
    return catalogue::checkIndex(*this, cFile, true);
}

namespace {

// How long a start waits for another workstation's hold on ObjProf.DBF.
constexpr auto kProfilesLockWait = std::chrono::seconds(10);

// The row of the standard profile in ObjProf.DBF. When the table was made
// just now the row is written whole; else it is only added when missing. The
// look and the append are done under the table's file lock, so two
// workstations never both add it.
bool writeStandardRow(bool tableMade)
{
    dbObjProf profiles;
    if (!profiles.Init())
        return false;
    if (!profiles.FLockWithin(kProfilesLockWait)) {
        profiles.Close();
        return false;
    }
    // A table that cannot say whether it has the row gets none: it would be
    // the standard profile's second. The next check looks again.
    const outside::vexaserv::CheckedLook look = outside::vexaserv::lookFor(profiles, [&] {
        return profiles.Locate([](const Table &t) {
            return platform::RTrim(t.FieldGet(QStringLiteral("NAME")).toString()) == kStandardName;
        });
    });
    if (!look.unreadable.isEmpty()) {
        profiles.Close();
        return false;
    }
    const bool found = look.found;
    if (found && !tableMade) {
        profiles.Close();
        return true;
    }
    if (!found) {
        profiles.AppendDeferred();
        profiles.FieldPut(Symbol("NR"), Value(newCounterNumber(kProfileKey)));
    }
    profiles.FieldPut(Symbol("NAME"), Value(kStandardName));
    profiles.FieldPut(Symbol("DATEI"), Value(kStandardFile));
    profiles.FieldPut(Symbol("INFO"), Value(QStringLiteral("Der vorgabemäßige Profilname")));
    const bool saved = profiles.SaveRecord();
    profiles.Close();
    return saved;
}

// Erases what builds of the standard table cut short left in its folder
// ("ZEMTSTD~..." with any extension); only while the build lock is held.
void eraseLeftoverBuilds(const QString &target)
{
    const QDir dir(platform::folderPart(target));
    const QString prefix = kStandardFile + QLatin1Char('~');
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            platform::eraseFile(dir.filePath(name));
}

// Builds the standard table from the template unless another workstation,
// waited for, built it meanwhile; made tells whether this one did. The table
// is made whole under a name of its own (with its memo file, and every
// record's USERMOD cleared) and moved into place, the DBF last, as its
// presence is what the check tests. False, after telling the user, when it
// could not be made.
bool buildStandardTable(const QString &target, bool *made)
{
    const platform::FileUpdateLock lock(target);
    if (platform::fileExists(target))
        return true;
    if (lock.locked())
        eraseLeftoverBuilds(target);
    showStatus(QStringLiteral("Ich erzeuge Standard-Objektdatenbank..."));
    const QString source = Table::resolveTableName(kTemplate);
    const QString buildingBase = platform::joinPath(
        platform::folderPart(target),
        kStandardFile + QLatin1Char('~') + QString::number(QRandomGenerator::global()->generate(), 16).toUpper());
    const QString built = buildingBase + QStringLiteral(".DBF");
    platform::FileResult copied = platform::fileExists(source)
                                      ? platform::copyFile(source, built)
                                      : platform::FileResult{platform::kErrorFileNotFound, {}};
    // A memo file of the template goes with it, or the copy could not open.
    for (const char *ext : {".FPT", ".DBT"}) {
        const QString memo = platform::findExisting(source.left(source.size() - 4) + QLatin1String(ext));
        if (copied.ok() && !memo.isEmpty())
            copied = platform::copyFile(memo, buildingBase + QLatin1String(ext));
    }
    if (copied.ok()) {
        MyServer copy;
        if (copy.Init(built, false))
            copy.Replace(Symbol("USERMOD"), Value(false));
    }
    // Whatever stands under the target's name (a memo or index file left
    // alone) is replaced only while no other program has it open; this
    // program's windows let go of it and open the new table.
    if (copied.ok())
        copied = platform::xbase::TableFiles(target).replaceWith(built);
    if (!copied.ok()) {
        platform::xbase::eraseTableFiles(built);
        showStatus({});
        platform::warningBox(QStringLiteral("Standard-Objektdatenbank"),
                             QStringLiteral("Ich konnte die Standard-Objektdatenbank ZEMTSTD.DBF nicht erzeugen!\r\n") +
                                 (copied.code == platform::kErrorFileNotFound
                                      ? QStringLiteral("Die Vorlage ZEMT.DBF ist nicht vorhanden.")
                                      : copied.message));
        return false;
    }
    *made = true;
    return true;
}

}  // namespace

void dbFestsetz::ChkStdDBF()
{
    // The row comes after the table, so no profile row points at a file that
    // is not there; a start cut short in between left the table without its
    // row. Whether the row is there is looked at once per home and process,
    // not at every opening of a catalogue.
    static QSet<QString> rowChecked;
    static std::mutex rowCheckedMutex;
    const QString target = Table::resolveTableName(kStandardFile);
    if (target.isEmpty())
        return;
    bool made = false;
    if (!platform::fileExists(target) && !buildStandardTable(target, &made))
        return;
    {
        const std::lock_guard lock(rowCheckedMutex);
        if (!made && rowChecked.contains(target))
            return;
    }
    if (!writeStandardRow(made))
        return;
    {
        const std::lock_guard lock(rowCheckedMutex);
        rowChecked.insert(target);
    }
    if (made)
        showStatus(QStringLiteral("Standard-Objektdatenbank fertig!"));
}

}  // namespace tolvadb
