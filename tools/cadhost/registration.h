#pragma once
// The stand-in CAD host (tools/cadhost): the real host does not run on Linux,
// so a program of ours takes its place. It serves the host's automation class
// under the ProgIDs "AutoCAD.Application", "AutoCAD.Application.14" and
// "AutoCAD.Application.15", and a control class through which tests and
// scripts read its journal, set its state and inject failures.

#include "platform/bus/classid.h"

#include <QString>

namespace vandrel {

inline constexpr char kHostProgId[] = "AutoCAD.Application";
inline constexpr char kHostR14Service[] = "autocad.r14.dde";
inline constexpr char kStandInControlProgId[] = "Vandrel.CadHostControl";

// The class ids the stand-in serves.
platform::bus::ClassId standInHostClassId();
platform::bus::ClassId standInControlClassId();

// Registers the stand-in program in HKEY_CLASSES_ROOT of the registry store:
// the host's ProgIDs (unversioned with CurVer of the release, and both
// versioned ones) and the control ProgID, each with its class id and the
// server command "<program> --release <release> /Automation". release is "14"
// or "15". False when a registry write failed.
bool registerStandInHost(const QString &program, const QString &release = QStringLiteral("15"));
// Removes what registerStandInHost wrote.
bool unregisterStandInHost();

}  // namespace vandrel
