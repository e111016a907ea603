/*
 * Carries out the CurrentRecord transitions that take more than a few assignments: opening and
 * closing, standing on an append, taking back a flag or dropping puts, blanking fields, and laying
 * puts over a record read anew under a lock. Puts are tracked per field in dirty_ and memoPending_
 * and counted in puts_. buf_ is edited while disk_ keeps the record as read or written. In
 * invariant-checking builds, check ties all of these to state_.
 */
#include "currentrecord.h"

#include "platform/xbase/dbffile.h"

namespace platform::xbase {

bool CurrentRecord::anyMemoPending() const
{
    return hasMemoFields_ && std::any_of(memoPending_.begin(), memoPending_.end(), [](char p) { return p != 0; });
}

// Starts from fresh and copies over it the flag if it was put, then each put field's bytes at its
// offset (offset 10, length 8 covers bytes 10 to 17). Put memo fields are skipped, so they keep
// fresh's bytes.
void CurrentRecord::mergeInto(const std::vector<char> &fresh, std::vector<char> &merged) const
{
    copyRecord(merged, fresh);
    if (flagPut_)
        merged[0] = buf_[0];
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!dirty_[i] || memoPending_[i])
            continue;
        const FieldLayout &f = fields_[i];
        std::memcpy(merged.data() + f.offset, buf_.data() + f.offset, size_t(f.def.length));
    }
}

// Both buffers start as spaces of the record's length, and the per-field vectors are sized to the
// fields with everything cleared.
void CurrentRecord::open(size_t length, bool memoFields)
{
    close();
    buf_.assign(length, ' ');
    disk_.assign(length, ' ');
    dirty_.assign(fields_.size(), 0);
    memoCache_.assign(fields_.size(), std::nullopt);
    memoPending_.assign(fields_.size(), 0);
    hasMemoFields_ = memoFields;
}

void CurrentRecord::close()
{
    buf_.clear();
    disk_.clear();
    givesBack_.clear();
    recNo_ = 0;
    puts_ = 0;
    state_ = State::AtEnd;
    flagPut_ = false;
    held_ = false;
    keyKnown_ = false;
}

// standOn leaves the record Read and unheld. It then becomes Appended and takes the file's current
// record locks as the ones its write gives back.
void CurrentRecord::standOnAppended(std::int64_t recNo, const std::vector<char> &record)
{
    standOn(recNo, record, false);
    state_ = State::Appended;
    file_->lockedRecordsInto(givesBack_);
    check(true);
}

// The state stays NotRead; both buffers are blank, so the record looks empty until it is read.
void CurrentRecord::readFailed()
{
    std::fill(disk_.begin(), disk_.end(), ' ');
    copyRecord(buf_, disk_);
    check(false);
}

void CurrentRecord::putMemo(size_t i, const QByteArray &bytes)
{
    memoCache_[i] = bytes;
    markPut(i, true);
}

CurrentRecord::FlagBefore CurrentRecord::putFlag(char flag)
{
    const FlagBefore before{buf_[0], flagPut_};
    buf_[0] = flag;
    flagPut_ = true;
    if (state_ != State::Appended)
        state_ = State::Changed;
    return before;
}

void CurrentRecord::takeBackFlag(FlagBefore before)
{
    buf_[0] = before.flag;
    flagPut_ = before.put;
    // The record returns to Read only when no field is put and no flag was put before, since then
    // nothing of the change remains. In that case buf_ is reset from disk_ and cached memos are
    // dropped.
    if (state_ == State::Changed && puts_ == 0 && !before.put) {
        copyRecord(buf_, disk_);
        forgetMemos();
        state_ = State::Read;
    }
    check(true);
}

void CurrentRecord::blankFields()
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldLayout &f = fields_[i];
        std::memset(buf_.data() + f.offset, ' ', size_t(f.def.length));
        // A memo field gets empty cached contents and is marked pending, so the emptying is
        // written with the record.
        const bool memo = f.def.type == 'M';
        if (memo)
            memoCache_[i] = QByteArray();
        markPut(i, memo);
    }
}

void CurrentRecord::writeTakenBack(const std::vector<char> *readAgain)
{
    if (readAgain)
        copyRecord(disk_, *readAgain);
    keyLost();
}

void CurrentRecord::dropChanges()
{
    // An append that was not made leaves the record at end of file, numbered one past the file's
    // count.
    if (state_ == State::Appended) {
        toEof(file_->count() + 1);
        return;
    }
    copyRecord(buf_, disk_);
    forgetPuts();
    forgetMemos();
    if (state_ == State::Changed)
        state_ = State::Read;
    check(true);
}

bool CurrentRecord::readUnderLock(const std::vector<char> &fresh, std::vector<char> &merged, bool held)
{
    mergeInto(fresh, merged);
    // Compared before buf_ is replaced. disk_ then takes fresh, so a Read record without puts
    // keeps buf_ equal to disk_.
    const bool differs = merged != buf_;
    copyRecord(disk_, fresh);
    copyRecord(buf_, merged);
    forgetMemosNotPut();
    held_ = held;
    keyKnown_ = false;
    check(true);
    return differs;
}

void CurrentRecord::forgetMemosNotPut()
{
    if (hasMemoFields_)
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].def.type == 'M' && !memoPending_[i])
                memoCache_[i].reset();  // another process may have replaced it
}

#ifdef VANDREL_CHECK_INVARIANTS
// full: made where puts are dropped, taken back or laid over a record read
// under a lock; moves and writes check the rest. Puts are not checked one by
// one: a check at each of them would cost appends a tenth of their time.
void CurrentRecord::check(bool full) const
{
    const auto broken = [&](const char *what) {
        qFatal("Table %s, record %lld, state %d: %s", qPrintable(file_ ? file_->path() : QString()),
               static_cast<long long>(recNo_), int(state_), what);
    };
    const bool put = puts_ > 0 || flagPut_;
    if (put && state_ != State::Changed && state_ != State::Appended)
        broken("fields put outside Changed and Appended");
    if (state_ == State::Changed && !put)
        broken("Changed without a put");
    if (held_ && ((state_ != State::Read && state_ != State::Changed) || !file_->isLocked(recNo_)))
        broken("held without the record read under its lock");
    if (keyKnown_ && (state_ == State::AtEnd || order_ == 0))
        broken("a key without a record in an order");
    if (state_ != State::AtEnd && recNo_ < 1)
        broken("on a record without number");
    if (!givesBack_.empty() && state_ != State::Appended)
        broken("locks to give back without a pending append");
    if (!full)
        return;
    int marked = 0;
    for (size_t i = 0; i < dirty_.size(); ++i) {
        marked += dirty_[i] != 0;
        if (memoPending_[i] && !dirty_[i])
            broken("a memo pending that was not put");
    }
    if (marked != puts_)
        broken("puts miscounted");
    if (state_ == State::Read && buf_ != disk_)
        broken("Read with a buffer that differs from the record read");
    if (state_ == State::AtEnd && std::any_of(buf_.begin(), buf_.end(), [](char c) { return c != ' '; }))
        broken("AtEnd with a buffer that is not blank");
}
#endif

}  // namespace platform::xbase
