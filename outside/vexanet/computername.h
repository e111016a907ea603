#pragma once

#include <QString>

namespace outside::vexanet {

// The workstation's network name as Windows gives it: the host name without
// its domain, at most 15 characters, in capitals ("PC17"). The program log is
// named after it and projects remember it as their creator, so it must not
// change with the domain a laptop is in.
QString ComputerName();
// The same rule applied to a given host name (empty gives "LOCALHOST").
QString ComputerNameOf(const QString &hostName);

}  // namespace outside::vexanet
