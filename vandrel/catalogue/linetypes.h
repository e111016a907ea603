#pragma once
// The two lists the catalogue window gathers once while it builds itself:
// the folders of the CAD host's support path and the names of the line types
// in the line-type files (*.LIN) of those folders.

#include <QStringList>

namespace vandrel {

// The host's support path split at every ";" (empty entries kept); one empty
// entry without a host or when the read gives up.
QStringList hostSupportPath();

// The host's MEASUREMENT (1 metric, 0 imperial). It is asked only when a host
// was reached; without one, or when the read gives up, metric.
int hostMeasurement();

// "continuous", then every line-type name of the *.LIN files in the folders,
// folder after folder (a folder listed twice is read twice), files in listing
// order, lines in file order. A name is what stands between a leading "*" and
// the first ","; files are read as cp1252, read-only. Metric reads
// ACADISO.LIN and skips ACAD.LIN, imperial the reverse (tested on the
// upper-cased name, so MYACAD.LIN follows ACAD.LIN's rule).
QStringList READLINETYPES(const QStringList &folders, int measurement);

}  // namespace vandrel
