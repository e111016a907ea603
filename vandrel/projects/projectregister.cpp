/*
 * Keeps the project register table: it finds projects by name, opens and checks the register, and
 * adds new projects. addProject checks the name and makes the folders without a lock. It then
 * takes the table's file lock, and addLocked checks the name again. addLocked refuses a drawings
 * folder whose PROJEKT.INI names a registered project, draws a number, writes PROJEKT.INI and
 * appends the record. Name lookups go through findProjectRecord, which compares trimmed,
 * upper-cased names, tries the index first and then reads every record. Failures come back as
 * message text, and empty text means success.
 */
#include "projectregister.h"

#include "registercheck.h"

#include "outside/vexanet/computername.h"
#include "outside/vexastd/inifilespec.h"
#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "tolvadb/tolvadb.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>

namespace vandrel {

using outside::vexaserv::FieldDescRow;
using outside::vexaserv::IndexListRow;
using platform::data::HyperLabel;

namespace {
// The index keys, shared by INDEXLIST and CHKPROJEKTDB, so both use the same expressions.
const QString kNameKey = QStringLiteral("UPPER(NAME)");
const QString kNumberKey = QStringLiteral("STR(P_NR,8,0)");

QString reasonOf(int error)
{
    // Common mkdir errors get a short reason; any other error falls back to the system text.
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case EEXIST:
    case ENOTDIR:
        return QStringLiteral("eine Datei gleichen Namens ist im Weg");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOSPC:
        return QStringLiteral("der Datenträger ist voll");
    case ENAMETOOLONG:
        return QStringLiteral("der Name ist zu lang");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

const QString kNotAdded = QStringLiteral("Das Projekt wurde nicht angelegt.");

// A look at the register that could not be read: nothing is added.
QString unreadableRegister(const QString &why)
{
    return QStringLiteral("Das Projektverzeichnis PROJEKTE.DBF kann nicht gelesen werden; es kann kein neues "
                          "Projekt angelegt werden.\r\n") +
           why;
}

QString trimmedName(const outside::vexaserv::MyServer &projects)
{
    // Drops the trailing blanks of the stored name.
    return platform::RTrim(projects.FieldGet(Symbol(pmfield::NAME)).toString());
}

// The name of the registered project whose PROJEKT.INI lies in the drawings
// folder: a PROJEKT.INI that names a registered project is that project's.
// Empty when there is none, or when the register could not be read (then
// unreadable says why).
QString iniOwner(outside::vexaserv::MyServer &projects, const ProjectDraft &draft, QString *unreadable)
{
    const outside::vexastd::IniFileSpec ini(draft.drawings + QLatin1String("PROJEKT.INI"));
    if (!QFileInfo::exists(ini.FullPath()))
        return {};
    const int number = ini.GetInt(QStringLiteral("ALLGEMEIN"), QStringLiteral("Nummer"));
    const auto owner = [number](const platform::xbase::Table &t) {
        return t.FieldGet(QString::fromLatin1(pmfield::P_NR)).toInteger() == number;
    };
    // A number of zero or less names no project, so there is no owner.
    if (number <= 0)
        return {};
    const outside::vexaserv::CheckedLook look =
        outside::vexaserv::lookFor(projects, [&] { return projects.Locate(owner); });
    if (!look.unreadable.isEmpty()) {
        *unreadable = look.unreadable;
        return {};
    }
    return look.found ? trimmedName(projects) : QString();
}

// The steps of addProject under the register's lock.
AddedProject addLocked(PM_DB &projects, const ProjectDraft &draft)
{
    // Checked again under the lock, because the name may have been taken since addProject's first
    // look.
    if (const QString taken = projectNameTaken(projects, draft.name); !taken.isEmpty())
        return {0, taken};
    QString unreadable;
    const QString owner = iniOwner(projects, draft, &unreadable);
    if (!unreadable.isEmpty())
        return {0, unreadableRegister(unreadable)};
    if (!owner.isEmpty())
        return {0, QStringLiteral("Im Verzeichnis ") + draft.drawings +
                       QStringLiteral(" liegt die PROJEKT.INI des Projekts >") + owner +
                       QStringLiteral("<.\r\nBitte wählen Sie für die Zeichnungen ein anderes Verzeichnis!\r\n") +
                       kNotAdded};
    const long number = tolvadb::newCounterNumber(QString::fromLatin1(pmfield::P_NR));
    // Zero from the counter means that no number was handed out.
    if (number == 0)
        return {0, QStringLiteral("Es konnte keine Projektnummer vergeben werden!\r\n") + kNotAdded};
    // PROJEKT.INI is written before the register record is appended.
    if (QString failed = WRITEPROJEKTINI(draft, number); !failed.isEmpty())
        return {0, failed};
    const QString registerFull = QStringLiteral("Das Projektregister kann nicht erweitert werden!\r\n") + kNotAdded;
    // The record reaches the register whole, in one append with its fields:
    // an add cut short leaves no blank record.
    if (!projects.AppendDeferred())
        return {0, registerFull};
    // One time and one date fill both the first-write and last-write fields.
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    const QDate today = QDate::currentDate();
    const std::pair<const char *, Value> fields[] = {
        {pmfield::NAME, draft.name},
        {pmfield::P_NR, Value(qint64(number))},
        {pmfield::Z_PFAD, draft.drawings},
        {pmfield::T_PFAD, draft.texts},
        {pmfield::R_PFAD, draft.raster},
        {pmfield::S_PFAD, draft.attributes},
        {pmfield::K_PFAD, draft.tables},
        {pmfield::M_PFAD, draft.multimedia},
        {pmfield::ERZEUGER, outside::vexanet::ComputerName()},
        {pmfield::INFO, draft.description},
        {pmfield::FIRSTTIME, time},
        {pmfield::FIRSTWRITE, today},
        {pmfield::LASTTIME, time},
        {pmfield::LASTWRITE, today},
    };
    // The values go into the deferred record, which SaveRecord then writes.
    for (const auto &[field, value] : fields)
        projects.FieldPut(Symbol(field), value);
    if (!projects.SaveRecord()) {
        projects.Refresh();  // the record that could not be appended is dropped
        return {0, registerFull};
    }
    projects.Commit();
    // On success the result is the new record's number; 0 marks a failure.
    return {projects.RecNo(), {}};
}

}  // namespace

#define VANDREL_DEFINE_PM_DB_SPEC(field, type, length, caption)                                                      \
    PM_DB_VO_##field::PM_DB_VO_##field()                                                                             \
        : FIELDSPEC(HyperLabel{Symbol(#field), QStringLiteral(caption), {}, QStringLiteral("pm_db_VO_" #field)},     \
                    type, length, 0)                                                                                 \
    {                                                                                                                \
    }
// Expands to one constructor per field in VANDREL_PM_DB_FIELDS, each with the field's symbol,
// caption, type and length. For example, field NAME gets the label id pm_db_VO_NAME.
VANDREL_PM_DB_FIELDS(VANDREL_DEFINE_PM_DB_SPEC)
#undef VANDREL_DEFINE_PM_DB_SPEC

long findProjectRecord(outside::vexaserv::MyServer &server, const QString &upperName, long except)
{
    // An empty name never matches; 0 means "not found".
    if (upperName.isEmpty())
        return 0;
    // The seek matches the beginning of a key: walk the names that begin
    // with the wanted one until one is that name exactly. Without an order
    // the names are read.
    if (server.IndexOrd() > 0) {
        // For "NORD", the seek may land on "NORD" or on "NORDSTADT". The walk stops at the first
        // name that does not begin with "NORD" and passes over the except record.
        for (bool found = server.Seek(upperName); found && !server.EoF(); server.Skip(1)) {
            const QString name = platform::upperCp1252(platform::RTrim(server.FieldGet(Symbol("NAME")).toString()));
            if (!name.startsWith(upperName))
                break;
            if (name == upperName && server.RecNo() != except)
                return server.RecNo();
        }
    }
    // An index that another program left behind the names (a name changed
    // without it) misses the record: read the names themselves.
    const int order = server.IndexOrd();
    // Order 0 reads the records without an index; the previous order is restored afterwards,
    // whether or not a record matched.
    server.SetOrder(0);
    long record = 0;
    for (server.GoTop(); !server.EoF(); server.Skip(1)) {
        const QString name = platform::upperCp1252(platform::RTrim(server.FieldGet(Symbol("NAME")).toString()));
        if (name == upperName && server.RecNo() != except) {
            record = server.RecNo();
            break;
        }
    }
    server.SetOrder(order);
    return record;
}

std::shared_ptr<PM_DB> openProjectRegister(QString *fault)
{
    auto projects = std::make_shared<PM_DB>();
    const bool opened = projects->Init();
    QString why;
    // Fewer open orders than INDEXLIST entries also count as a failure to open.
    if (!opened || projects->OrderCount() < int(projects->INDEXLIST().size())) {
        why = projects->lastError();
        if (why.isEmpty())
            why = QStringLiteral("Die Datei PROJEKTE.DBF kann nicht geöffnet werden.");
    }
    if (!why.isEmpty()) {
        if (fault)
            *fault = why;
        return nullptr;
    }
    projects->SetDeleted(true);
    return projects;
}

void reportRegisterUnreadable(const QString &fault, QObject *owner)
{
    const QString path = platform::xbase::Table::resolveTableName(QStringLiteral("PROJEKTE"));
    platform::warningBox(QStringLiteral("SYSTEMFEHLER"), tolvadb::openFailureText(path, fault), owner);
}

std::shared_ptr<PM_DB> openProjectRecord(const QString &name, bool *found, QString *fault)
{
    std::shared_ptr<PM_DB> projects = openProjectRegister(fault);
    if (!projects)
        return nullptr;
    const long record = findProjectRecord(*projects, platform::upperCp1252(platform::RTrim(name)));
    // Without a match, the server is moved past the last record, so it stands on no project.
    const bool there = record && projects->GoTo(record);
    if (!there)
        projects->GoTo(projects->RecCount() + 1);
    if (found)
        *found = there;
    return projects;
}

NameLook lookUpProjectName(outside::vexaserv::MyServer &projects, const QString &name, long except)
{
    long record = 0;
    const outside::vexaserv::CheckedLook look = outside::vexaserv::lookFor(projects, [&] {
        record = findProjectRecord(projects, platform::upperCp1252(platform::RTrim(name)), except);
        return record != 0;
    });
    // A read failure gives record 0 together with the reason, so callers must check unreadable
    // before they treat 0 as a free name.
    return {look.found ? record : 0, look.unreadable};
}

NameLook lookUpProjectName(const QString &name, long except)
{
    // The names are read from the table, without its indexes: an index that
    // must be rebuilt first may be held, by another program or by the very
    // window whose changes wait for this look.
    outside::vexaserv::MyServer projects;
    if (!projects.Init(QStringLiteral("PROJEKTE"), true, true)) {
        const QString why = projects.lastError();
        return {0, why.isEmpty() ? QStringLiteral("Die Datei PROJEKTE.DBF kann nicht geöffnet werden.") : why};
    }
    projects.SetDeleted(true);
    return lookUpProjectName(projects, name, except);
}

QString projectNameTaken(outside::vexaserv::MyServer &projects, const QString &name)
{
    // The whole name counts: Nordstadt beside Nord is another project.
    const NameLook look = lookUpProjectName(projects, name);
    if (!look.unreadable.isEmpty())
        return unreadableRegister(look.unreadable);
    if (look.record == 0)
        return {};
    return QStringLiteral("Das Projekt >") + platform::RTrim(name) +
           QStringLiteral("< existiert bereits! Wählen Sie im Menü 'Projekt öffnen' oder geben Sie einen anderen "
                          "Projektnamen ein!");
}

QString MAKEPROJEKTPATHS(const ProjectDraft &draft)
{
    for (const QString &folder :
         {draft.drawings, draft.texts, draft.raster, draft.attributes, draft.tables, draft.multimedia}) {
        // Part by part, so that the message names the folder that failed.
        QString path;
        // For "/data/p1/texte" the parts give /data, /data/p1 and /data/p1/texte in turn, and
        // folders that already exist are passed over.
        for (const QString &part : folder.split(u'/', Qt::SkipEmptyParts)) {
            path += u'/' + part;
            if (QFileInfo(path).isDir())
                continue;
            // A failed mkdir still counts as success when the folder exists afterwards, for
            // example when something else made it in the meantime.
            if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && !QFileInfo(path).isDir()) {
                // errno is saved before the message calls can change it.
                const int error = errno;
                return QStringLiteral("Das Verzeichnis ") + path + QStringLiteral(" kann nicht angelegt werden: ") +
                       reasonOf(error) + QStringLiteral("!\r\n") + kNotAdded;
            }
        }
    }
    return {};
}

QString WRITEPROJEKTINI(const ProjectDraft &draft, long number)
{
    outside::vexastd::IniFileSpec ini(draft.drawings + QLatin1String("PROJEKT.INI"));
    const QString general = QStringLiteral("ALLGEMEIN");
    const QString folders = QStringLiteral("VERZEICHNISSE");
    // The && chain stops at the first failed write, and the message reports ini.ErrorText().
    const bool written = ini.WriteString(general, QStringLiteral("Name"), draft.name) &&
                         ini.WriteInt(general, QStringLiteral("Nummer"), int(number)) &&
                         ini.WriteString(folders, QStringLiteral("Zeichnungen"), draft.drawings) &&
                         ini.WriteString(folders, QStringLiteral("Sachdaten"), draft.attributes) &&
                         ini.WriteString(folders, QStringLiteral("Texte"), draft.texts) &&
                         ini.WriteString(folders, QStringLiteral("Raster"), draft.raster) &&
                         ini.WriteString(folders, QStringLiteral("Tabellen"), draft.tables) &&
                         ini.WriteString(folders, QStringLiteral("Multimedia"), draft.multimedia);
    if (written)
        return {};
    return QStringLiteral("Die Datei ") + ini.FullPath() + QStringLiteral(" kann nicht geschrieben werden: ") +
           ini.ErrorText() + QStringLiteral("\r\n") + kNotAdded;
}

AddedProject addProject(std::shared_ptr<PM_DB> projects, const ProjectDraft &draft,
                        const std::function<bool()> &meanwhile)
{
    // A null register, for example from a failed openProjectRegister, adds nothing.
    if (!projects)
        return {0, kNotAdded};
    // Told at once: a name taken or a folder that cannot be made needs no wait.
    if (QString taken = projectNameTaken(*projects, draft.name); !taken.isEmpty())
        return {0, taken};
    if (QString failed = MAKEPROJEKTPATHS(draft); !failed.isEmpty())
        return {0, failed};
    // From the last look at the register to the append nobody else adds to it.
    bool wanted = true;
    // Tries the lock once. On failure, FLockWithin is given ten seconds, and its callback records
    // a false from meanwhile as a cancel.
    bool locked = projects->FLock();
    if (!locked)
        locked = projects->FLockWithin(std::chrono::seconds(10), [&] {
            if (meanwhile && !meanwhile())
                wanted = false;
        });
    if (!wanted) {
        if (locked)
            projects->Unlock();
        // A cancel returns an empty result, with no record and no message, so callers can tell it
        // from a failure.
        return {};
    }
    if (!locked)
        return {0, QStringLiteral("Das Projektregister wird gerade an einem anderen Arbeitsplatz geändert.\r\n") +
                       kNotAdded + QStringLiteral(" Bitte versuchen Sie es gleich noch einmal!")};
    const AddedProject added = addLocked(*projects, draft);
    // The lock is released whatever addLocked returned.
    projects->Unlock();
    return added;
}

bool CHKPROJEKTDB(QString *reason)
{
    // Checks the table file against the field list and both index files with their keys.
    return checkRegister(QStringLiteral("PROJEKTE.DBF"), projectFieldList(),
                         {{QStringLiteral("PROJEKTE.NTX"), kNameKey}, {QStringLiteral("PROJ_NR.NTX"), kNumberKey}},
                         reason);
}

// --- PM_DB_VO, PM_DB ---------------------------------------------------------

PM_DB_VO::PM_DB_VO()
{
    CNAME = QStringLiteral("Projekte.dbf");
    XDRIVER = QStringLiteral("DBFNTX");
    NORDER = 1;
    setLabel(HyperLabel{Symbol("PM_DB_VO"), QStringLiteral("pm_db_VO"), QStringLiteral("pm_db_VO"),
                        QStringLiteral("pm_db_VO")});
}

std::vector<FieldDescRow> PM_DB_VO::FIELDDESC() const
{
#define VANDREL_PM_DB_ROW(field) {Symbol(#field), QStringLiteral(#field), std::make_shared<PM_DB_VO_##field>()}
    // Each row pairs a field's symbol and name with a new spec object of that field's class; there
    // are 29 rows.
    return {VANDREL_PM_DB_ROW(P_NR),       VANDREL_PM_DB_ROW(NAME),       VANDREL_PM_DB_ROW(INFO),
            VANDREL_PM_DB_ROW(VERZEICHN),  VANDREL_PM_DB_ROW(T_PFAD),     VANDREL_PM_DB_ROW(K_PFAD),
            VANDREL_PM_DB_ROW(Z_PFAD),     VANDREL_PM_DB_ROW(S_PFAD),     VANDREL_PM_DB_ROW(R_PFAD),
            VANDREL_PM_DB_ROW(T_EXT),      VANDREL_PM_DB_ROW(K_EXT),      VANDREL_PM_DB_ROW(Z_EXT),
            VANDREL_PM_DB_ROW(S_EXT),      VANDREL_PM_DB_ROW(R_EXT),      VANDREL_PM_DB_ROW(FIRSTTIME),
            VANDREL_PM_DB_ROW(FIRSTWRITE), VANDREL_PM_DB_ROW(LASTTIME),   VANDREL_PM_DB_ROW(LASTWRITE),
            VANDREL_PM_DB_ROW(ERZEUGER),   VANDREL_PM_DB_ROW(BEARBEITER), VANDREL_PM_DB_ROW(INFO_1),
            VANDREL_PM_DB_ROW(INFO_2),     VANDREL_PM_DB_ROW(INFO_3),     VANDREL_PM_DB_ROW(USER),
            VANDREL_PM_DB_ROW(AKT_ZEICH),  VANDREL_PM_DB_ROW(LW),         VANDREL_PM_DB_ROW(ART),
            VANDREL_PM_DB_ROW(M_PFAD),     VANDREL_PM_DB_ROW(M_EXT)};
#undef VANDREL_PM_DB_ROW
}

std::vector<IndexListRow> PM_DB_VO::INDEXLIST() const
{
    // Two indexes: one by upper-cased name and one by number as an 8-wide string.
    // openProjectRegister requires at least this many open orders.
    return {{QStringLiteral("PROJEKTE.NTX"), {}, {{QStringLiteral("PROJEKTE"), kNameKey}}},
            {QStringLiteral("PROJ_NR.NTX"), {}, {{QStringLiteral("PROJ_NR"), kNumberKey}}}};
}

// The register is shared by every project window and workstation: whatever
// the caller passes, it is opened shared and writable.
bool PM_DB::Init(const Value &file, const Value &, const Value &, const Value &driver)
{
    return InitLayout(file, true, false, driver);
}

}  // namespace vandrel
