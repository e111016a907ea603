#pragma once
// A table that another workstation holds exclusively for a while: a
// structure upgrade, a profile rebuild or a replacement claims the table with
// its memo and index files until the new files are in place, which takes
// seconds for a large catalogue. A start that needs the table waits for it,
// as it waits for another start's installation of the home, and then opens
// what that workstation left. A hold cannot be told from a user's long
// exclusive use (both are the same marks, as an exclusive open takes them),
// so every exclusive hold of another program is waited for, at most
// kHeldTableWaitLimit; a hold of this program is not waited for.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace tolvadb {

// As long as a start waits for another start's installation.
inline constexpr std::chrono::minutes kHeldTableWaitLimit{5};

// How the wait is shown (the program's small waiting window): made with the
// table's path when the wait begins, served a few times a second, destroyed
// when it ends. Without a factory nothing is shown.
class HeldTableWait {
public:
    virtual ~HeldTableWait() = default;
    virtual void serve() = 0;
};
using HeldTableWaitFactory = std::function<std::unique_ptr<HeldTableWait>(const QString &table)>;
void setHeldTableWait(HeldTableWaitFactory factory);

// Whether another program holds a file of the table (its DBF path, with the
// memo and index files of its base name) exclusively now.
bool heldElsewhere(const QString &table);

// Calls open until it succeeds; while it fails and another program holds
// the table exclusively, waits for that and shows the wait. A table given up
// on after kHeldTableWaitLimit is not waited for again until it opened once.
// The last call's result.
bool openWaitingWhileHeld(const QString &table, const std::function<bool()> &open);

// A window the user opens is not a start: it says at once that its table is
// held, and the user opens it again when the other program is done. While
// one of these lives, openWaitingWhileHeld opens once and does not wait.
class HeldTableNoWait {
public:
    HeldTableNoWait();
    ~HeldTableNoWait();
    HeldTableNoWait(const HeldTableNoWait &) = delete;
    HeldTableNoWait &operator=(const HeldTableNoWait &) = delete;
};

}  // namespace tolvadb
