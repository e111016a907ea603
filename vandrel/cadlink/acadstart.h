#pragma once
// Starting or attaching the CAD host and setting it up: the program's CAD
// profile, its folders on the host's support path, the add-on loaded.

#include "acadhost.h"

namespace outside::vexastd {
class IniFileSpec;
}

namespace vandrel {

// Bounds of the start's loops: reads of the host's version that give no text,
// and restarts of a release-14 host whose support path stays incomplete.
inline constexpr int kMaxVersionReads = 5;
inline constexpr int kMaxHostRestarts = 2;

// The profile name used when neither the registry nor the INI file names one.
inline constexpr char kDefaultProfile[] = "Plandora Vandrel";

// Attaches to or starts the host and sets it up. Reads the INI object given,
// else the named global OINI, and the program directory from the named global
// CDBKPATH; stores the host object as OACAD at the end.
void ACADSTART(const outside::vexastd::IniFileSpec *ini = nullptr);

bool CHKACADPROFILE(const QString &profile);
// sysFolder ends with "/SYS/"; true when nothing had to be added.
bool CHKACADSUPPORTPATH(const QString &sysFolder, const QString &product);

// Whether an entry of list begins with name (case counts).
bool profileListed(const QStringList &list, const QString &name);

}  // namespace vandrel
