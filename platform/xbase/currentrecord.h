#pragma once
// A table's current record: its bytes as edited and as last read or written,
// its memo contents, which fields were put, and the state all that is in.
// Only this class writes them, and every change of state comes with its bytes
// in one call (a transition): what the table read or wrote is handed to the
// transition, never put in place before it. The table does the file's
// reading, writing and locking.
//
// Every transition but the puts (putField, putMemo, putFlag, blankFields:
// checked at the write or move after them) checks the invariants in builds
// with VANDREL_CHECK_INVARIANTS (the test command's sanitizer build); a broken
// one aborts.

#include "platform/xbase/dbf.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform::xbase {

class DbfFile;

class CurrentRecord {
public:
    enum class State : std::uint8_t {
        AtEnd,     // no record (end of file, or no table): the buffers blank
        NotRead,   // on a record whose bytes are read at the first look at them
        Read,      // bytes() and asRead() hold the record as read or last written
        Changed,   // bytes() holds asRead() with fields put (memos pending) or the deletion flag
        Appended,  // a deferred append: the record in bytes() only, numbered behind the file's records
    };

    // The table's file, fields and controlling order (0: none), which the
    // record only reads: the fields' places; the file's count (where a
    // dropped append goes) and this handle's locks (those a deferred append
    // gives back); and for the checks, the file and the order.
    CurrentRecord(const std::unique_ptr<DbfFile> &file, const std::vector<FieldLayout> &fields, const int &order)
        : file_(file), fields_(fields), order_(order)
    {
    }
    CurrentRecord(const CurrentRecord &) = delete;
    CurrentRecord &operator=(const CurrentRecord &) = delete;

    State state() const { return state_; }
    bool atEnd() const { return state_ == State::AtEnd; }
    // Changed or Appended: the buffer holds what the file has not.
    bool unwritten() const { return state_ == State::Changed || state_ == State::Appended; }
    // A field or the deletion flag was put since the last read or write.
    bool changed() const { return puts_ > 0 || flagPut_; }
    // Read, Changed: locked by this handle since it was read, so nobody else
    // can have written it.
    bool held() const { return held_; }
    // The table's current key is the record's key in the controlling order.
    bool keyKnown() const { return keyKnown_; }
    std::int64_t recNo() const { return recNo_; }
    // Appended: the record locks its write gives back, those this handle held
    // when it was made (sorted); empty in every other state.
    const std::vector<std::int64_t> &givesBack() const { return givesBack_; }

    size_t length() const { return buf_.size(); }
    const std::vector<char> &bytes() const { return buf_; }    // as edited
    const std::vector<char> &asRead() const { return disk_; }  // as last read or written
    // Memo field i: its contents when read or put (nullopt: not read yet),
    // and whether they were put and wait for the write.
    const std::optional<QByteArray> &memo(size_t i) const { return memoCache_[i]; }
    bool memoPending(size_t i) const { return memoPending_[i] != 0; }
    bool anyMemoPending() const;
    // The record as fresh holds it with what was put laid over it: the fields
    // and the deletion flag. A memo put keeps the block of fresh; its text is
    // written with the record.
    void mergeInto(const std::vector<char> &fresh, std::vector<char> &merged) const;

    // Transitions.
    // A table with records of length bytes was opened, or it was closed.
    void open(size_t length, bool memoFields);
    void close();
    // On record recNo, read at the first look at it (readIn).
    void standOnUnread(std::int64_t recNo) { arrive(recNo, State::NotRead, false); }
    // On record recNo as record holds it (what was just written or appended);
    // held: this handle has it locked.
    void standOn(std::int64_t recNo, const std::vector<char> &record, bool held)
    {
        copyRecord(disk_, record);
        copyRecord(buf_, disk_);
        arrive(recNo, State::Read, held);
    }
    // A deferred append numbered recNo: record (a blank one) in the buffers,
    // not in the file. Its write gives back the record locks held now (none
    // under the file lock).
    void standOnAppended(std::int64_t recNo, const std::vector<char> &record);
    // End of file, numbered recNo: the buffers blank.
    void toEof(std::int64_t recNo)
    {
        std::fill(buf_.begin(), buf_.end(), ' ');
        copyRecord(disk_, buf_);
        arrive(recNo, State::AtEnd, false);
    }
    // The first look at a NotRead record: read(char *into) reads its bytes
    // into the record as read and answers whether it could; held: this handle
    // has it locked. A read that failed leaves the record blank to look at
    // and NotRead: the next look reads again, and puts are refused, so a
    // record that could not be read is never written.
    template <class Read>
    bool readIn(const Read &read, bool held)
    {
        if (!read(disk_.data())) {
            readFailed();
            return false;
        }
        copyRecord(buf_, disk_);
        state_ = State::Read;
        held_ = held;
        check(false);
        return true;
    }

    // Puts. encode(char *at) writes field i's bytes in the buffer, or answers
    // false and writes nothing for a value it refuses.
    template <class Encode>
    bool putField(size_t i, const Encode &encode)
    {
        if (!encode(buf_.data() + fields_[i].offset))
            return false;
        markPut(i);
        return true;
    }
    void putMemo(size_t i, const QByteArray &bytes);
    // A memo read for field i, kept until the record changes.
    const QByteArray &cacheMemo(size_t i, QByteArray bytes)
    {
        memoCache_[i] = std::move(bytes);
        return *memoCache_[i];
    }
    // The deletion flag put; what it was before, for takeBackFlag.
    struct FlagBefore {
        char flag;
        bool put;
    };
    FlagBefore putFlag(char flag);
    // A deletion flag that could not be written is taken back; what was put
    // before stays. Where nothing stays put, the buffer shows the record as
    // last read (a write that failed at an index may have read it anew).
    void takeBackFlag(FlagBefore before);
    // Every field blanked (memos emptied) and put.
    void blankFields();

    // The buffer was written, after record (nullptr: the buffer itself) went
    // into it; the record as read is now a copy of it. stillHeld: the lock
    // held since the read is still held (a shared append joined with the
    // write gives it back).
    void written(const std::vector<char> *record, bool stillHeld)
    {
        forgetMemosNotPut();
        if (record)
            copyRecord(buf_, *record);
        copyRecord(disk_, buf_);
        forgetPuts();
        state_ = State::Read;
        held_ = stillHeld;
        check(false);
    }
    // A write an index did not take was taken back; the buffer keeps the
    // change. readAgain: what the write read from the file (nullptr: it read
    // nothing).
    void writeTakenBack(const std::vector<char> *readAgain);
    // After a failed write on a move: the move goes on; the change cannot
    // stay behind in a buffer that now shows another record. An append that
    // could not be written is not made.
    void dropChanges();
    // fresh was read under this handle's lock: the buffer becomes it with the
    // puts laid over it (merged: scratch). held: the lock is held. Answers
    // whether the buffer changed.
    bool readUnderLock(const std::vector<char> &fresh, std::vector<char> &merged, bool held);

    void keyFound()
    {
        keyKnown_ = true;
        check(false);
    }
    void keyLost()
    {
        keyKnown_ = false;
        check(false);
    }
    // Locks were given back: stillHeld as written().
    void locksChanged(bool stillHeld)
    {
        held_ = stillHeld;
        check(false);
    }
    // Record recNo was locked: while an append is pending, its write keeps
    // that lock.
    void lockTaken(std::int64_t recNo)
    {
        if (!givesBack_.empty())
            std::erase(givesBack_, recNo);
        check(false);
    }

private:
    // Copies a record between buffers of the record's length: without the
    // general work of a vector assignment, which every move and write does
    // once or twice.
    static void copyRecord(std::vector<char> &to, const std::vector<char> &from)
    {
        if (to.size() != from.size())
            to = from;
        else if (!from.empty())
            std::memcpy(to.data(), from.data(), from.size());
    }
    // On record recNo in state with the bytes in place: nothing put, no memo
    // read, no key known, no locks to give back.
    void arrive(std::int64_t recNo, State state, bool held)
    {
        recNo_ = recNo;
        forgetPuts();
        forgetMemos();
        state_ = state;
        held_ = held;
        keyKnown_ = false;
        givesBack_.clear();
        check(false);
    }
    void markPut(size_t i, bool memo = false)
    {
        if (!dirty_[i]) {
            dirty_[i] = 1;
            ++puts_;
        }
        if (memo)
            memoPending_[i] = 1;
        if (state_ != State::Appended)
            state_ = State::Changed;
    }
    // Nothing is marked put unless something was.
    void forgetPuts()
    {
        if (puts_ > 0) {
            std::fill(dirty_.begin(), dirty_.end(), 0);
            if (hasMemoFields_)
                std::fill(memoPending_.begin(), memoPending_.end(), 0);
        }
        puts_ = 0;
        flagPut_ = false;
    }
    void forgetMemos()
    {
        // Only memo fields ever fill the cache.
        if (hasMemoFields_)
            std::fill(memoCache_.begin(), memoCache_.end(), std::nullopt);
    }
    void forgetMemosNotPut();
    void readFailed();
#ifdef VANDREL_CHECK_INVARIANTS
    // full: also the checks that cost a pass over the fields or the record.
    void check(bool full) const;
#else
    void check(bool) const {}
#endif

    const std::unique_ptr<DbfFile> &file_;
    const std::vector<FieldLayout> &fields_;
    const int &order_;

    std::vector<char> buf_;   // the record as edited
    std::vector<char> disk_;  // the record as last read or written
    std::vector<char> dirty_;  // per field: put since the last read or write
    std::vector<char> memoPending_;  // per field: a memo put, written with the record
    // Memo contents: read ones cached, put ones pending.
    std::vector<std::optional<QByteArray>> memoCache_;
    std::vector<std::int64_t> givesBack_;
    std::int64_t recNo_ = 0;
    int puts_ = 0;          // Changed, Appended: fields marked in dirty_
    State state_ = State::AtEnd;
    bool flagPut_ = false;  // Changed, Appended: the deletion flag was put
    bool held_ = false;
    bool keyKnown_ = false;
    bool hasMemoFields_ = false;
};

}  // namespace platform::xbase
