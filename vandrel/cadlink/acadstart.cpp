/*
 * Starts or attaches to the CAD host and sets it up. ACADSTART takes the profile name from the
 * registry, then the INI file, then kDefaultProfile, and makes it the release-2000 default profile
 * when that installation lists it. Unless LoadMap starts with '0', it attaches to a running host
 * by ProgID or starts one, then runs setUpHost, which reads ACADVER, sets the profile through
 * CHKACADPROFILE and extends the support path through CHKACADSUPPORTPATH. A release-14 or 13 host
 * whose path had to be extended is quit and attached to again. The host and version live in
 * acadState(), which the host functions read.
 */
#include "acadstart.h"

#include "addoncommands.h"
#include "hostids.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/clock.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"
#include "vandrel/base/programfolders.h"

#include <QDir>

namespace vandrel {

namespace {

const QString kR15Key = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");

// The log service may be empty; then nothing is written.
void log(const QString &line)
{
    if (acadServices().log)
        acadServices().log(line);
}

// The program directory is the named global CDBKPATH, read on each call.
QString programDirectory() { return vexaclas::GetGlobal(Symbol("CDBKPATH")).toString(); }

QString locationText()
{
    return programDirectory() + QStringLiteral(" Aktuelles Verzeichnis: ") + QDir::currentPath();
}

// The host's profiles as the release-2000 installation lists them, and the key.
QStringList installedProfiles(QString *profilesKey)
{
    // profilesKey is filled in before CurVer is checked, so the caller always gets a key.
    // ACADSTART writes to that key only when the returned list matched, so an empty CurVer never
    // leads to a write.
    const QString curVer = vexaclas::Class_HKLM().GetString(kR15Key, QStringLiteral("CurVer"));
    *profilesKey = kR15Key + QLatin1Char('\\') + curVer + QStringLiteral("\\Profiles");
    if (curVer.isEmpty())
        return {};
    return vexaclas::Class_HKCU().Get_SubKey_ValueNames(*profilesKey);
}

QString profileName(const outside::vexastd::IniFileSpec *ini)
{
    // Precedence: the HKCU Extras value, then [ACAD] Profil of the INI file when there is one,
    // then kDefaultProfile.
    QString name = vexaclas::RegistryReadString(Value(Symbol("CU")), QStringLiteral("SOFTWARE\\Norvane\\Vandrel2000\\Extras"),
                                                QStringLiteral("ACAD-Profil"));
    if (name.isEmpty() && ini)
        name = ini->GetString(QStringLiteral("ACAD"), QStringLiteral("Profil"));
    if (name.isEmpty())
        name = QString::fromLatin1(kDefaultProfile);
    return name;
}

// Done ends the start loop in ACADSTART. Restart asks it to quit the host and attach again.
enum class PassEnd { Done, Restart };

// Version read, profile and support path on an attached host.
PassEnd setUpHost(const QString &profile, const QString &sysFolder)
{
    bool haveVersion = false;
    // A read that gives no string (ACADVAR gives FALSE when its call gave up) and a blank string
    // both count as failed reads. With kMaxVersionReads 5, five such reads end the pass.
    for (int read = 0; read < kMaxVersionReads && !haveVersion; ++read) {
        log(QStringLiteral("Lese AutoCAD-Version..."));
        const Value version = ACADVAR(Symbol("ACADVER"));
        if (!version.isString()) {
            log(QStringLiteral("Lese AutoCAD-Version - Recovering"));
            continue;
        }
        // The version is stored even when blank, so CACADVERSION then matches neither "14" nor
        // "15".
        acadState().version = version.toString();
        log(QStringLiteral("AutoCAD-Version: ") + acadState().version);
        haveVersion = !acadState().version.trimmed().isEmpty();
    }
    if (!haveVersion) {
        log(QStringLiteral("Lese AutoCAD-Version - keine Antwort nach %1 Versuchen").arg(kMaxVersionReads));
        // The host stays attached without profile or path setup. ACADSTART still loads the add-on.
        return PassEnd::Done;
    }
    // The host functions used below throw (hostGet, hostPut, hostCall are not guarded). Any
    // failure is logged and ends the pass as Done, so the start goes on.
    try {
        if (!CHKACADPROFILE(profile)) {
            log(QStringLiteral("ChkAcadProfile(") + profile + QStringLiteral(") fehlgeschlage "));
            return PassEnd::Done;
        }
        log(QStringLiteral("ChkAcadProfile(") + profile + QStringLiteral(") Ok "));
        ACADSETPROPERTY(Symbol("VISIBLE"), false);
        // kDefaultProfile upper-cased contains "VANDREL", so the terrain folder is always checked
        // here. A complete path ends the pass; otherwise the entries have just been written.
        if (CHKACADSUPPORTPATH(sysFolder, QString::fromLatin1(kDefaultProfile)))
            return PassEnd::Done;
        const QString version = CACADVERSION();
        if (version.contains(QLatin1String("15")))
            return PassEnd::Done;
        // Only a release-14 or 13 host is restarted, so that the new path takes effect. Any other
        // release ends here.
        if (version.contains(QLatin1String("14")) || version.contains(QLatin1String("13")))
            return PassEnd::Restart;
        return PassEnd::Done;
    } catch (...) {
        log(QStringLiteral("ChkAcadProfile - Recovering..."));
        return PassEnd::Done;
    }
}

void restartHost()
{
    ACADMETHOD(Symbol("QUIT"), Value::array());
    platform::infoBox(QStringLiteral("AutoCAD Supportpfad"),
                      QStringLiteral("Die Änderungen im Supportpfad werden erst nach einem Neustart von AutoCAD Map "
                                     "wirksam.\r\nIch entferne jetzt AutoCAD Map aus dem Speicher und lade es dann "
                                     "neu."));
    const platform::Stopwatch wait;
    // The loop sleeps for the remainder, so an early wake-up still waits the full 5 seconds before
    // the next attach. That attach may find no running host and start a new one.
    while (wait.elapsed() < std::chrono::seconds(5))
        platform::appClock().sleepFor(std::chrono::seconds(5) - wait.elapsed());
}

}  // namespace

// Prefix match: "Plandora" is found in a list holding "Plandora Vandrel". An empty name matches
// any non-empty list.
bool profileListed(const QStringList &list, const QString &name)
{
    for (const QString &entry : list) {
        if (entry.startsWith(name, Qt::CaseSensitive))
            return true;
    }
    return false;
}

void ACADSTART(const outside::vexastd::IniFileSpec *ini)
{
    // global keeps the INI object of OINI alive while ini points into it.
    std::shared_ptr<outside::vexastd::IniFileSpec> global;
    if (!ini) {
        global = vexaclas::GetGlobal(Symbol("OINI")).objectAs<outside::vexastd::IniFileSpec>();
        ini = global.get();
    }
    const auto iniString = [ini](const QString &section, const QString &key) {
        return ini ? ini->GetString(section, key) : QString();
    };
    log(QStringLiteral("Starte AutoCAD... -Arbeitsverzeichnis: ") + locationText());

    const QString profile = profileName(ini);
    QString profilesKey;
    if (profileListed(installedProfiles(&profilesKey), profile))
        vexaclas::Class_HKCU().WriteString(profilesKey, QStringLiteral("(Standard)"), profile);
    log(QStringLiteral("Aktuelles AutoCAD-Profil (vor AutoCAD-Start): ") + profile);

    // A missing INI object or LoadMap key gives an empty text, which does not start with '0', so
    // the host is started.
    if (!iniString(QStringLiteral("System"), QStringLiteral("LoadMap")).startsWith(QLatin1Char('0'))) {
        const QString suffix = iniString(QStringLiteral("System"), QStringLiteral("ACADVERSION"));
        QString progId = QString::fromLatin1(kHostProgId);
        if (suffix.isEmpty()) {
            log(QStringLiteral("Starte AutoCAD.Application (ohne Versionsinfo)"));
        } else {
            // e.g. the suffix "15" gives kHostProgId + ".15".
            progId += QLatin1Char('.') + suffix;
            log(QStringLiteral("Starte ") + progId);
        }
        const QString sysFolder = derivedFolder(programDirectory(), QStringLiteral("SYS"));

        // With kMaxHostRestarts 2 there are at most three passes. The passes with restarts 0 and 1
        // restart the host, and the pass with restarts 2 logs and stops.
        for (int restarts = 0;; ++restarts) {
            // Cleared first, so that a failed attach leaves nil and not the host just quit.
            acadState().host = Value();
            try {
                acadState().host = acadServices().getActiveObject(progId);
            } catch (...) {
                try {
                    acadState().host = acadServices().createObject(progId);
                } catch (...) {
                    acadState().host = Value();
                }
            }
            if (acadState().host.isNil()) {
                platform::warningBox(QStringLiteral("Start von AutoCAD"),
                                     QStringLiteral("Ich konnte AutoCAD Map nicht starten\r\nBitte überprüfen Sie, ob "
                                                    "AutoCAD Map korrekt installiert ist und ohne Fehlermeldungen "
                                                    "startet"));
                // The steps after the loop still run. With no host object their guarded calls give
                // up at their first failure.
                break;
            }
            log(QStringLiteral("AutoCAD-Automationsobjekt erhalten: ") + progId);
            if (setUpHost(profile, sysFolder) == PassEnd::Done)
                break;
            if (restarts >= kMaxHostRestarts) {
                log(QStringLiteral("AutoCAD-Supportpfad nach %1 Neustarts unvollständig").arg(kMaxHostRestarts));
                break;
            }
            restartHost();
        }
    }

    ACADSETPROPERTY(Symbol("VISIBLE"), false);
    ACADCMD(addon::kLoadAddOn);
    ACADCMD(addon::kMenuInit);
    // OACAD is nil when no host could be attached.
    vexaclas::SetGlobal(Symbol("OACAD"), acadState().host);
}

bool CHKACADPROFILE(const QString &profile)
{
    log(QStringLiteral("Prüfe AutoCAD-Profil, Arbeitsverzeichnis: ") + locationText());
    const QString version = CACADVERSION();
    // "15" is tested first. Release 15 uses the Preferences.Profiles object: an unlisted profile
    // is created as a copy of the active one, then made active.
    if (version.contains(QLatin1String("15"))) {
        QString profilesKey;
        const QStringList list = installedProfiles(&profilesKey);
        const Value profiles =
            hostGet(hostGet(acadState().host, QStringLiteral("Preferences")), QStringLiteral("Profiles"));
        if (!profileListed(list, profile))
            hostCall(profiles, QStringLiteral("CopyProfile"),
                     {hostGet(profiles, QStringLiteral("ActiveProfile")), profile});
        hostPut(profiles, QStringLiteral("ActiveProfile"), profile);
        // Read back through a guarded call, whose give-up value false is not a string, so the
        // check fails.
        const Value active = guardedCall(
            [&]() -> Value { return hostGet(profiles, QStringLiteral("ActiveProfile")); }, false);
        return active.isString() && active.toString() == profile;
    }
    if (version.contains(QLatin1String("14"))) {
        ACADSETPROPERTY(Symbol("ACTIVEPROFILE"), profile);
        const Value active = ACADGETPROPERTY(Symbol("ACTIVEPROFILE"));
        return active.isString() && active.toString() == profile;
    }
    // Any other release fails the profile check, and setUpHost then ends its pass.
    return false;
}

bool CHKACADSUPPORTPATH(const QString &sysFolder, const QString &product)
{
    // Folder names keep their case (file names are case-sensitive here); the
    // host's path is searched without regard to case. The entries are the
    // SYS folder's siblings, without the final "/".
    const auto entry = [&sysFolder](const char *name) { return siblingFolder(sysFolder, QLatin1String(name)).chopped(1); };
    const bool withTerrain = platform::upperCp1252(product).contains(QLatin1String("VANDREL"));
    const QString usr = entry("USR");

    // Each missing entry is prepended. E.g. missing PRG and GFK folders give "<PRG>;<GFK>;"
    // followed by the old path. The test is a substring match, so an entry inside a longer folder
    // name counts as present.
    const QString path = ACADGETPROPERTY(Symbol("SUPPORTPATH")).toString();
    QString missing;
    const auto addMissing = [&](const QString &e) {
        if (!missing.isEmpty())
            missing += QLatin1Char(';');
        missing += e;
    };
    for (const QString &e : {entry("SYS"), entry("PRG"), entry("GFK"), usr, entry("MNU")}) {
        if (!path.contains(e, Qt::CaseInsensitive))
            addMissing(e);
    }
    if (withTerrain) {
        const QString dgm = entry("DGM");
        // The DGM folder is added only when it holds DUNMARK.ARX.
        if (!path.contains(dgm, Qt::CaseInsensitive) && platform::fileExists(dgm + QStringLiteral("/DUNMARK.ARX")))
            addMissing(dgm);
    }
    const bool complete = missing.isEmpty();
    if (!complete) {
        missing += QLatin1Char(';');
        platform::infoBox(QStringLiteral("AutoCAD Support-Pfad"),
                          QStringLiteral("Der eingestellte AutoCAD-Supportpfad muß um den Eintrag\r\n") +
                              QString(missing).replace(QLatin1String(";"), QLatin1String(";\r\n")) +
                              QStringLiteral("erweitert werden!\r\n\r\nIch nehme diese Änderung jetzt vor!"));
        ACADSETPROPERTY(Symbol("SUPPORTPATH"), missing + path);
    }
    // The printer style sheet path is replaced by the USR folder alone. This change does not
    // affect the returned value.
    if (!ACADGETPROPERTY(Symbol("PRINTERSTYLESHEETPATH")).toString().contains(usr, Qt::CaseInsensitive))
        ACADSETPROPERTY(Symbol("PRINTERSTYLESHEETPATH"), usr);
    return complete;
}

}  // namespace vandrel
