/*
 * Defers rebuild requests while any Hold exists and runs a single deferred rebuild when the
 * outermost Hold ends.
 */
#include "vandrel/base/rebuildgate.h"

namespace vandrel {

void RebuildGate::request()
{
    if (held()) {
        pending_ = true;
        return;
    }
    if (rebuild_)
        rebuild_();
}

RebuildGate::Hold::~Hold()
{
    if (--gate_.holds_ > 0 || !gate_.pending_)
        return;
    gate_.pending_ = false;
    if (gate_.rebuild_)
        gate_.rebuild_();
}

}  // namespace vandrel
