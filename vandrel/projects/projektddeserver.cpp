/*
 * Serves one open project over DDE: SYSTEM answers folder fields through the Folders callback,
 * FLAECHEN drives a balance table held in table_, and LINK accepts commands that do nothing.
 * EXECUTEREQUEST splits "VERB|f1|f2|..." and passes FLAECHEN verbs to executeFlaechen, which
 * creates, opens, writes, walks and closes the table. It keeps the table's file name in tableName_
 * so GOTOP and SKIP can reopen it from the S_PFAD folder. DATAREQUEST answers items of the current
 * row through requestFlaechen. Where a box may have run, the code either answers false at once or
 * checks the life token before touching members.
 */
#include "vandrel/projects/projektddeserver.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "tolvadb/balancetables.h"
#include "vandrel/base/programglobals.h"

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

// The SYSTEM items DATAREQUEST answers; each is passed as the field name to the Folders callback.
const char *const kFolderItems[] = {"Z_PFAD", "R_PFAD", "T_PFAD", "S_PFAD", "M_PFAD", "K_PFAD"};

// Upper-cases in code page 1252, so topics, items and verbs compare without regard to case.
QString upper(const QString &s)
{
    return platform::upperCp1252(s);
}

}  // namespace

// Replaces every occurrence of each pair in table order and leaves other characters as they are:
// "Straße Süd" becomes "Strasse_Sued", since ß gives ss, ü gives ue and the blank an underscore.
QString PROJEKTDDESERVER::serviceNameFor(const QString &project)
{
    static const std::pair<const char16_t *, const char16_t *> map[] = {
        {u"ä", u"ae"}, {u"ö", u"oe"}, {u"ü", u"ue"}, {u"Ä", u"Ae"},
        {u"Ö", u"Oe"}, {u"Ü", u"Ue"}, {u"ß", u"ss"}, {u" ", u"_"},
    };
    QString name = project;
    for (const auto &[from, to] : map)
        name.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    return name;
}

PROJEKTDDESERVER::PROJEKTDDESERVER(const QString &project, Folders folders)
    : service_(serviceNameFor(project)), folders_(std::move(folders))
{
    // Adds all three topics; the service itself starts only in serveOnBus.
    INITTOPICS();
}

PROJEKTDDESERVER::~PROJEKTDDESERVER()
{
    DESTROY();
}

// On failure the log line is all that follows: nothing retries, and the project goes without a
// service.
bool PROJEKTDDESERVER::serveOnBus(QDBusConnection connection)
{
    if (dde_.serve(coreCallbacks(*this), service_, connection))
        return true;
    LOGGING(QStringLiteral("DDE-Server ") + service_ + QStringLiteral(" konnte nicht gestartet werden"));
    return false;
}

// A topic is added when its name occurs anywhere in the upper-cased list, so "system link" adds
// SYSTEM and LINK; the topic definitions are built once and shared by every server.
void PROJEKTDDESERVER::INITTOPICS(const QString &topicList)
{
    static const std::vector<platform::bus::DdeTopic> all = {
        platform::bus::DdeTopic(QStringLiteral("SYSTEM"), {"Z_PFAD", "R_PFAD", "T_PFAD", "S_PFAD", "M_PFAD", "K_PFAD"}),
        platform::bus::DdeTopic(QStringLiteral("FLAECHEN"),
                                {"SYSTEM", "CODE_NR", "BEZEICHNUNG", "FLAECHE", "OBJEKT_ID", "SATZ"}),
        platform::bus::DdeTopic(QStringLiteral("LINK"), {"System"}),
    };
    const QString wanted = upper(topicList);
    for (const platform::bus::DdeTopic &topic : all)
        if (wanted.contains(topic.name()))
            dde_.add(topic);
}

void PROJEKTDDESERVER::DESTROY()
{
    // The service ends before the table is closed; a second call finds no table to close.
    dde_.retire();
    if (table_)
        table_->Close();
    table_.reset();
}

// The S_PFAD field of the register record, trimmed at both ends; it is empty without a Folders
// callback, and reopen then does nothing.
QString PROJEKTDDESERVER::folder() const
{
    return folders_ ? folders_("S_PFAD").trimmed() : QString();
}

// Logs the reason and answers false, so the peer learns of the refusal; no box is shown.
bool PROJEKTDDESERVER::refuse(const QString &why)
{
    LOGGING(why);
    return false;
}

// Static and reading only the shared flag, so it can run after the server is gone.
bool PROJEKTDDESERVER::afterBox(const std::shared_ptr<const bool> &alive)
{
    return *alive;
}

std::optional<QString> PROJEKTDDESERVER::openTable(const QString &path)
{
    // The old table is dropped first, so after a failed open none is held and GOTOP or SKIP fall
    // back to reopen.
    if (table_)
        table_->Close();
    table_.reset();
    auto table = std::make_unique<FLSERVER>(path);
    // The new table is kept only when the open left it in use; otherwise its fault is returned.
    if (!table->Used())
        return table->fault();
    table_ = std::move(table);
    return std::nullopt;
}

bool PROJEKTDDESERVER::damaged(const QString &fault)
{
    // Nothing is touched after the box: the server may have gone meanwhile.
    tolvadb::reportBalanceFault(fault);
    return false;
}

// Used by GOTOP and SKIP when no table is held. Without a remembered name, a folder or the file
// itself it answers true and opens nothing; after CLOSE the name stays, so the next GOTOP opens
// that file again.
bool PROJEKTDDESERVER::reopen()
{
    if (tableName_.isEmpty() || folder().isEmpty())
        return true;
    const QString path = platform::folderValue(folder()) + tableName_;
    if (!platform::fileExists(path))
        return true;
    if (const auto fault = openTable(path))
        return damaged(*fault);
    return true;
}

bool PROJEKTDDESERVER::EXECUTEREQUEST(const QString &topic, const QString &command)
{
    // Splits at '|': "open|Plan1|K" gives the verb OPEN and the fields Plan1, K, "", "" once
    // padded.
    const qsizetype bar = command.indexOf(QLatin1Char('|'));
    const QString verb = upper(bar < 0 ? command : command.left(bar));
    QStringList fields = bar < 0 ? QStringList() : command.mid(bar + 1).split(QLatin1Char('|'));
    // Padded to four so that f[0] to f[3] exist for every verb; further fields stay unused.
    while (fields.size() < 4)
        fields.append(QString());
    // SYSTEM and LINK commands, and unknown topics, are accepted and do nothing.
    if (upper(topic) == u"FLAECHEN")
        return executeFlaechen(verb, fields);
    return true;
}

bool PROJEKTDDESERVER::executeFlaechen(const QString &verb, const QStringList &f)
{
    // Taken before any step that may show a box; it reads false once this server is gone.
    const std::shared_ptr<const bool> alive = life_.token();
    if (verb == u"INIT") {
        using Outcome = tolvadb::MadeBalanceTable::Outcome;
        const tolvadb::MadeBalanceTable made = tolvadb::makeBalanceTable({f[0], f[1], f[2], folder()}, table_);
        // A refusal is only logged, and tableName_ keeps the previous name.
        if (made.outcome == Outcome::Refused)
            return refuse(made.fault);
        // makeBalanceTable may have shown a box; if this object has gone meanwhile, nothing of it
        // may be touched.
        if (!afterBox(alive))
            return false;
        // Remembered for every outcome past a refusal, so a later GOTOP or SKIP reopens this file.
        tableName_ = platform::fileNamePart(made.path);
        // A creation that failed has shown its box: no table is open, so no
        // row goes into a table of that name that stayed with its old rows.
        if (made.outcome == Outcome::NotCreated)
            return false;
        // A table that exists but would not open counts as damage; NotOpened without a file falls
        // through to true.
        if (made.outcome == Outcome::NotOpened && platform::fileExists(made.path))
            return damaged(made.fault);
    } else if (verb == u"OPEN") {
        const QString dir = folder();
        // Name, kind and folder are checked in that order, and the first fault refuses.
        for (const auto &fault :
             {tolvadb::balanceNameFault(f[0]), tolvadb::balanceKindFault(f[1]), tolvadb::balanceFolderFault(dir)})
            if (fault)
                return refuse(*fault);
        const QString path = tolvadb::balanceTablePath(dir, f[0], f[1]);
        // Remembered before the open, so a damaged file is tried again by the next GOTOP or SKIP.
        tableName_ = platform::fileNamePart(path);
        if (platform::fileExists(path)) {
            if (const auto fault = openTable(path))
                return damaged(*fault);
        } else {
            // Refused after the box, as a damaged table is: nothing was opened.
            platform::warningBox(QStringLiteral("Achtung"), tolvadb::balanceMissingText(f[0], f[1]));
            return false;
        }
    } else if (verb == u"WRITE") {
        if (!table_) {
            // Refused: the row was not written. Logged before the box, after
            // which the server may be gone.
            refuse(QStringLiteral("DDE-Server ") + service_ +
                   QStringLiteral(", FLAECHEN WRITE: Datenbank nicht geöffnet!"));
            platform::warningBox(QStringLiteral("Write"), QStringLiteral("Datenbank nicht geöffnet!"));
            return false;
        }
        // The third field is read as a number through Val; the fifth member stays unset.
        const tolvadb::BalanceRow row{f[0], f[1], Value(platform::Val(f[2])), f[3], std::nullopt};
        // A write fault is refused while the table stays open.
        if (const auto fault = tolvadb::writeBalanceRow(*table_, row))
            return refuse(*fault);
    } else if (verb == u"GOTOP") {
        // Without a table the reply is reopen's answer, and the reopened table is not moved here.
        if (table_)
            table_->GoTop();
        else
            return reopen();
    } else if (verb == u"SKIP") {
        // At the end of the file SKIP leaves the pointer where it is and still answers true.
        if (!table_)
            return reopen();
        else if (!table_->EoF())
            table_->Skip(1);
    } else if (verb == u"NEXT_CODE") {
        if (table_)
            tolvadb::nextCode(*table_);
    } else if (verb == u"CLOSE") {
        // tableName_ stays, so GOTOP or SKIP after CLOSE reopen the same file.
        if (table_ && table_->Used())
            table_->Close();
        table_.reset();
    }
    // Unknown verbs, and NEXT_CODE without a table, answer true.
    return true;
}

std::optional<QString> PROJEKTDDESERVER::DATAREQUEST(const QString &topic, const QString &item)
{
    const QString t = upper(topic), i = upper(item);
    // An item that is not a folder field answers empty, as do topics other than SYSTEM and
    // FLAECHEN.
    if (t == u"SYSTEM") {
        for (const char *field : kFolderItems)
            if (i == QLatin1String(field))
                return folders_ ? folders_(field).trimmed() : QString();
        return QString();
    }
    if (t == u"FLAECHEN") {
        auto reply = requestFlaechen(i);
        // nullopt, a refusal, passes through untrimmed.
        if (reply)
            return reply->trimmed();
        return reply;
    }
    return QString();
}

std::optional<QString> PROJEKTDDESERVER::requestFlaechen(const QString &item) const
{
    // No table gives an empty string, not a refusal.
    if (!table_ || !table_->Used())
        return QString();
    // Refused as a write is: the peer learns it, the log says why.
    if (const auto fault = tolvadb::balanceLayoutFault(*table_)) {
        LOGGING(*fault);
        return std::nullopt;
    }
    auto trimmed = [this](const char *field) { return platform::RTrim(table_->FieldGet(Symbol(field)).toString()); };
    // FieldPos counts from 1 and Fields() from 0; the index holds only for a table that passed the
    // layout check above.
    const int pos = table_->FieldPos(Symbol("FLAECHE"));
    const auto &def = table_->Fields()[size_t(pos - 1)];
    // The area is formatted as its field stores it: a field 10 wide with 2 decimals holding 35.5
    // gives "35.50" once left-trimmed.
    const QString area = platform::LTrim(platform::Str(table_->FieldGet(pos).toNumber(), def.length, def.decimals));
    // Item names differ from field names: BEZEICHNUNG reads BEZEICHN and OBJEKT_ID reads OBJ_ID.
    if (item == u"CODE_NR")
        return trimmed("CODE_NR");
    if (item == u"BEZEICHNUNG")
        return trimmed("BEZEICHN");
    if (item == u"FLAECHE")
        return area;
    if (item == u"OBJEKT_ID")
        return trimmed("OBJ_ID");
    // The four values joined by '|', for example "A7|Wiese|35.50|X1".
    if (item == u"SATZ")
        return trimmed("CODE_NR") + QLatin1Char('|') + trimmed("BEZEICHN") + QLatin1Char('|') + area +
               QLatin1Char('|') + trimmed("OBJ_ID");
    return QString();
}

// On a failed Init nothing else happens. The two index files are built afresh in the table's
// folder, then attached as the only ones after ClearIndex; a failure at any step closes the table.
LINKSERVER::LINKSERVER(const QString &file)
{
    if (!Init(file))
        return;
    const QString folder = platform::folderPart(FileSpec());
    if (!CreateIndex(folder + QStringLiteral("LINK1"), QStringLiteral("Upper(Z_NAME)+Upper(OBJ_ID)")) ||
        !CreateIndex(folder + QStringLiteral("LINK2"), QStringLiteral("Upper(LINKFILE)+Upper(LINK_OBJ)")) ||
        !ClearIndex() || !SetIndex(folder + QStringLiteral("LINK1")) || !SetIndex(folder + QStringLiteral("LINK2"))) {
        Close();
        return;
    }
    // LINK1, on Z_NAME then OBJ_ID, controls the order, and the pointer starts on the first
    // record.
    SetOrder(1);
    GoTop();
}

}  // namespace vandrel
