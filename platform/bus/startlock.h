#pragma once
// The lock under which one client at a time starts the server of a class
// (automationclient.cpp), and its passing on to the server started.
//
// A client that took the lock and started the server may end before the
// server owns the class's bus name (killed, or its own time ran out); a
// client that came next would then find the name unowned and the lock free,
// and start a second server. So the started server inherits the lock: the
// same open file, whose flock() holds while either of them keeps it open,
// named to the server in its environment (kStartLockVariable). The server
// takes it over when this library is loaded, before it can start children
// of its own that would inherit it too, and lets go of it once it has tried
// to own the class's bus name (releaseStartLock); a server that knows
// nothing of it keeps it until it ends, which waiting clients look past as
// soon as the class is served.

#include "classid.h"

#include <QString>

namespace platform::bus {

inline constexpr char kStartLockVariable[] = "VANDREL_START_LOCK";

// The lock file of a class, beside the class registrations.
QString startLockPath(const ClassId &clsid);

// The value of kStartLockVariable for a server that inherits fd, the
// client's descriptor of the class's lock file (without FD_CLOEXEC); empty
// when fd cannot be told.
QString startLockHandOver(int fd, const ClassId &clsid);

// A server lets go of the start lock it inherited for clsid, if any: it
// owns the class's bus name now, or could not have it. Nothing for other
// classes.
void releaseStartLock(const ClassId &clsid);

}  // namespace platform::bus
