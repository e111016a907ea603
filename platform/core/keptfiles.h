#pragma once
// The files this program erased or replaced, kept open with the exclusive
// marks they went under (fileclaims.h, eraseFile) for as long as another open
// file may still have them. Whether another has one open is told by a write
// lease, which the kernel grants only to the owner of a file: a file that
// cannot be told free is kept until many wait, the oldest going first, and
// its disk space is given back only then.

#include <functional>
#include <optional>

namespace platform {

// Keeps fd, the descriptor of a file that has just gone, holding its marks;
// closes it once nobody else can be inside an open of the file.
void keepGoneFile(int fd);

// Whether another open file has the file of fd open (in this process or
// another); nullopt when that cannot be told (a file system without leases,
// another user's file).
std::optional<bool> openElsewhere(int fd);

// For tests of a user who does not own the files: answers in place of the
// lease whether another open file has the file of fd open (nullopt: that
// cannot be told). nullptr: the lease is asked.
using OpenElsewhereSeam = std::function<std::optional<bool>(int fd)>;
void setOpenElsewhereSeam(OpenElsewhereSeam seam);

}  // namespace platform
