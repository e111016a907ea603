#pragma once
// The table class: one open DBF file (with its memo file) seen through a
// record pointer and a record buffer, as every table server of the system
// uses it.
//
// - Opening: shared or exclusive, read-only or writable; a name without a
//   folder (or any relative name) is taken from the program directory, never
//   from the process's current directory; ".DBF" is added when the name has
//   no extension; names are found without regard to case. The memo file (DBT
//   or FPT) is chosen by the header's version byte and the files present; the
//   driver name ("DBFNTX" DBT, "DBFCDX" FPT) decides only when the version
//   byte does not say and both files are there. New tables get the driver's.
// - Record buffer: FieldPut changes the buffer; it is written by SaveRecord,
//   and at the latest when the pointer moves or the table closes. In shared
//   use a write takes the record's lock for its duration (unless the record or
//   the file is locked already), re-reads the record (unless this handle has
//   held its lock since reading it) and writes only the fields that were put,
//   so a change of another field by another process is not lost; when
//   another handle holds the lock the write fails.
// - A move or seek reads the record it reaches at the first look at it (a
//   field, the deletion flag, a key, a write), in shared use from the file
//   then: another process's change made before that look shows, one made
//   afterwards when the record is read again (Skip(0), Refresh, RLock, FLock,
//   a move).
// - A new lock in shared use (RLock of the current record, FLock) reads the
//   record from the file at once and lays over it what this handle put since
//   its last write (memos included): under the lock every field that was not
//   put shows what the file holds, and a change builds on it. A put without a
//   lock stays allowed.
// - At end of file every field reads as the blank value of its type.
// - Every operation on a table that is not open is a safe no-op: blank
//   values, EoF and BoF TRUE, record number 0, FALSE.
// - Failures answer FALSE; lastError() holds the text of the latest failure
//   (German, naming the file).
//
// Field positions are 1-based (FieldPos, FieldGet(n)); the expression
// interfaces (ExprSchema, ExprRecord) count from 0.

#include "platform/core/fileclaims.h"
#include "platform/core/symbol.h"
#include "platform/core/value.h"
#include "platform/xbase/currentrecord.h"
#include "platform/xbase/dbf.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/field.h"
#include "platform/xbase/order.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::xbase {

class DbfFile;
struct RecordChange;
class MemoFile;

// Program-wide settings.
void setProgramDirectory(const QString &dir);
QString programDirectory();
// Whether deleted records are hidden, for every table that has no setting
// of its own.
void setDeletedHiddenDefault(bool hidden);
bool deletedHiddenDefault();
// Whether Open without an explicit choice opens shared.
void setSharedDefault(bool shared);
bool sharedDefault();

// Whether this build checks the record state at each of its changes
// (VANDREL_CHECK_INVARIANTS, which the test command turns on): benchmark
// figures of such a build are not those of the program.
bool recordStateChecked();

// For tests of writers that are cut short: called at the end of every
// Append that succeeded, with the table standing on the new record (a test
// ends its process there). nullptr: none.
using AppendHook = void (*)(const class Table &table);
void setAppendHook(AppendHook hook);

// What the program does when one of its tables lost its file: another
// program took it exclusively while a conversion to exclusive use (Pack, Zap,
// beginExclusiveUse) had given up its mark for a moment, and kept it past the
// lock wait. The table is closed then (writing nothing), its clients hear
// kNotifyClose and lastError() says why; holder is what held the table as
// the user knows it (a window's caption, empty when unknown), why that
// reason (German, naming the file). Without a report only that is done.
using LostFileReport = std::function<void(const QString &holder, const QString &why)>;
void setLostFileReport(LostFileReport report);

// The codes a table sends to its bound clients. Callers may send codes of
// their own through Table::Notify.
enum NotifyCode : int {
    kNotifyFieldChange = 1,   // argument: the field position
    kNotifyClose = 2,         // the table is closing
    kNotifyRecordChange = 3,  // the record pointer moved, or the record was re-read
    kNotifyDelete = 4,        // the current record was deleted or recalled
    kNotifyFileChange = 5,    // records were removed or added in bulk (pack, zap, append from), or
                              // the table was opened again on new files (its fields may differ)
    kNotifyHolderName = 6,    // asks what holds the table, as the user knows it (a window's caption)
};

// A window or other object bound to a table.
class TableClient {
public:
    virtual ~TableClient() = default;
    virtual Value Notify(int code, const Value &arg) = 0;
};

// A table is one of the program's holders of its files (platform::FileHolder):
// a claim on them that only this program's tables meet has those tables let
// go of their files (those without unsaved work, locks or exclusive use) and
// open them again when the claim ends, on the new files, at the record they
// stood on, with their index files (an index file that is gone meanwhile is
// built anew with the orders the table had in it), order and filter; their
// clients hear kNotifyFileChange then.
class Table final : public ExprSchema, public ExprRecord, private FileHolder {
public:
    using Predicate = std::function<bool(const Table &)>;

    // A record's bytes seen through the table's fields (for keys and scans).
    class RecordView final : public ExprRecord {
    public:
        RecordView(const Table &table, const char *bytes, std::int64_t recNo)
            : table_(table), bytes_(bytes), recNo_(recNo)
        {
        }
        Value fieldValue(int index) const override;
        bool isDeleted() const override { return bytes_[0] == '*'; }
        std::int64_t recNo() const override { return recNo_; }
        const char *recordBytes() const override { return bytes_; }

    private:
        const Table &table_;
        const char *bytes_;
        std::int64_t recNo_;
    };

    Table();
    ~Table() override;
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // The full path a table name stands for (program directory, ".DBF",
    // case-insensitive resolution); empty when there is no program directory
    // for a relative name.
    static QString resolveTableName(const QString &file);
    // Creates a table file (and its memo file when there are memo fields).
    // An existing table is kept (the create fails) unless the caller asks for
    // Replace; a table somebody (this program too) has open, or any of its
    // memo and index files, is never replaced. Under a claim of this thread
    // on them (the owner of the table's files making it anew) its files are
    // taken as free. memoFile, when given, gets the memo file written (empty
    // when the fields need none).
    enum class IfExists { Keep, Replace };
    static bool Create(const QString &file, const FieldList &fields, const QString &driver = {},
                       QString *error = nullptr, IfExists existing = IfExists::Keep, QString *memoFile = nullptr);

    // shared: nullopt takes the program-wide default. driver: "DBFNTX"
    // (default) or "DBFCDX". The pointer stands on the first record.
    bool Open(const QString &file, std::optional<bool> shared = {}, bool readOnly = false,
              const QString &driver = {});
    bool Close();
    bool Used() const;
    QString FileSpec() const;      // the DBF's full path
    QString memoFileSpec() const;  // empty without memo file
    QString driver() const { return driver_; }
    MemoKind memoKind() const;
    bool isShared() const;
    bool isReadOnly() const;
    const QString &lastError() const { return error_; }
    // How many operations of this table have failed so far. A check that
    // must not take a failed read for "none there" compares it before and
    // after its look.
    std::uint64_t failureCount() const { return failures_; }
    // Whether the latest Open failed because another handle held the table:
    // exclusively, or at all for an exclusive open. Such a refusal passes
    // when the holder closes it; a caller may try again.
    bool openRefusedInUse() const { return openRefusedInUse_; }
    // Empty normally. A table whose header counts fewer records than the file
    // holds (more than one interrupted append) opens read-only, whatever was
    // asked, and this names the file and the damage (German).
    QString openWarning() const;

    // Navigation. Moves write a changed record buffer first; a failed write
    // makes the move answer FALSE (the move still happens, the change is lost
    // and lastError() says why).
    bool GoTop();
    bool GoBottom();
    // Goes to a record number regardless of filter and deleted flag; a number
    // outside 1..RecCount() goes to end of file.
    bool GoTo(std::int64_t recNo);
    // Moves n visible records (through the controlling order, if any); 0
    // re-reads the current record. A step through an order goes on from the
    // key at which the seek or the last step found the record, even when
    // another process has changed that record's key since; once this handle
    // has written the record or read it again (Skip(0), Refresh, a new lock),
    // from its key as written or read.
    bool Skip(std::int64_t n = 1);
    bool BoF() const;
    bool EoF() const;
    std::int64_t RecNo() const;
    // Records in the file, deleted ones included (re-read in shared use).
    std::int64_t RecCount();
    bool Deleted() const;

    // Deleted records: hidden or shown for this table; nullopt follows the
    // program-wide default.
    void setDeletedHidden(std::optional<bool> hidden) { deletedHidden_ = hidden; }
    bool deletedHidden() const;
    // The table's own setting; nullopt when it follows the default.
    std::optional<bool> deletedHiddenSetting() const { return deletedHidden_; }

    // Filters hide records that do not satisfy them. Setting one does not
    // move the pointer.
    void SetFilter(Predicate predicate, const QString &text = {});
    bool SetFilter(const QString &expression);
    void ClearFilter();
    QString filterText() const { return filterText_; }

    // Locate: the first visible record (from the top, in the controlling
    // order) that satisfies the condition; end of file when none does.
    // Continue: the next one after the current record.
    bool Locate(Predicate condition);
    bool Locate(const QString &expression);
    bool Continue();
    bool Found() const { return found_; }

    // Fields.
    int FCount() const;
    int FieldPos(const QString &name) const;  // 1-based; 0 when unknown
    int FieldPos(Symbol name) const { return FieldPos(name.name()); }
    QString FieldName(int pos) const;
    FieldList DbStruct() const;
    // C padded text, N integer (0 decimals) or float, D Date, L logic, M text;
    // nil for an unknown field.
    Value FieldGet(int pos) const;
    // The current record's bytes of field pos as stored; empty for a memo
    // field or a position without field.
    QByteArrayView FieldBytes(int pos) const;
    Value FieldGet(const QString &name) const { return FieldGet(FieldPos(name)); }
    Value FieldGet(Symbol name) const { return FieldGet(FieldPos(name)); }
    // As FieldGet, text without trailing blanks.
    Value FieldGetTrim(int pos) const;
    Value FieldGetTrim(const QString &name) const { return FieldGetTrim(FieldPos(name)); }
    Value FieldGetTrim(Symbol name) const { return FieldGetTrim(FieldPos(name)); }
    bool FieldPut(int pos, const Value &value);
    bool FieldPut(const QString &name, const Value &value);
    bool FieldPut(Symbol name, const Value &value) { return FieldPut(name.name(), value); }
    // Raw bytes: a field's bytes in the record buffer, and a memo's bytes.
    QByteArray fieldBytes(int pos) const;
    QByteArray memoBytes(int pos) const;
    bool putMemoBytes(int pos, const QByteArray &bytes);

    // Records.
    // A blank record at the end; becomes current (and locked in shared use).
    // When the file or an index cannot take it (a full disk), the record is
    // taken back where nobody appended behind it, and Append answers FALSE.
    // With deferred appends the new record stays in the buffer (numbered
    // RecCount() + 1, not counted, not locked) and reaches the file with its
    // fields in one append at its first write (SaveRecord, Commit, RLock,
    // Unlock, a move, Close), which then answers the failure; Refresh drops
    // it. A writer that dies between Append and that write leaves no blank
    // record behind. That write gives back the record locks this handle held
    // at the Append, as an append made at once gives them back then; a lock
    // taken since stays.
    bool Append();
    // Deferred appends come in two forms. This table-wide mode is for a
    // handle whose every append is a whole record: a handle of its own that
    // fills or updates a table (an installation, a catalogue update, a
    // wizard's register). For one such append through a handle that other
    // code shares or that appends at once otherwise, the table servers'
    // AppendDeferred() (outside/vexaserv/servers.h) sets the mode for that
    // one append, through the server's own Append, and restores it.
    void setDeferredAppend(bool deferred) { deferAppend_ = deferred; }
    bool deferredAppend() const { return deferAppend_; }
    // Whether the current record is an append that is not in the file yet.
    bool appendPending() const { return rec_.state() == CurrentRecord::State::Appended; }
    bool Delete();         // marks the current record deleted and writes it
    bool Recall();         // removes the mark and writes it
    bool EmptyRecord();    // blanks every field of the buffer
    bool SaveRecord();     // writes the buffer when it was changed
    bool Commit();         // SaveRecord and everything to disk
    bool Refresh();        // drops the buffer's changes and re-reads the record
    bool Changed() const { return rec_.changed(); }
    bool Pack();           // removes deleted records; needs exclusive use
    bool Zap();            // removes every record; needs exclusive use
    // Exclusive use of a table opened shared: granted only when nobody else
    // (another handle or another program) has the table open, and until
    // endExclusiveUse nobody can open it. Pack and zap take it, and so does
    // replacing an index file of the table, which a program that has the
    // table open would go on using. True at once for an exclusive open. A
    // refusal may close the table (see setLostFileReport).
    bool beginExclusiveUse();
    void endExclusiveUse();
    // Appends the records of another table, fields matched by name, the
    // deletion flag carried (deleted source records are skipped when this
    // table hides deleted records). Text fields take text (C or M), numeric
    // ones numbers; a field of another kind stays blank.
    bool AppendDB(const QString &source, const QString &driver = {});
    // Creates target with this table's structure and driver and copies the
    // visible records into it, in the current order.
    bool CopyDB(const QString &target);

    // Locks. RLock() locks the current record and releases the other record
    // locks; RLock(n) adds record n. None waits. FLock locks the whole file
    // (including records appended later by others). In exclusive use every
    // lock is granted.
    bool RLock(std::int64_t recNo = 0);
    bool FLock();
    bool Unlock(std::int64_t recNo = 0);  // 0: every lock; a changed buffer is written first
    bool isLocked(std::int64_t recNo = 0) const;
    // Whether another handle holds a record lock or the file lock now. It
    // asks without locking: a lock taken just to look would make another
    // handle's append fail meanwhile.
    bool lockedByOthers() const;

    // Orders. Positions are 1-based; 0 is the natural (record) order.
    int addOrder(std::shared_ptr<Order> order);
    void clearOrders();
    // Refuses every change with why (until an empty text or Close): an open
    // index holds an order that this engine cannot keep up to date, and a
    // change would leave it wrong for the programs that wrote it.
    void refuseWrites(const QString &why);
    // Why the latest index file could not be opened; SetOrder names it for
    // an order it does not know (until clearOrders or Close).
    void noteIndexFailure(const QString &why) { indexFailure_ = why; }
    int orderCount() const { return int(orders_.size()); }
    std::shared_ptr<Order> order(int pos) const;
    int orderPos(const QString &name) const;
    // A position or name without order fails and leaves the natural order,
    // so that a seek meant for it fails rather than search another order.
    bool SetOrder(int pos);
    bool SetOrder(const QString &name);
    int currentOrder() const { return current_; }
    // Fills an order from every record (deleted ones included).
    bool buildOrder(Order &order);
    // Seeks through the controlling order; partial keys match. Not found:
    // end of file, or with softSeek the next greater key. last: the last
    // record with the key. Without a controlling order, or when the order's
    // file fails, nothing is found: end of file, lastError() says why.
    bool Seek(const Value &key, bool softSeek = false, bool last = false);

    // Calls visit for every record in file order with its bytes; stops when
    // visit answers false.
    bool scanRecords(const std::function<bool(std::int64_t recNo, const char *bytes)> &visit);

    // Notification.
    void bindClient(TableClient *client);
    void unbindClient(TableClient *client);
    // Hands code to the bound clients unless notification is suspended;
    // answers the last non-nil answer.
    Value Notify(int code, const Value &arg = {});
    void SuspendNotification() { ++suspended_; }
    void ResetNotification()
    {
        if (suspended_ > 0)
            --suspended_;
    }

    // ExprSchema (0-based).
    int fieldIndex(const QString &name) const override;
    const FieldDef &field(int index) const override;
    int fieldOffset(int index) const override;
    // ExprRecord: the current record buffer (0-based).
    Value fieldValue(int index) const override;
    bool isDeleted() const override { return Deleted(); }
    std::int64_t recNo() const override { return RecNo(); }

private:
    using Field = FieldLayout;

    bool fail(const QString &message) const;
    bool failField(int pos, const QString &reason) const;
    // Both answer at once where all is well (every FieldPut asks them) and
    // leave the failure to a call.
    bool checkField(int pos) const { return (file_ && pos >= 1 && pos <= int(fields_.size())) || noField(pos); }
    bool noField(int pos) const;
    bool checkWritable() { return writable_ || notWritable(); }
    bool notWritable();
    Value valueFromBytes(int index, const char *record) const;
    bool readMemo(const char *fieldBytes, int index, QByteArray *out) const;

    bool atEnd() const { return rec_.atEnd(); }
    // The record's bytes are read at the first look at them (see load());
    // false when that read failed (the record looks blank, lastError() says
    // why, and it stays unread: the next look reads again, and puts are
    // refused, so it is never written).
    bool ensureRead() const { return rec_.state() != CurrentRecord::State::NotRead || readDeferred(); }
    bool readDeferred() const;
    void toEof();
    // The record is still locked by this handle since it was read.
    bool stillHeld() const;

    // Positioning without notification.
    bool load(std::int64_t recNo);
    bool reloadLocked();
    bool flushBuffer();
    bool writeBuffer();
    // writeBuffer with the record's write left to put, a callable
    // bool(const char *record, QString *error) given the merged record.
    template <class Put>
    bool writeBufferWith(const Put &put);
    bool writePending();
    // Writes the pending memo of field i into the memo file and its block
    // number into record; old is the block the field had (0: none).
    bool writeMemoField(size_t i, std::uint32_t old, char *record);
    bool setDeletionFlag(char flag);
    bool visible() const;
    bool goTopQuiet();
    // After a step that gave the file's mark up for a moment: false when the
    // file was lost meanwhile, with the table closed as setLostFileReport says.
    bool fileKept();
    // After the mark was given up for a moment and taken back: another
    // program may have had the table alone meanwhile.
    void takeUpAfterGap();
    bool goBottomQuiet();
    bool goEndQuiet(bool top);
    bool stepQuiet(int direction);
    bool skipQuiet(std::int64_t n);
    bool locateFrom(bool fromTop);
    const QByteArray &currentKey();
    bool refreshOrder();
    void moved();
    template <class Step>
    bool publicMove(Step step);

    bool appendRecord(const char *record, std::int64_t *recNo, bool releaseLocks = false,
                      RecordChange *before = nullptr, const std::vector<std::int64_t> *only = nullptr);
    bool rebuildOrders();
    bool copyRecordFrom(const Table &source, const char *sourceBytes, const std::vector<int> &map,
                        std::vector<char> &out);

    // FileHolder.
    bool holdsFile(dev_t device, ino_t inode) const override;
    bool letGo() override;
    void takeBack() override;
    QString holderName() const override;
    QString whyHeld() const override { return whyHeld_; }
    // Closes the files; Close() and letGo() differ only in what they keep.
    bool closeFiles();
    // What a table that let go of its files opens again.
    struct Reopen {
        QString path, driver, filterText;
        bool shared = true;
        bool readOnly = false;
        struct IndexedOrder {
            QString file, name, key;
        };
        std::vector<IndexedOrder> orders;
        QString order;
        std::int64_t recNo = 0;
        Predicate filter;
    };
    std::optional<Reopen> reopen_;
    QString whyHeld_;

    std::unique_ptr<DbfFile> file_;
    std::unique_ptr<MemoFile> memo_;
    QString driver_;
    std::vector<Field> fields_;
    QHash<QString, int> fieldIndex_;
    FieldList struct_;

    std::vector<char> fresh_, merged_;  // scratch of a write or re-read, kept to spare allocations
    std::vector<char> blank_;           // a blank record of the table
    bool deferAppend_ = false;

    bool bof_ = true;
    bool found_ = false;
    std::optional<bool> deletedHidden_;
    Predicate filter_;
    QString filterText_;
    Predicate locate_;

    std::vector<std::shared_ptr<Order>> orders_;
    int current_ = 0;
    QByteArray curKey_;
    QByteArray seekKey_, seekFound_;  // scratch of Seek, kept to spare allocations

    std::vector<TableClient *> clients_;
    int suspended_ = 0;
    mutable QString error_;
    mutable std::uint64_t failures_ = 0;
    bool openRefusedInUse_ = false;
    QString writeRefusal_;
    bool writable_ = false;  // open for writing, not damaged, no refusal
    QString indexFailure_;

    // Read at the first look at it, also by a const look (ensureRead()).
    mutable CurrentRecord rec_{file_, fields_, current_};
};

}  // namespace platform::xbase
