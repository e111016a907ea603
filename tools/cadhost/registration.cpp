/*
 * Writes and removes the classes-root registry entries that make this program the server for the
 * host's ProgIDs and for the control ProgID. For each ProgID, registerClass writes the ProgID's
 * default value, its CLSID subkey, an optional CurVer, and, under the class id, the ProgID and the
 * LocalServer32 command. The unversioned host ProgID gets a CurVer naming ".14" or ".15",
 * depending on the release. All three host ProgIDs share one class id. Removal deletes subkeys
 * before their parent keys, keeps going after a failed delete, and reports false if any delete
 * failed.
 */
#include "registration.h"

#include "platform/bus/classes.h"

#include <QStringList>
#include <optional>

namespace cadhost {

namespace bus = platform::bus;

bus::ClassId standInHostClassId()
{
    return bus::ClassId::fromString(QStringLiteral("{5C1A7E20-3B4D-4F6A-9E81-2D7C0B9A4E15}"));
}

namespace {

QString clsidKey(const bus::ClassId &clsid)
{
    return QStringLiteral("CLSID\\") + clsid.toString();
}

QStringList hostProgIds()
{
    const QString base = QString::fromLatin1(vandrel::kHostProgId);
    return {base + QStringLiteral(".14"), base + QStringLiteral(".15")};
}

bool registerClass(const QString &progId, const bus::ClassId &clsid, const QString &command,
                   const std::optional<QString> &curVer = std::nullopt)
{
    // The && chain stops at the first failed write, so the keys for one class are written in order
    // up to that failure.
    bool ok = bus::setClassesRootDefault(progId, progId) &&
              bus::setClassesRootDefault(progId + QStringLiteral("\\CLSID"), clsid.toString());
    if (curVer)
        ok = ok && bus::setClassesRootDefault(progId + QStringLiteral("\\CurVer"), *curVer);
    // The host class is registered three times, so the default value of its CLSID key ends up as
    // the ProgID written last, which is the last entry of hostProgIds.
    return ok && bus::setClassesRootDefault(clsidKey(clsid), progId) &&
           bus::setClassesRootDefault(clsidKey(clsid) + QStringLiteral("\\LocalServer32"), command);
}

}  // namespace

bool registerStandInHost(const QString &program, const QString &release)
{
    // Any release other than "14" is treated as "15", so the CurVer and the server command only
    // ever name one of those two releases.
    const QString rel = release == QLatin1String("14") ? QStringLiteral("14") : QStringLiteral("15");
    // The quotes keep a program path that contains spaces as one word of the server command.
    const QString quoted = QLatin1Char('"') + program + QLatin1Char('"');
    const QString hostCommand = quoted + QStringLiteral(" --release ") + rel + QStringLiteral(" /Automation");
    bool ok = registerClass(QString::fromLatin1(vandrel::kHostProgId), standInHostClassId(), hostCommand,
                            QString::fromLatin1(vandrel::kHostProgId) + QLatin1Char('.') + rel);
    for (const QString &progId : hostProgIds())
        ok = registerClass(progId, standInHostClassId(), hostCommand) && ok;
    return registerClass(QString::fromLatin1(kStandInControlProgId), standInControlClassId(),
                         quoted + QStringLiteral(" --release ") + rel + QStringLiteral(" /Automation")) &&
           ok;
}

bool unregisterStandInHost()
{
    bool ok = true;
    // Each key is deleted with "&& ok" last, so every delete is attempted even after one fails.
    // Subkeys are removed before the ProgID key itself.
    const auto removeProgId = [&ok](const QString &progId, bool curVer) {
        ok = bus::deleteClassesRootKey(progId + QStringLiteral("\\CLSID")) && ok;
        if (curVer)
            ok = bus::deleteClassesRootKey(progId + QStringLiteral("\\CurVer")) && ok;
        ok = bus::deleteClassesRootKey(progId) && ok;
    };
    removeProgId(QString::fromLatin1(vandrel::kHostProgId), true);
    for (const QString &progId : hostProgIds())
        removeProgId(progId, false);
    removeProgId(QString::fromLatin1(kStandInControlProgId), false);
    // For each class, LocalServer32 is deleted before the CLSID key that contains it.
    for (const bus::ClassId &clsid : {standInHostClassId(), standInControlClassId()}) {
        ok = bus::deleteClassesRootKey(clsidKey(clsid) + QStringLiteral("\\LocalServer32")) && ok;
        ok = bus::deleteClassesRootKey(clsidKey(clsid)) && ok;
    }
    return ok;
}

}  // namespace cadhost
