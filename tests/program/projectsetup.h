#pragma once
// A project in the register before the program starts, and its window opened
// as a user opens it: from the project explorer.

#include "tests/program/programsession.h"

#include <QString>

namespace programtest {

// The register's folder fields of a project and the folder under the
// project's folder that the wizard proposes for each.
struct ProjectFolder {
    const char *field, *sub;
};
inline constexpr ProjectFolder kProjectFolders[] = {{"Z_PFAD", "CAD"},      {"R_PFAD", "CAD"},
                                                    {"S_PFAD", "SACHDAT"},  {"T_PFAD", "TEXTE"},
                                                    {"K_PFAD", "TABELLEN"}, {"M_PFAD", "MULTIMEDIA"}};

// Project name (number) in the register of the home, its folders under
// folder, and its drawing PLAN as the host saved it.
bool addProject(const QString &home, const QString &name, int number, const QString &folder);

// Datei > Projektexplorer, then a double click on the project in the
// explorer's list pane; the project's window, empty with a failure when it
// does not open.
Accessible openFromExplorer(ProgramSession &session, const QString &name);

}  // namespace programtest
