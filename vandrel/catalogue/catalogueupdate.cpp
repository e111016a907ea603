#include "catalogueupdate.h"

#include "wdlgupdateobjektdbs.h"

#include "vandrel/base/programcontext.h"

#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/tablefiles.h"
#include "tolvadb/dbcodeupdate.h"
#include "tolvadb/dbobjprof.h"
#include "tolvadb/heldtable.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <functional>

namespace vandrel {

using outside::vexaserv::MyServer;
using tolvadb::dbCodeUpdate;
using platform::Symbol;
using platform::Value;
using platform::xbase::FieldList;
using platform::xbase::Table;

namespace {

const QString kDriver = QStringLiteral("DBFCDX");
const Symbol kCode("CODE_NR");
const Symbol kAltCode("ALT_CODE");

QString keyOf(const Value &value)
{
    return platform::upperCp1252(platform::AllTrim(value.toString()));
}

// Seeks key in the current order and answers true only for a record whose
// field holds exactly that key: an empty key or a longer stored key is no
// match.
bool seekExact(MyServer &server, const QString &key, Symbol field)
{
    return !key.isEmpty() && server.Seek(Value(key)) && keyOf(server.FieldGet(field)) == key;
}

std::function<void(const QString &)> &profileCopiedHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// Why a rebuild was not done, for the reason line of the box; buildError is
// what the build itself failed at.
QString rebuildFailure(const platform::xbase::TableFiles::RebuildResult &rebuilt, const QString &path,
                       const QString &fresh, const QString &buildError)
{
    using Rebuilt = platform::xbase::TableFiles::Rebuilt;
    switch (rebuilt.outcome) {
    case Rebuilt::Refused: return rebuilt.refusal.message;
    case Rebuilt::BuildFailed: return buildError;
    case Rebuilt::CountsDiffer:
        return QStringLiteral("Die neue Tabelle %1 enthält nicht jeden Satz der alten.").arg(fresh);
    case Rebuilt::BackupFailed: return QStringLiteral("Die Tabelle %1 kann nicht gesichert werden.").arg(path);
    case Rebuilt::SwapFailed:
        return QStringLiteral("Die Tabelle %1 kann nicht durch die neue ersetzt werden.").arg(path);
    case Rebuilt::Done:
    case Rebuilt::NotNeeded: break;
    }
    return {};
}

// Brings the profile's table to the master's field list: its visible records
// go to a temporary table of this rebuild's own beside the profile (so that
// another workstation's rebuild, which has its own, never mixes its rows in),
// a new table is filled from there beside the old one and swapped in only
// when complete; the temporary table and the new pair are erased afterwards,
// whatever happened. The old table is held from before its rows are copied
// until the new one is in place, so that a row another program writes
// meanwhile is not lost with it. The server is reopened exclusively on the
// new table, or on the old one after any failure. True when the table has
// the new layout.
bool rebuildProfile(MyServer &profile, const QString &path, const FieldList &masterFields)
{
    using platform::xbase::TableFiles;
    profile.Close();
    const QString name = platform::fileNamePart(path);
    const QString fresh = platform::joinPath(platform::folderPart(path), name.left(name.size() - 4) + "_New.DBF");
    platform::xbase::eraseTableFiles(fresh);  // left by an update that was cut short
    QString buildError;
    const auto failed = [&buildError](const QString &why) {
        buildError = why;
        return TableFiles::kBuildFailed;
    };
    const TableFiles::RebuildResult rebuilt =
        TableFiles(path).rebuild(fresh, kDriver, [&](Table &old) -> std::int64_t {
            if (old.FCount() >= int(masterFields.size()))
                return TableFiles::kNothingToBuild;  // another workstation rebuilt it meanwhile
            // Named as the engine names its temporary files: one that a
            // rebuild cut short left goes with the next claim of the profile.
            const QString temp = platform::tempNameFor(
                path, QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            const auto erase = qScopeGuard([&temp] { platform::xbase::eraseTableFiles(temp); });
            if (!old.CopyDB(temp))
                return failed(old.lastError());
            if (const auto &hook = profileCopiedHook())
                hook(path);
            QString error;
            if (!Table::Create(fresh, masterFields, kDriver, &error, Table::IfExists::Replace))
                return failed(error);
            MyServer target;
            if (!target.Init(fresh, false, false, kDriver) || !target.AppendDB(temp, kDriver))
                return failed(target.lastError());
            const std::int64_t rows = target.RecCount();
            return target.Close() ? rows : failed(target.lastError());
        });
    platform::xbase::eraseTableFiles(fresh);
    const bool upToDate = rebuilt.done() || rebuilt.outcome == TableFiles::Rebuilt::NotNeeded;
    if (!upToDate) {
        // The marker stays, so the next start tries again: the user learns
        // that the profile is not updated yet, and why.
        const QString why = rebuildFailure(rebuilt, path, fresh, buildError);
        platform::warningBox(QStringLiteral("Datenprüfung"),
                             QStringLiteral("Ich konnte die Objektdatenbank ") + name +
                                 QStringLiteral(" nicht aktualisieren! Die Aktualisierung wird bei einem späteren "
                                                "Programmstart nachgeholt.") +
                                 (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why));
    }
    if (!profile.Init(path, false, false, kDriver))
        profile.Init(path, {}, false, kDriver);  // held by another user: merge into the old layout
    return upToDate;
}

// True when the profile has the master's layout and every entry was written.
// A profile whose catalogue file is missing has nothing to update.
bool updateProfile(MyServer &master, dbCodeUpdate &codes, const QString &file, const FieldList &masterFields,
                   WDLGUPDATEOBJEKTDBS *dialog)
{
    const QString path = Table::resolveTableName(file);
    if (!platform::fileExists(path))
        return true;
    MyServer profile;
    // New entries reach the file whole: an update cut short leaves no blank
    // entry behind.
    profile.table().setDeferredAppend(true);
    if (!profile.Init(path, {}, false, kDriver))
        return false;
    profile.SuspendNotification();
    const bool olderGeneration = profile.FieldPos(kAltCode) == 0;
    // An older profile is matched through the code map: one that is there
    // but cannot be searched would leave every entry unmatched, and so added
    // a second time. The profile stays as it is, its update due.
    if (olderGeneration && codes.Used() && codes.IndexOrd() == 0)
        return false;

    bool complete = true;
    FieldList added;
    if (int(masterFields.size()) > profile.FCount()) {
        // By whole names: a prefix rule would take NAME2 for NAME.
        added = platform::xbase::missingFields(masterFields, profile.DbStruct());
        complete = rebuildProfile(profile, path, masterFields);
    }
    if (!profile.Used())
        return false;

    const bool hasAltCode = profile.FieldPos(kAltCode) > 0;
    if (olderGeneration && hasAltCode) {
        for (profile.GoTop(); !profile.EoF(); profile.Skip(1))
            complete = profile.FieldPut(kAltCode, profile.FieldGet(kCode)) && profile.SaveRecord() && complete;
    }
    complete = profile.CreateOrder(QStringLiteral("CODE_NR"), file, QStringLiteral("UPPER(CODE_NR)")) && complete;
    if (hasAltCode)
        complete =
            profile.CreateOrder(QStringLiteral("alt_code"), file, QStringLiteral("upper(ALT_CODE)")) && complete;
    profile.SetOrder(QStringLiteral("CODE_NR"));
    profile.GoTop();

    auto copyFields = [&](const FieldList &fields) {
        bool ok = true;
        for (const auto &f : fields)
            if (profile.FieldPos(Symbol(f.name)) > 0 && keyOf(f.name) != QLatin1String("ALT_CODE"))
                ok = profile.FieldPut(Symbol(f.name), master.FieldGet(Symbol(f.name))) && ok;
        return ok;
    };
    long count = 0;
    for (master.GoTop(); !master.EoF(); master.Skip(1)) {
        ++count;
        if (dialog) {
            dialog->SATZ(count);
            dialog->UPDATEBARSATZ(count);
        }
        const QString key = keyOf(master.FieldGet(kCode));
        if (key.isEmpty())
            continue;  // an empty key would match the first record
        // An entry is added only where the profile says it has none: one it
        // could not look for would be there twice. The update of this profile
        // stops then and stays due.
        outside::vexaserv::CheckedLook look;
        if (olderGeneration) {
            const auto seekCode = [&] { return seekExact(codes, key, Symbol("CODE_VDR")); };
            const outside::vexaserv::CheckedLook code =
                codes.Used() ? outside::vexaserv::lookFor(codes, seekCode) : outside::vexaserv::CheckedLook{};
            const QString oldKey = code.found ? keyOf(codes.FieldGet(Symbol("CODE_14"))) : QString();
            if (!code.unreadable.isEmpty()) {
                look.unreadable = code.unreadable;
            } else if (hasAltCode) {
                look = outside::vexaserv::lookFor(profile, [&] {
                    return profile.SetOrder(QStringLiteral("alt_code")) && seekExact(profile, oldKey, kAltCode);
                });
                const long rec = profile.RecNo();
                profile.SetOrder(QStringLiteral("CODE_NR"));
                if (look.found)
                    profile.GoTo(rec);
            }
        } else {
            look = outside::vexaserv::lookFor(profile, [&] { return seekExact(profile, key, kCode); });
        }
        if (!look.unreadable.isEmpty()) {
            complete = false;
            break;
        }
        const bool found = look.found;
        bool written;
        if (!found)
            written = profile.Append() && copyFields(masterFields);
        else if (!profile.FieldGet(Symbol("USERMOD")).toLogic())
            written = copyFields(masterFields);
        else
            written = copyFields(added);
        complete = profile.SaveRecord() && written && complete;
    }
    return profile.Close() && complete;
}

}  // namespace

void setProfileCopiedHook(std::function<void(const QString &profile)> hook)
{
    profileCopiedHook() = std::move(hook);
}

bool UPDATEOBJEKTDBS()
{
    MyServer master;
    if (!master.Init(QStringLiteral("ZEMT"), {}, false, kDriver))
        return false;
    const FieldList masterFields = master.DbStruct();
    tolvadb::dbObjProf profiles;
    if (!profiles.Init())
        return false;
    long profileCount = 0;
    for (profiles.GoTop(); !profiles.EoF(); profiles.Skip(1))
        ++profileCount;
    platform::data::SuspendedNotification quiet(master);
    dbCodeUpdate codes;
    if (codes.Init())
        codes.SetOrder(QStringLiteral("CODE_VDR"));

    bool complete = true;
    if (profileCount > 0) {
        QPointer<WDLGUPDATEOBJEKTDBS> dialog;
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            dialog = new WDLGUPDATEOBJEKTDBS(nullptr);
            dialog->ANZAHLDATEIEN(std::uint32_t(profileCount));
            dialog->ANZAHLSAETZE(std::uint32_t(master.RecCount()));
            dialog->Show();
        }
        long n = 0;
        for (profiles.GoTop(); !profiles.EoF(); profiles.Skip(1)) {
            ++n;
            if (dialog) {
                dialog->DATEI(platform::AllTrim(profiles.FieldGet(Symbol("NAME")).toString()));
                dialog->UPDATEBARDATEI(n);
            }
            complete = updateProfile(master, codes, platform::AllTrim(profiles.FieldGet(Symbol("DATEI")).toString()),
                                     masterFields, dialog) &&
                       complete;
        }
        if (dialog)
            dialog->EndDialog();
    }
    master.Close();
    codes.Close();
    profiles.Close();
    const QString tmpIndex = Table::resolveTableName(QStringLiteral("TMP.NTX"));
    if (platform::fileExists(tmpIndex))
        platform::eraseFile(tmpIndex);
    return complete;
}

void CHKUPDATEOBJEKTDBS()
{
    const QString home = platform::xbase::programDirectory();
    const QString marker = platform::resolveIn(home, QStringLiteral("UPDATE.INI"));
    if (home.isEmpty() || !platform::fileExists(marker))
        return;
    // The update of a home is done once: the workstation that runs it claims
    // the marker until it is done. Another one that starts meanwhile waits
    // for that, as for a table another workstation holds, and then finds the
    // marker gone, or runs the update itself when the other one left it due.
    platform::FileClaim claim;
    if (!tolvadb::openWaitingWhileHeld(
            marker, [&] { return !platform::fileExists(marker) || claim.add({marker}).ok(); }) ||
        !platform::fileExists(marker))
        return;
    // The marker goes only with a complete update: otherwise the next start
    // tries again.
    if (!UPDATEOBJEKTDBS())
        return;
    platform::eraseFile(marker);
    // Appended: lines another step left for the next start stay.
    QFile reorg(platform::resolveIn(home, QStringLiteral("REORG.TXT")));
    if (!reorg.open(QIODevice::ReadWrite | QIODevice::Append))
        return;
    QByteArray lines;
    if (reorg.size() > 0) {
        reorg.seek(reorg.size() - 1);
        if (reorg.read(1) != "\n")
            lines = "\r\n";
    }
    lines += kReorgIndexLines;
    reorg.write(lines);
}

}  // namespace vandrel
