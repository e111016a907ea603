#include "heldtable.h"

#include "platform/core/clock.h"
#include "platform/core/fileclaims.h"
#include "platform/xbase/tablefiles.h"

#include <QSet>

#include <algorithm>

namespace tolvadb {

namespace {
HeldTableWaitFactory &waitFactory()
{
    static HeldTableWaitFactory factory;
    return factory;
}

// The tables given up on in this run.
QSet<QString> &givenUp()
{
    static QSet<QString> tables;
    return tables;
}

int &noWaitDepth()
{
    static int depth = 0;
    return depth;
}
}  // namespace

HeldTableNoWait::HeldTableNoWait()
{
    ++noWaitDepth();
}

HeldTableNoWait::~HeldTableNoWait()
{
    --noWaitDepth();
}

void setHeldTableWait(HeldTableWaitFactory factory)
{
    waitFactory() = std::move(factory);
}

bool heldElsewhere(const QString &table)
{
    const QStringList files = platform::xbase::TableFiles(table).files();
    return std::any_of(files.begin(), files.end(), [](const QString &f) { return platform::heldExclusivelyElsewhere(f); });
}

bool openWaitingWhileHeld(const QString &table, const std::function<bool()> &open)
{
    if (noWaitDepth() > 0)
        return open();
    std::unique_ptr<HeldTableWait> shown;
    bool began = false;
    const platform::Stopwatch waited;
    // A hold that ends between a refused open and the look at it (the claim
    // gives its files back one by one) gets one more try.
    bool triedOnceMore = false;
    while (!open()) {
        if (!heldElsewhere(table)) {
            if (triedOnceMore)
                return false;
            triedOnceMore = true;
            continue;
        }
        if (givenUp().contains(table))
            return false;
        if (waited.elapsed() >= kHeldTableWaitLimit) {
            givenUp().insert(table);
            return false;
        }
        if (!began && waitFactory())
            shown = waitFactory()(table);
        began = true;
        if (shown)
            shown->serve();
        platform::appClock().sleepFor(std::chrono::milliseconds(100));
    }
    givenUp().remove(table);
    return true;
}

}  // namespace tolvadb
