#pragma once
// The default installation: creates what is missing of a program home (the
// "ZOD" folder with its siblings, Plandora.INI, VERSION.DAT, LIZENZ.TXT, the
// data dictionary, the master catalogue ZEMT.DBF, the code map, the
// program-wide tables with their example rows and the balance report
// templates flbil.rpt, Linbil.rpt, Mengbil.rpt, FlBilSch.rpt) from the data compiled into
// the program. Existing files are never touched, so a second run changes
// nothing and a partly damaged home only gets its missing files back. Each
// file is built whole in a folder of its own inside the home ("~install-"
// and six letters) and moved into place when complete, a table with its
// memo and index files, the DBF last: a start cut short leaves a file either
// missing, and the next start installs it, or whole. Such folders left by a
// start cut short are removed. The dictionary's tables come with their bags.

#include "platform/xbase/field.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vandrel {

// One field of the dictionary entry "ZEMT" with its default text.
struct DictionaryField {
    platform::xbase::FieldDef def;
    QString defaultText;
};

// The dictionary entry "ZEMT" as shipped, in upper-cased name order.
const std::vector<DictionaryField> &shippedCatalogueEntry();

// Rows of a shipped CSV resource (":/default-home/<name>"): ";"-separated,
// double quotes around values that hold ";", "#" lines are comments; the
// first row is the header.
std::vector<QStringList> readShippedCsv(const QString &name);

// Creates the missing parts of the home in programDirectory (created when
// missing). Answers false with a German reason on the first failure; what was
// created before stays.
bool createDefaultHome(const QString &programDirectory, QString *error = nullptr);

// For tests of installations cut short: called with its path after each file
// of a table was moved into the home. nullptr: none.
using InstallHook = void (*)(const QString &installed);
void setInstallHook(InstallHook hook);

}  // namespace vandrel
