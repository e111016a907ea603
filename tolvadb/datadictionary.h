#pragma once
// The methods the program adds to every table server through the data
// dictionary: the structure check that rebuilds a table to its dictionary
// entry, creation from an entry, index orders from an entry, the new fields
// of an entry and the record count taken from the top.
//
// A rebuild writes F_New.DBF (and its memo) beside the table, keeps the old
// pair as F.BAK / F.BA1, and swaps the new pair in only after every copy
// succeeded; the new pair is erased afterwards, also when the rebuild failed.
// The swap is journalled by the marker F.~SW: an interrupted swap is completed
// by the next check of that table, so a table never stays with a memo file of
// another generation. The whole upgrade is journalled by F.~UP: a build that
// was cut short is made anew, and after a swap the caller's pass over the new
// fields stays due (the check answers lNew TRUE) until the caller reports it
// done with finishStructureUpgrade.

#include "outside/vexaserv/servers.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace tolvadb {

using outside::vexaserv::MyServer;
using platform::Value;
using platform::xbase::FieldList;

class DataDictionary final : public outside::vexaserv::MyServerExtension {
public:
    bool CHKSTRUCFROMDIC(MyServer &server, const QString &file, const QString &driver, const QString &entry,
                         bool *newFields) override;
    bool CREATEFROMDIC(MyServer &server, const QString &file, const QString &driver,
                       const QString &entry) override;
    // Creates the entry's orders on the server (file and driver are not used).
    bool CHKINDEXFROMDIC(MyServer &server, const QString &file, const QString &driver,
                         const QString &entry) override;
    // The rows of the dictionary list whose trimmed, upper-cased name no row
    // of the table list has.
    Value GETNEWFIELDS(MyServer &server, const Value &dicFields, const Value &tableFields) override;
    long RECCOUNT(MyServer &server) override;
    void finishStructureUpgrade(MyServer &server, const QString &file) override;
};

// Installs the dictionary as every server's extension (once per process).
void installDataDictionary();

// The rows of dicFields missing from tableFields by exact name (trimmed,
// upper-cased).
FieldList newFieldsOf(const FieldList &dicFields, const FieldList &tableFields);

// The status-bar text of a rebuild step.
QString upgradeStatusText(int field, int fields, long record, long records);

// How a rebuild shows its pass over the new fields (the program's progress
// dialog): made when the pass begins with the number of new fields and of
// records, told each field (numbered from 1) and each record it writes, and
// destroyed on every way out. Without a factory nothing is shown.
class UpgradeProgress {
public:
    virtual ~UpgradeProgress() = default;
    virtual void field(const QString &name, std::size_t number) = 0;
    virtual void record(long record) = 0;
};
using UpgradeProgressFactory = std::function<std::unique_ptr<UpgradeProgress>(std::size_t fields, long records)>;
void setUpgradeProgress(UpgradeProgressFactory factory);

// Where a rebuild shows the text of each record it wrote (the status bar of
// the program); without one it is not shown.
using UpgradeStatusReport = std::function<void(const QString &text)>;
void setUpgradeStatusReport(UpgradeStatusReport report);

// The passes of a structure upgrade, for a test that stops it there as a
// crash would: the new table is filled but its defaults are not, the new
// table is complete and about to be swapped in, the swap is done.
enum class UpgradeStage { Building, Swapping, Swapped };
void setUpgradeStageHook(std::function<void(UpgradeStage)> hook);

}  // namespace tolvadb
