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
//
// Starts on one home (workstations sharing it) build one after another: the
// first that misses a file holds the install lock until it is done, and
// another start that misses one waits for it, at most kInstallWaitLimit.

#include "platform/xbase/field.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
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

// How long a start waits for another start that installs the same home
// before it gives up: that one may have stopped halfway.
inline constexpr std::chrono::minutes kInstallWaitLimit{5};

// Creates the missing parts of the home in programDirectory (created when
// missing). Answers false with a German reason on the first failure, and when
// it gave up waiting for another start's installation; what was created
// before stays. While it waits for another start, waiting is called on the
// calling thread, the first time when the wait begins and then a few times a
// second.
bool createDefaultHome(const QString &programDirectory, QString *error = nullptr,
                       const std::function<void()> &waiting = {});

// For tests of installations cut short: called with its path after each file
// of a table was moved into the home. nullptr: none.
using InstallHook = void (*)(const QString &installed);
void setInstallHook(InstallHook hook);

}  // namespace vandrel
