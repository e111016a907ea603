#include "platform/xbase/keylist.h"

#include <algorithm>
#include <cstring>

namespace platform::xbase {

KeyList::KeyList(int keyWidth) : width_(std::max(1, keyWidth)) {}

void KeyList::reserve(qsizetype count)
{
    keys_.reserve(size_t(count) * size_t(width_));
    recNos_.reserve(size_t(count));
}

char *KeyList::appendBlank(std::uint32_t recNo)
{
    const size_t at = keys_.size();
    keys_.resize(at + size_t(width_), ' ');
    recNos_.push_back(recNo);
    return keys_.data() + at;
}

void KeyList::append(QByteArrayView key, std::uint32_t recNo)
{
    char *slot = appendBlank(recNo);
    std::memcpy(slot, key.data(), size_t(std::min<qsizetype>(key.size(), width_)));
}

}  // namespace platform::xbase
