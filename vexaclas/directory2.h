#pragma once
// Directory listing in the layout of the run time's own: one entry
// {name, size, date, time "hh:mm:ss", attribute letters} per file or folder
// matching a mask. On Linux there are no 8.3 names (the long name is always
// given), no drive letters (a leading "X:" is dropped) and no volume labels
// (the volume entry has an empty label). Attribute letters where Linux has
// the attribute: R no write permission, H a name starting with ".", D folder,
// C compressed by the file system, A every file; S, T, V and O never occur.

#include "platform/core/value.h"

#include <QString>

#include <cstdint>

namespace vexaclas {

enum : std::uint32_t {
    FA_READONLY = 0x0001,
    FA_HIDDEN = 0x0002,
    FA_SYSTEM = 0x0004,
    FA_VOLUME = 0x0008,
    FA_DIRECTORY = 0x0010,
    FA_ARCHIVE = 0x0020,
    FA_TEMPORARY = 0x0100,
    FA_COMPRESSED = 0x0800,
    FA_OFFLINE = 0x1000,
};

// mask: folder and file mask ("" or a folder ending in "/" lists "*.*").
// attributes: a number of FA_ bits or a string of letters (R H S V D A, and
// T and O); hidden entries need H, folders D; V gives the volume entry only.
// The result lists "." and ".." with the folders, in name order.
platform::Value Directory2(const QString &mask, const platform::Value &attributes = {}, bool shortNames = false,
                           bool networkCreationTime = false);

// The steps of Directory2, for the tests.
namespace directory2 {
QString _GETFMASK(const QString &mask);
std::uint32_t _GETFATTR(const platform::Value &attributes);
std::uint32_t _ATTRIBUTE2DWORD(const QString &letters);
QString _ATTRIBUTE2STRING(std::uint32_t bits);
platform::Value _GETVOLUMEINFORMATION(const QString &root);
}  // namespace directory2

}  // namespace vexaclas
