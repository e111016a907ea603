/*
 * Reads the CAD host's support path and measurement setting and gathers line-type names from the
 * *.LIN files of given folders. READLINETYPES lists each folder's files and filters them by name
 * against the measurement, then appendLineTypes adds the names found in each file's lines.
 */
#include "linetypes.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/projects/pathnames.h"
#include "vexaclas/strarr.h"

#include <QFile>

namespace vandrel {

QStringList hostSupportPath()
{
    const platform::Value path = ACADGETPROPERTY(platform::Symbol("SUPPORTPATH"));
    return vexaclas::StrArr(path.isString() ? path.toString() : QString(), QStringLiteral(";")).AStrings();
}

int hostMeasurement()
{
    if (CACADVERSION().isEmpty())
        return 1;
    const platform::Value measurement = ACADVAR(platform::Symbol("MEASUREMENT"));
    if (!measurement.isNumeric() && !measurement.isString())
        return 1;
    // A numeric or string reply is taken as a number and cut to an int.
    return int(measurement.toNumber());
}

namespace {

// The names of one file's definition lines; nothing when it cannot be read.
void appendLineTypes(const QString &file, QStringList &names)
{
    const QString existing = platform::findExisting(file);
    // The path findExisting returns is opened when there is one, else the name as given.
    QFile in(existing.isEmpty() ? file : existing);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QString text = platform::fromCp1252(in.readAll());
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Lines are split at LF only, so the CR of a CRLF file is dropped here.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.startsWith(u'*'))
            continue;
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            continue;
        // Example: "*DASHED,__ __" gives "DASHED"; a line "*," adds an empty name.
        names.append(line.mid(1, comma - 1).toString());
    }
}

}  // namespace

QStringList READLINETYPES(const QStringList &folders, int measurement)
{
    QStringList files;
    for (const QString &folder : folders) {
        const QString full = MAKEFULLPATHNAME(folder);
        for (const QString &name : platform::listFiles(full, QStringLiteral("*.LIN"))) {
            const QString upper = platform::upperCp1252(name);
            if (upper.contains(QLatin1String("ACADISO.LIN")) && measurement != 1)
                continue;
            if (upper.contains(QLatin1String("ACAD.LIN")) && measurement == 1)
                continue;
            files.append(full + name);
        }
    }
    // "continuous" comes first even when no file is found or read.
    QStringList names{QStringLiteral("continuous")};
    for (const QString &file : files)
        appendLineTypes(file, names);
    return names;
}

}  // namespace vandrel
