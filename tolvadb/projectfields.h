#pragma once
// The layout of the project register PROJEKTE.DBF of the program directory,
// which the default installation creates and the project windows open.

#include "platform/xbase/field.h"

// The register's fields in file order: X(name, type, length, caption).
#define VANDREL_PM_DB_FIELDS(X)                                                                                      \
    X(P_NR, 'N', 8, "P Nr")                                                                                          \
    X(NAME, 'C', 256, "Name")                                                                                        \
    X(INFO, 'M', 10, "Info")                                                                                         \
    X(VERZEICHN, 'C', 256, "Verzeichn")                                                                              \
    X(T_PFAD, 'C', 256, "T Pfad")                                                                                    \
    X(K_PFAD, 'C', 256, "K Pfad")                                                                                    \
    X(Z_PFAD, 'C', 256, "Z Pfad")                                                                                    \
    X(S_PFAD, 'C', 256, "S Pfad")                                                                                    \
    X(R_PFAD, 'C', 256, "R Pfad")                                                                                    \
    X(M_PFAD, 'C', 256, "M Pfad")                                                                                    \
    X(T_EXT, 'C', 3, "T Ext")                                                                                        \
    X(K_EXT, 'C', 3, "K Ext")                                                                                        \
    X(Z_EXT, 'C', 3, "Z Ext")                                                                                        \
    X(S_EXT, 'C', 3, "S Ext")                                                                                        \
    X(R_EXT, 'C', 3, "R Ext")                                                                                        \
    X(M_EXT, 'C', 3, "M Ext")                                                                                        \
    X(FIRSTTIME, 'C', 8, "Firsttime")                                                                                \
    X(FIRSTWRITE, 'D', 8, "Firstwrite")                                                                              \
    X(LASTTIME, 'C', 8, "Lasttime")                                                                                  \
    X(LASTWRITE, 'D', 8, "Lastwrite")                                                                                \
    X(ERZEUGER, 'C', 20, "Erzeuger")                                                                                 \
    X(BEARBEITER, 'C', 20, "Bearbeiter")                                                                             \
    X(INFO_1, 'C', 30, "Info 1")                                                                                     \
    X(INFO_2, 'C', 30, "Info 2")                                                                                     \
    X(INFO_3, 'C', 30, "Info 3")                                                                                     \
    X(USER, 'C', 20, "User")                                                                                         \
    X(AKT_ZEICH, 'C', 8, "Akt Zeich")                                                                                \
    X(LW, 'C', 2, "Lw")                                                                                              \
    X(ART, 'C', 10, "Art")

namespace tolvadb {

// The register's 29 fields in file order.
platform::xbase::FieldList projectFieldList();

}  // namespace tolvadb
