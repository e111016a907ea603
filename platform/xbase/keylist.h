#pragma once
// The entries an index is built from, in one flat buffer: the keys, all of
// the key width, back to back, and their record numbers beside them. A table
// of 100,000 records hands its keys over without an allocation per key.

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace platform::xbase {

class KeyList {
public:
    explicit KeyList(int keyWidth);
    int keyWidth() const { return width_; }
    qsizetype size() const { return qsizetype(recNos_.size()); }
    void reserve(qsizetype count);
    // A key padded with blanks (or cut) to the key width.
    void append(QByteArrayView key, std::uint32_t recNo);
    // Room for one more key (blank), to be written in place.
    char *appendBlank(std::uint32_t recNo);
    const char *keyData(qsizetype i) const { return keys_.data() + i * width_; }
    QByteArrayView key(qsizetype i) const { return QByteArrayView(keyData(i), width_); }
    std::uint32_t recNo(qsizetype i) const { return recNos_[size_t(i)]; }
    // Entry indexes in (key bytes, record number) order, without repeated
    // entries and, when unique, with the first record of each key only.
    std::vector<std::uint32_t> sortedOrder(bool unique = false) const;

private:
    int width_;
    std::vector<char> keys_;
    std::vector<std::uint32_t> recNos_;
};

}  // namespace platform::xbase
