#pragma once
// The outside automation server "RURADuve.Application", which works on the
// same catalogues and is told when they change.

#include "platform/core/value.h"

#include <QString>
#include <vector>

namespace vandrel {

// Calls a member of the running "RURADuve.Application", else of one started
// from its registration. When it is not registered, cannot be started or the
// call fails, nothing is said.
void callRuraDuve(const QString &member, const std::vector<platform::Value> &args = {});

}  // namespace vandrel
