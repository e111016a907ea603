#pragma once
// The names under which the program finds the CAD host: the host's ProgID,
// the DDE service of release 14, and the class id of the stand-in host's
// control class (tools/cadhost), through which the program finds and raises
// the stand-in's window, since on Linux no program can raise another's.

#include "platform/bus/classid.h"

namespace vandrel {

inline constexpr char kHostProgId[] = "AutoCAD.Application";
inline constexpr char kHostR14Service[] = "autocad.r14.dde";

inline platform::bus::ClassId standInControlClassId()
{
    return platform::bus::ClassId::fromString(QStringLiteral("{5C1A7E21-3B4D-4F6A-9E81-2D7C0B9A4E15}"));
}

}  // namespace vandrel
