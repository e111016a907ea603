#pragma once
// The stand-in CAD host's registration: the real host does not run on Linux,
// so a program of ours takes its place. It serves the host's automation class
// under the ProgIDs "AutoCAD.Application", "AutoCAD.Application.14" and
// "AutoCAD.Application.15", and a control class through which tests and
// scripts read its journal, set its state and inject failures.

#include "vandrel/cadlink/hostids.h"

#include <QString>

namespace cadhost {

inline constexpr char kStandInControlProgId[] = "Vandrel.CadHostControl";

// The class ids the stand-in serves (the control class's id is the one the
// program looks for).
platform::bus::ClassId standInHostClassId();
using vandrel::standInControlClassId;

// Registers the stand-in program in HKEY_CLASSES_ROOT of the registry store:
// the host's ProgIDs (unversioned with CurVer of the release, and both
// versioned ones) and the control ProgID, each with its class id and the
// server command "<program> --release <release> /Automation". release is "14"
// or "15". False when a registry write failed.
bool registerStandInHost(const QString &program, const QString &release = QStringLiteral("15"));
// Removes what registerStandInHost wrote.
bool unregisterStandInHost();

}  // namespace cadhost
