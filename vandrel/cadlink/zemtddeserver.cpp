/*
 * A DDE server that answers a peer, the CAD add-on, on eight topics. Commands move the designation
 * catalogue, show its popup, write INI entries, show messages, build and fill attribute tables,
 * look up land-use codes and walk layer groups. Requests answer field values as text. INIT opens
 * the catalogue, line-type and land-use tables, makes the popup and empties the log; INITTOPICS
 * registers the topics and serveOnBus serves them. EXECUTEREQUEST and DATAREQUEST dispatch on the
 * upper-cased topic and share cursor state (catalogue, code map, attribute table, layer groups)
 * between calls, and DESTROY closes all of it once.
 */
#include "zemtddeserver.h"

#include "acadhost.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/window.h"
#include "platform/xbase/table.h"
#include "platform/xbase/tablefiles.h"
#include "tolvadb/dbcodeupdate.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dblg.h"
#include "tolvadb/dblintyp.h"
#include "tolvadb/dbnutzzuord.h"
#include "tolvadb/dbobjprof.h"
#include "tolvadb/heldtable.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/base/services.h"
#include "vexaclas/core/globals.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

namespace vandrel {

using outside::vexaserv::MyServer;
using platform::Symbol;
using platform::Value;
using platform::xbase::FieldDef;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kMainWindowCaption = QStringLiteral("Plandora Vandrel Manager");
const QString kErrorCaption = QStringLiteral("Plandora Vandrel Fehler");
const Symbol kLgNr("LG_NR");

// Every topic, item, verb and key comparison below goes through this upper-casing, so a peer may
// send any case.
QString upper(const QString &text)
{
    return platform::upperCp1252(text);
}

// The eight topics in registration order with their fixed items; the
// catalogue's fields go in front of FESTSETZUNG's.
const std::vector<platform::bus::DdeTopic> &fixedTopics()
{
    static const std::vector<platform::bus::DdeTopic> topics = {
        platform::bus::DdeTopic(
            QStringLiteral("SYSTEM"),
            {"LAUFWERK", "ZOD-PFAD", "GFK-PFAD", "PRG-PFAD", "USR-PFAD", "SYS-PFAD", "AKTIVES-PROJEKT"}),
        platform::bus::DdeTopic(QStringLiteral("FESTSETZUNG"), {"POPUPVISIBLE", "VNDRL_CODE", "14_CODE"}),
        platform::bus::DdeTopic(QStringLiteral("GESETZE"), {"BAUGB", "BAUGBMAS", "BAUNVO", "BNATSCHG"}),
        platform::bus::DdeTopic(QStringLiteral("PLANDORA_INI"), {"EINTRAG"}),
        platform::bus::DdeTopic(QStringLiteral("MESSAGES"), {"SHOW"}),
        platform::bus::DdeTopic(QStringLiteral("SACHDATEN"), {"DATA"}),
        platform::bus::DdeTopic(QStringLiteral("ZUORDNUNG"), {"CODE_NR"}),
        platform::bus::DdeTopic(QStringLiteral("LAYERGRUPPEN"), {"NAME", "LAYERNAME"}),
    };
    return topics;
}

// A null server gives an empty text without any read; otherwise the field's text trimmed at both
// ends.
QString trimmedField(const MyServer *server, const char *field)
{
    return server ? platform::AllTrim(server->FieldGet(Symbol(field)).toString()) : QString();
}

// The folders an attribute table may live in: the program directory and
// every folder of every project in the register.
QStringList sachFolders()
{
    // The program directory stays allowed even when the project register is missing or cannot be
    // opened.
    QStringList folders{platform::folderValue(platform::xbase::programDirectory())};
    const QString register_ = tolvadb::programFile(QStringLiteral("PROJEKTE.DBF"));
    if (!platform::fileExists(register_))
        return folders;
    platform::xbase::Table projects;
    if (!projects.Open(register_, true, true))
        return folders;
    for (projects.GoTop(); !projects.EoF(); projects.Skip(1)) {
        // A deleted project's folders are not allowed.
        if (projects.Deleted())
            continue;
        for (const char *field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"}) {
            const QString folder = platform::AllTrim(projects.FieldGet(Symbol(field)).toString());
            if (!folder.isEmpty())
                folders.append(platform::folderValue(QDir::cleanPath(QString(folder).replace(u'\\', u'/'))));
        }
    }
    return folders;
}

// Turns a peer's text into the field's type. N goes through Val. For L the text is trimmed,
// upper-cased and stripped of dots, so ".t." becomes "T" and is true, while "nein" is false. For D
// a text with a dot is read by CToD, otherwise by SToD. Any other type stays text.
Value typedFieldValue(const FieldDef &field, const QString &text)
{
    switch (field.type) {
    case 'N':
        return Value(platform::Val(text));
    case 'L': {
        const QString t = upper(platform::AllTrim(text)).remove(u'.');
        return Value(t == u"T" || t == u"Y" || t == u"J" || t == u"1");
    }
    case 'D': {
        const QString t = platform::AllTrim(text);
        return Value(platform::Date{t.contains(u'.') ? platform::CToD(t) : platform::SToD(t)});
    }
    default:
        return Value(text);
    }
}

}  // namespace

// C and M are only right-trimmed and keep their commas. L gives ".T." or ".F.". D goes through
// DToC. Numbers go through Str with the field's length (or -1 when it is 0) and decimals. Then
// every comma becomes a dot. Leading padding of a number is removed later by DATAREQUEST's LTrim.
QString zemtValueText(const Value &value, const FieldDef &field)
{
    QString text;
    switch (field.type) {
    case 'C':
    case 'M':
        return platform::RTrim(value.toString());
    case 'L':
        text = value.toLogic() ? QStringLiteral(".T.") : QStringLiteral(".F.");
        break;
    case 'D':
        text = platform::DToC(value.toDate().date);
        break;
    default:
        text = platform::Str(value.toNumber(), field.length > 0 ? field.length : -1, field.decimals);
        break;
    }
    return platform::RTrim(text).replace(u',', u'.');
}

// Splits at the first bar only: "A|B|C" gives verb "A" and argument "B|C". Without a bar, verb and
// argument are both the whole command, so "SHOW" gives "SHOW" twice.
ZemtCommand splitZemtCommand(const QString &command)
{
    const qsizetype bar = command.indexOf(u'|');
    if (bar < 0)
        return {command, command};
    return {command.left(bar), command.mid(bar + 1)};
}

ZEMT_DDESERVER::ZEMT_DDESERVER() = default;

ZEMT_DDESERVER::~ZEMT_DDESERVER()
{
    // DESTROY returns at once after an earlier call, so an explicit DESTROY before destruction is
    // harmless.
    DESTROY();
}

ZEMT_DDESERVER &ZEMT_DDESERVER::INIT(const QString &serviceName, ZemtOwner owner)
{
    const QString profile = tolvadb::GetCurrentProfile();
    service_ = serviceName;
    // Cleared so that DESTROY does its work again after a new INIT.
    destroyed_ = false;
    catalogue_ = std::make_unique<tolvadb::dbFestsetz>();
    catalogue_->Init(profile, true);
    lineTypes_ = std::make_unique<tolvadb::dbLinTyp>();
    lineTypes_->Init();
    landUse_ = std::make_unique<tolvadb::dbNutzZuOrd>();
    landUse_->Init();
    owner_ = std::move(owner);
    // Made after the catalogue is opened, because the popup factory receives the catalogue
    // pointer.
    createPopup();
    // Emptied at every start; one line per land-use code without assignment.
    logPath_ = tolvadb::programFile(kLogName);
    log_.setFileName(logPath_);
    // When this open fails the log stays closed, and writeLog drops its lines silently.
    log_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return *this;
}

bool ZEMT_DDESERVER::serveOnBus(QDBusConnection connection)
{
    // Serves under the name INIT stored, so INIT must run first.
    return dde_.serve(coreCallbacks(*this), service_, connection);
}

void ZEMT_DDESERVER::INITTOPICS(const QString &topicList)
{
    // A substring test on the upper-cased list, so "system,festsetzung" registers both.
    // Registration follows fixedTopics' order, not the list's.
    const QString wanted = upper(topicList);
    for (const platform::bus::DdeTopic &topic : fixedTopics()) {
        if (!wanted.contains(topic.name()))
            continue;
        if (topic.name() == u"FESTSETZUNG" && catalogue_) {
            QStringList items;
            for (const FieldDef &f : catalogue_->Fields())
                items.append(f.name);
            // The catalogue's field names come first, then POPUPVISIBLE, VNDRL_CODE and 14_CODE.
            dde_.add(platform::bus::DdeTopic(topic.name(), items + topic.items()));
        } else {
            dde_.add(topic);
        }
    }
}

ZEMT_DDESERVER &ZEMT_DDESERVER::UPDATESERVER()
{
    const QString profile = tolvadb::GetCurrentProfile();
    // The old server is closed before the tool window is told, so that the
    // window takes the new one; it is deleted only after that.
    std::unique_ptr<tolvadb::dbFestsetz> old = std::move(catalogue_);
    if (old)
        old->Close();
    // The new catalogue opens with the profile that is current now, which may differ from INIT's.
    catalogue_ = std::make_unique<tolvadb::dbFestsetz>();
    catalogue_->Init(profile, true);
    if (popup_)
        popup_->INITDATA(catalogue_.get());
    old.reset();
    // Registers FESTSETZUNG again, so its items follow the new catalogue's fields.
    INITTOPICS(QStringLiteral("FESTSETZUNG"));
    return *this;
}

void ZEMT_DDESERVER::reopenClosedCatalogue()
{
    // Runs before every FESTSETZUNG command and request, so a catalogue closed meanwhile is
    // reopened at the next call. After DESTROY it stays closed.
    if (destroyed_ || !catalogue_ || catalogue_->Used())
        return;
    // Refused again at once, with the box the start has shown already.
    if (tolvadb::heldElsewhere(platform::xbase::Table::resolveTableName(tolvadb::GetCurrentProfile())))
        return;
    // A peer's call does not wait for a hold that began just now.
    const tolvadb::HeldTableNoWait opensAtOnce;
    UPDATESERVER();
}

Value ZEMT_DDESERVER::NOTIFY(int code)
{
    // Without a catalogue the answer is an empty Value.
    return catalogue_ ? catalogue_->Notify(code) : Value();
}

ZEMT_DDESERVER &ZEMT_DDESERVER::KILLFSPOPUP()
{
    // Only forgets the pointer; unlike DESTROY it does not call the popup's DESTROY.
    popup_ = nullptr;
    return *this;
}

void ZEMT_DDESERVER::DESTROY()
{
    if (destroyed_)
        return;
    // Set first, so a second call or the destructor returns at once.
    destroyed_ = true;
    if (lineTypes_)
        lineTypes_->Close();
    if (FsPopup *popup = popup_) {
        popup->DESTROY();
        popup_ = nullptr;
    }
    if (codeMap_) {
        codeMap_->Close();
        codeMap_.reset();
    }
    // Every table the server opened is closed with it, and the log too.
    for (MyServer *server : std::initializer_list<MyServer *>{catalogue_.get(), landUse_.get(), groupMembers_.get(),
                                                              layerGroups_.get(), sachDaten_.get()}) {
        if (server)
            server->Close();
    }
    // These three are released, while the catalogue, line-type and land-use objects stay closed
    // but allocated.
    groupMembers_.reset();
    layerGroups_.reset();
    sachDaten_.reset();
    log_.close();
    // The DDE side is retired last, after every table and the log are closed.
    dde_.retire();
}

void ZEMT_DDESERVER::createPopup()
{
    const ApplicationDdeParts &parts = services().applicationDde;
    // Without a factory in the services there is no popup, and SHOWPOPUP and HIDEPOPUP answer true
    // without doing anything.
    popup_ = parts.newFsPopup ? parts.newFsPopup(*this, owner_.application, catalogue_.get()) : nullptr;
    popupVisible_ = false;
}

void ZEMT_DDESERVER::writeLog(const QString &line)
{
    if (!log_.isOpen())
        return;
    // Text is written in Windows-1252, or in Latin-1 when it cannot be. Each line is flushed so
    // the file is current while the server runs.
    log_.write(platform::toCp1252(line).value_or(line.toLatin1()));
    log_.flush();
}

// ---- Executes ----

bool ZEMT_DDESERVER::EXECUTEREQUEST(const QString &topic, const QString &command)
{
    // Only the verb is upper-cased; the argument stays as sent. SYSTEM commands and unknown topics
    // are always answered true.
    const QString name = upper(topic);
    ZemtCommand c = splitZemtCommand(command);
    c.verb = upper(c.verb);
    if (name == u"SYSTEM")
        executeSystem(c);
    else if (name == u"FESTSETZUNG")
        return executeFestsetzung(c);
    else if (name == u"GESETZE")
        return executeGesetze(c);
    else if (name == u"PLANDORA_INI")
        return executePlandoraIni(c);
    else if (name == u"MESSAGES")
        return executeMessages(c);
    else if (name == u"SACHDATEN")
        return executeSachdaten(c);
    else if (name == u"ZUORDNUNG")
        return executeZuordnung(c);
    else if (name == u"LAYERGRUPPEN")
        return executeLayergruppen(c);
    return true;
}

void ZEMT_DDESERVER::executeSystem(const ZemtCommand &c)
{
    if (c.verb == u"QUIT") {
        // QUIT goes to the host through the host link, not to this program.
        ACADMETHOD(Symbol("QUIT"), Value::array());
    } else if (c.verb == u"SHOW") {
        // SHOW needs a widget application; otherwise nothing happens. Only the first top-level
        // window with the main caption is raised, and it is restored first when minimised.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isWindow() && w->windowTitle() == kMainWindowCaption) {
                if (w->isMinimized())
                    w->showNormal();
                w->raise();
                w->activateWindow();
                break;
            }
        }
    } else if (c.verb == u"COPY") {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // Each bar becomes CR LF, so "a|b" is put on the clipboard as two lines.
        clipboard->setText(QString(c.argument).replace(u'|', kCrLf));
    }
}

bool ZEMT_DDESERVER::executeFestsetzung(const ZemtCommand &c)
{
    // Navigation verbs ignore where the cursor ends; any verb that is not a known command is taken
    // as a designation key, trimmed but not upper-cased.
    reopenClosedCatalogue();
    tolvadb::dbFestsetz *catalogue = catalogue_.get();
    if (!catalogue)
        return true;
    if (c.verb == u"SKIP") {
        catalogue->Skip(1);
    } else if (c.verb == u"SKIPBACK") {
        catalogue->Skip(-1);
    } else if (c.verb == u"FIRST") {
        catalogue->GoTop();
    } else if (c.verb == u"LAST") {
        catalogue->GoBottom();
    } else if (c.verb == u"SEARCH_CODE_14") {
        // SEARCH_CODE_* moves the code map, not the catalogue; VNDRL_CODE and 14_CODE requests
        // read the record it lands on.
        searchCode(QStringLiteral("CODE_14"), c.argument);
    } else if (c.verb == u"SEARCH_CODE_VDR") {
        searchCode(QStringLiteral("CODE_VDR"), c.argument);
    } else if (c.verb == u"SHOWPOPUP" || c.verb == u"HIDEPOPUP") {
        // A popup without a caption is made again before it is shown or hidden.
        if (!popup_ || popup_->popupCaption().isEmpty())
            createPopup();
        if (!popup_)
            return true;
        if (c.verb == u"SHOWPOPUP")
            popup_->SHOW();
        else
            popup_->HIDE();
        // Records whether the popup counts as wanted; POPUPVISIBLE also asks whether it is shown.
        popupVisible_ = popup_->VISIBLE();
    } else if (!catalogue->Seek(Value(platform::AllTrim(c.verb)))) {
        // The catalogue stands on no designation now: the add-on must not
        // read its fields as the one it asked for.
        platform::infoBox(QStringLiteral("Suche..."), c.verb + QStringLiteral(" nicht gefunden!"));
        return false;
    }
    return true;
}

void ZEMT_DDESERVER::searchCode(const QString &order, const QString &key)
{
    // The code map opens at the first search and stays open until DESTROY.
    if (!codeMap_) {
        codeMap_ = std::make_unique<tolvadb::dbCodeUpdate>();
        codeMap_->Init();
    }
    codeMap_->SetOrder(order);
    // The result of Seek is not checked, so a miss leaves the map wherever Seek left it.
    codeMap_->Seek(Value(upper(platform::AllTrim(key))));
}

bool ZEMT_DDESERVER::executeGesetze(const ZemtCommand &c)
{
    static const QStringList laws = {"BAUGB", "BAUGBMAS", "BAUNVO", "BNATSCHG"};
    // Only the four law names reach the owner's handler, whose answer is returned; any other verb,
    // or no handler, answers true.
    if (laws.contains(c.verb) && owner_.showGesetze)
        return owner_.showGesetze(c.verb);
    return true;
}

// A setting that was not stored is answered as not done, after the box.
bool ZEMT_DDESERVER::executePlandoraIni(const ZemtCommand &c)
{
    // The verb is the section (already upper-cased) and the argument is "key|value", split at its
    // first bar. Section "PFADE" with argument "ZIEL|a|b" writes key "ZIEL" with value "a|b".
    // Without a bar there is only a beep, and the answer is false.
    const qsizetype bar = c.argument.indexOf(u'|');
    if (bar < 0) {
        platform::beep();
        return false;
    }
    const auto ini = vexaclas::GetGlobal(Symbol("OINI")).objectAs<outside::vexastd::IniFileSpec>();
    const QString key = c.argument.left(bar);
    if (ini && ini->WriteString(c.verb, key, c.argument.mid(bar + 1)))
        return true;
    platform::errorBox(kErrorCaption, QStringLiteral("Der Eintrag ") + key + QStringLiteral(" im Abschnitt ") + c.verb +
                                          QStringLiteral(" kann nicht in ") +
                                          (ini ? ini->FullPath() : QStringLiteral("Plandora.INI")) +
                                          QStringLiteral(" geschrieben werden!") +
                                          (ini ? kCrLf + ini->ErrorText() : QString()));
    return false;
}

bool ZEMT_DDESERVER::executeMessages(const ZemtCommand &c)
{
    using platform::MessageKind;
    // Bars in the text become line breaks, as with COPY.
    const QString text = QString(c.argument).replace(u'|', kCrLf);
    if (c.verb == u"INFO")
        platform::messages().show(MessageKind::Information, QStringLiteral("Plandora Vandrel Info"), text);
    else if (c.verb == u"WARNING")
        platform::messages().show(MessageKind::Warning, QStringLiteral("Plandora Vandrel Hinweis"), text);
    else if (c.verb == u"ERROR")
        platform::messages().show(MessageKind::Error, kErrorCaption, text);
    else if (c.verb == u"ZEMT_INFO") {
        // ZEMT_INFO answers true even when the owner has no handler.
        if (owner_.showInfo)
            owner_.showInfo();
    } else {
        platform::errorBox(QStringLiteral("Programmfehler"),
                           QStringLiteral("Messagebox ") + c.verb + QStringLiteral(" nicht verfügbar!"));
        return false;
    }
    return true;
}

// ---- Attribute-data builder ----

// The path of an attribute table named by a peer: a bare name goes to the
// program directory; a path must name the program directory or a project
// folder; the file is a table (".DBF" or no extension), so no other file of
// those folders can be overwritten. The folders are compared by real path
// (links resolved), and the table and its memo and index files must really
// lie in that folder, so a link placed there cannot lead outside. Answers
// the real path; empty when refused.
QString ZEMT_DDESERVER::sachFile(const QString &name) const
{
    const QString path = platform::AllTrim(name).replace(u'\\', u'/');
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString file = path.mid(slash + 1);
    static const QRegularExpression plainName(QStringLiteral("^[^/:*?\"<>|\\x00-\\x1f]+$"));
    // Checks the file part before any file access: empty, any "..", a control character or a
    // reserved character refuses the name.
    if (file.isEmpty() || file.contains(QStringLiteral("..")) || !plainName.match(file).hasMatch())
        return {};
    const qsizetype dot = file.lastIndexOf(u'.');
    if (dot >= 0 && upper(file.mid(dot)) != u".DBF")
        return {};
    const QString folder = slash < 0 ? platform::xbase::programDirectory() : path.left(slash + 1);
    // The folder must be absolute and contain no ".." segment; a bare name uses the program
    // directory.
    if (!folder.startsWith(u'/') || folder.split(u'/').contains(QStringLiteral("..")))
        return {};
    const QString real = platform::realPath(platform::xbase::Table::resolveTableName(platform::joinPath(folder, file)));
    if (real.isEmpty())
        return {};
    const QString realFolder = platform::folderPart(real);
    const QStringList allowed = sachFolders();
    // Each allowed folder is resolved as well, so a register entry that is itself a link still
    // matches its target.
    if (std::none_of(allowed.begin(), allowed.end(), [&](const QString &f) {
            return platform::folderValue(platform::realPath(f)) == realFolder;
        }))
        return {};
    // Drops the last four characters of the resolved name, the extension, so "ORTE.DBF" gives
    // "ORTE" and the companions "ORTE.DBT" and so on.
    const QString base = platform::fileNamePart(real).chopped(4);
    for (const char *ext : {".DBT", ".FPT", ".CDX", ".NTX"}) {
        const QString companion = platform::resolveIn(realFolder, base + QLatin1String(ext));
        const QFileInfo info(companion);
        // A companion that exists or is a dangling link, and resolves to another folder, refuses
        // the whole name.
        if ((info.exists() || info.isSymLink()) && platform::folderPart(platform::realPath(companion)) != realFolder)
            return {};
    }
    return real;
}

bool ZEMT_DDESERVER::refuseSachName(const QString &name) const
{
    // Always false, so a caller can answer its result directly.
    platform::errorBox(kErrorCaption, QStringLiteral("Der Dateiname ") + name + QStringLiteral(" ist nicht zulässig!"));
    return false;
}

// Field types C, N, D, L, M; names as a table can hold them; lengths a table
// can hold (D, L and M have their fixed ones).
bool ZEMT_DDESERVER::sachFieldAllowed(FieldDef &field) const
{
    // A letter, then up to nine letters, digits or underscores: ten characters at most.
    static const QRegularExpression fieldName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,9}$"));
    if (!fieldName.match(field.name).hasMatch())
        return false;
    switch (field.type) {
    case 'C':
        return field.length >= 1 && field.length <= 254 && field.decimals == 0;
    case 'N':
        // Example: N 8,2 passes because 2 ≤ 6; N 3,2 is refused because 2 > 1; any decimals of 0
        // pass.
        return field.length >= 1 && field.length <= 19 && field.decimals >= 0 &&
               (field.decimals == 0 || field.decimals <= field.length - 2);
    case 'D':
        // The field is taken by reference: D, L and M get their fixed lengths here, and their
        // decimals are zeroed below, whatever the peer sent.
        field.length = 8;
        break;
    case 'L':
        field.length = 1;
        break;
    case 'M':
        field.length = 10;
        break;
    default:
        return false;
    }
    field.decimals = 0;
    return true;
}

// Attribute tables are the add-on's: a table the program keeps is never
// replaced nor written by a peer.
bool ZEMT_DDESERVER::mayWriteSachDaten(const QString &file) const
{
    // Tables that tolvadb counts as the program's are refused with a box; every other file passes.
    if (!tolvadb::isProgramTable(file))
        return true;
    platform::errorBox(kErrorCaption, QStringLiteral("Die Tabelle ") + file +
                                          QStringLiteral(" gehört zum Programm und wird nicht verändert!"));
    return false;
}

void ZEMT_DDESERVER::closeSachDaten()
{
    if (sachDaten_)
        sachDaten_->Close();
    sachDaten_.reset();
    // Cleared so that a newly opened table starts with field writes accepted.
    sachRecordLost_ = false;
}

bool ZEMT_DDESERVER::openSachDaten(const QString &file)
{
    // The previous table is closed first, so after a failure no attribute table is open at all.
    closeSachDaten();
    sachDaten_ = std::make_unique<MyServer>();
    if (sachDaten_->Init(file))
        return true;
    const QString why = sachDaten_->lastError();
    closeSachDaten();  // before the box: the server may be gone after it
    platform::errorBox(kErrorCaption, QStringLiteral("Die Tabelle ") + file +
                                          QStringLiteral(" kann nicht geöffnet werden!") + kCrLf + why);
    return false;
}

bool ZEMT_DDESERVER::sachWriteFailed(const QString &what)
{
    // Needs an attribute table object; the answer is always false.
    platform::errorBox(kErrorCaption, what + kCrLf + sachDaten_->lastError());
    return false;
}

// APPEND and field assignments: each is in the file when the add-on hears
// that it was done.
bool ZEMT_DDESERVER::writeSachDaten(const ZemtCommand &c)
{
    MyServer &table = *sachDaten_;
    const QString file = table.FileSpec();
    QString what;
    if (c.verb == u"APPEND") {
        what = QStringLiteral("In die Tabelle ") + file + QStringLiteral(" kann kein Satz angehängt werden!");
        // Set before Append, so a failed Append, or a failed commit of it, leaves following field
        // writes answered false until an APPEND succeeds.
        sachRecordLost_ = true;
        if (!table.Append())
            return sachWriteFailed(what);
    } else {
        const int pos = table.FieldPos(Symbol(c.verb));
        // A field name the table lacks is ignored and answered true.
        if (pos <= 0)
            return true;
        // The add-on heard that its APPEND failed.
        if (sachRecordLost_)
            return false;
        what = QStringLiteral("Das Feld ") + c.verb + QStringLiteral(" der Tabelle ") + file +
               QStringLiteral(" kann nicht geschrieben werden!");
        if (!table.FieldPut(pos, typedFieldValue(table.Fields().at(pos - 1), c.argument)))
            return sachWriteFailed(what);
    }
    // Each command is locked and committed on its own. Unlock runs even when the lock was not
    // taken.
    const bool written = table.RLock() && table.Commit();
    table.Unlock();
    if (!written) {
        table.Refresh();  // what was not written is not kept for a later write either
        return sachWriteFailed(what);
    }
    if (c.verb == u"APPEND")
        sachRecordLost_ = false;
    return true;
}

bool ZEMT_DDESERVER::executeSachdaten(const ZemtCommand &c)
{
    // The usual order is NEWFILE, NEWFIELD for each field, then CREATE; alternatively OPEN. After
    // that come APPEND and field verbs, which act on the open table.
    if (c.verb == u"NEWFILE") {
        sachFelder_.clear();
        sachDatei_.clear();
        if (sachFile(c.argument).isEmpty())
            return refuseSachName(c.argument);
        // Stored as sent; CREATE checks the name again, because folders and links may change in
        // between.
        sachDatei_ = c.argument;
    } else if (c.verb == u"NEWFIELD") {
        QString argument = c.argument;
        // The argument is "name|type|length|decimals". "flaeche|n|10|2" gives FLAECHE, 'N', 10, 2.
        // A type longer than one character becomes '\0' and is refused.
        if (!argument.endsWith(u'|'))
            argument += u'|';
        const QStringList parts = argument.split(u'|');
        const QString type = upper(platform::AllTrim(parts.value(1)));
        FieldDef field{upper(platform::AllTrim(parts.value(0))), type.size() == 1 ? type.at(0).toLatin1() : '\0',
                       int(platform::Val(parts.value(2))), int(platform::Val(parts.value(3)))};
        if (!sachFieldAllowed(field)) {
            platform::errorBox(kErrorCaption, QStringLiteral("Das Feld ") + c.argument +
                                                  QStringLiteral(" ist nicht zulässig!"));
            return false;
        }
        sachFelder_.push_back(field);
    } else if (c.verb == u"CREATE") {
        // No table was named, or the name was refused: nothing is created.
        if (sachDatei_.isEmpty())
            return false;
        // Taken before the box: what a peer names while it is open does not
        // change this table.
        const QString name = sachDatei_;
        const platform::xbase::FieldList fields = sachFelder_;
        // The info box may run events, during which peers can send more commands or the server can
        // be destroyed; the token tells which.
        const std::shared_ptr<const bool> alive = life_.token();
        platform::infoBox(QStringLiteral("create"), name + kCrLf + QString::number(fields.size()));
        if (!*alive)
            return false;  // the program is closing: nothing more is done
        const QString file = sachFile(name);
        if (file.isEmpty())
            return refuseSachName(name);
        if (!mayWriteSachDaten(file))
            return false;
        // The previous target ends here; it may be the very table built again.
        closeSachDaten();
        {
            // The old table is claimed whole before its backup, so the backup
            // is the table that is replaced; the claim ends before a box.
            platform::xbase::TableFiles files(file);
            const platform::FileResult claimed = files.claim(platform::FileClaim::OwnHolders::Refuse);
            // The backup is taken only when the table exists. A failed claim passes its own error
            // on as the create result.
            const bool backedUp = claimed.ok() && (!platform::fileExists(file) || files.backup().ok());
            const platform::FileResult created = backedUp ? files.create(fields, {}) : claimed;
            files.release();
            // The claim held but the backup failed: the existing table is left untouched and
            // nothing is created.
            if (claimed.ok() && !backedUp) {
                platform::errorBox(kErrorCaption, QStringLiteral("Die Tabelle ") + file +
                                                      QStringLiteral(" kann nicht gesichert werden und bleibt erhalten!"));
                return false;
            }
            if (!created.ok()) {
                platform::errorBox(kErrorCaption, created.message);
                return false;
            }
        }
        // A list named meanwhile is the next table's.
        if (sachDatei_ == name && sachFelder_ == fields)
            sachFelder_.clear();
        // The new table becomes the target for APPEND and field verbs.
        if (!openSachDaten(file))
            return false;
    } else if (c.verb == u"OPEN") {
        const std::shared_ptr<const bool> alive = life_.token();
        platform::infoBox(QStringLiteral("open"), c.argument);
        if (!*alive)
            return false;  // the program is closing: nothing more is done
        const QString file = sachFile(c.argument);
        if (file.isEmpty())
            return refuseSachName(c.argument);
        if (!mayWriteSachDaten(file) || !openSachDaten(file))
            return false;
        // Shows the resolved path that was opened, which may differ from the name the peer sent.
        platform::infoBox(QStringLiteral("open"), sachDaten_->FileSpec());
    } else if (sachDaten_ && sachDaten_->Used()) {
        // With a table open, every other verb is APPEND or a field name.
        return writeSachDaten(c);
    } else if (c.verb == u"APPEND") {
        return false;  // no table to append to: the record the add-on fills next is nowhere
    }
    return true;
}

bool ZEMT_DDESERVER::executeZuordnung(const ZemtCommand &c)
{
    // The table's status is checked on every command, so a failed open gives this box again each
    // time.
    if (!landUse_ || !landUse_->Status()) {
        platform::warningBox(QStringLiteral("Fehler"), QStringLiteral("Datenbank mit Zuordnungstabelle nicht gefunden!"));
        return false;
    }
    // The verb is the key. A missing key is only logged, with today's date, and the answer is
    // still true.
    if (!landUse_->Seek(Value(upper(platform::AllTrim(c.verb)))))
        writeLog(QStringLiteral("Kein Schlüsseleintrag für ") + c.verb + QStringLiteral(" gefunden!") + u'(' +
                 platform::DToC(QDate::currentDate()) + u')' + kCrLf);
    return true;
}

void ZEMT_DDESERVER::positionMembers()
{
    // Needs both layer tables. The group's LG_NR is formatted by Str at width 4 with no decimals
    // and used as the key of the NR order.
    groupMembers_->Seek(Value(platform::Str(layerGroups_->FieldGet(kLgNr).toNumber(), 4, 0)));
}

bool ZEMT_DDESERVER::executeLayergruppen(const ZemtCommand &c)
{
    if (c.verb == u"OPEN") {
        // OPEN always starts from a fresh pair of tables, so a later SKIP_GRUPPE begins at the
        // first group by name.
        if (groupMembers_)
            groupMembers_->Close();
        if (layerGroups_)
            layerGroups_->Close();
        layerGroups_ = std::make_unique<tolvadb::dbLG>();
        groupMembers_ = std::make_unique<tolvadb::dbLGI>();
        // Unopened tables would answer as a list without groups: the box
        // says why, and the items find the tables closed.
        const auto refuse = [this](const MyServer &server, const QString &file) {
            tolvadb::reportOpenFailure(server, tolvadb::programFile(file));
            groupMembers_->Close();
            layerGroups_->Close();
            groupMembers_.reset();
            layerGroups_.reset();
            return false;
        };
        if (!layerGroups_->Init())
            return refuse(*layerGroups_, QStringLiteral("LayGp.DBF"));
        if (!groupMembers_->Init())
            return refuse(*groupMembers_, QStringLiteral("LayGPI.DBF"));
        layerGroups_->SetOrder(QStringLiteral("NAME"));
        groupMembers_->SetOrder(QStringLiteral("NR"));
        return true;
    }
    // Without OPEN, or after a refused OPEN or a CLOSE, the other verbs answer true without doing
    // anything.
    if (!layerGroups_)
        return true;
    if (c.verb == u"SKIP_GRUPPE") {
        layerGroups_->Skip(1);
        positionMembers();
    } else if (c.verb == u"SKIP_LAYER") {
        groupMembers_->Skip(1);
        // The next member belongs to another group, so the member table is moved past its last
        // record to end of file, and LAYERNAME then reads the empty record.
        if (groupMembers_->FieldGet(kLgNr).toNumber() != layerGroups_->FieldGet(kLgNr).toNumber()) {
            groupMembers_->GoBottom();
            groupMembers_->Skip(1);
        }
    } else if (c.verb == u"INIT_GRUPPE") {
        // The argument is upper-cased but not trimmed before the seek on the NAME order.
        if (!layerGroups_->Seek(Value(upper(c.argument)))) {
            platform::warningBox(QStringLiteral("Layergruppe"), QStringLiteral("Ich habe die Layergruppe ") +
                                                                    c.argument + QStringLiteral(" nicht gefunden!"));
            return false;
        }
        positionMembers();
    } else if (c.verb == u"CLOSE") {
        groupMembers_->Close();
        layerGroups_->Close();
        groupMembers_.reset();
        layerGroups_.reset();
    }
    return true;
}

// ---- Requests ----

QString ZEMT_DDESERVER::DATAREQUEST(const QString &topic, const QString &item)
{
    // Unknown topics and items answer an empty text. Every answer loses its leading blanks,
    // including a number's padding.
    const QString name = upper(topic);
    const QString wanted = upper(item);
    QString answer;
    if (name == u"FESTSETZUNG")
        answer = requestFestsetzung(wanted);
    else if (name == u"SYSTEM")
        answer = requestSystem(wanted);
    else if (name == u"ZUORDNUNG")
        answer = wanted == u"CODE_NR" && landUse_ && landUse_->Used() ? trimmedField(landUse_.get(), "CODE_NR")
                                                                     : QString();
    else if (name == u"LAYERGRUPPEN")
        answer = requestLayergruppen(wanted);
    return platform::LTrim(answer);
}

QString ZEMT_DDESERVER::requestFestsetzung(const QString &item)
{
    reopenClosedCatalogue();
    tolvadb::dbFestsetz *catalogue = catalogue_.get();
    const int pos = catalogue ? catalogue->FieldPos(Symbol(item)) : 0;
    // Any item containing "LTYP" is a line-type lookup, not a plain field read. An unknown field
    // answers empty without a box.
    if (item.contains(QStringLiteral("LTYP"))) {
        if (pos <= 0)
            return {};
        // A line-type number of at most four digits, sought as the number
        // order's key.
        const Value value = catalogue->FieldGet(pos);
        // A field value of 12 gives "12", which is sought as Str(12, 4, 0). An empty or longer
        // value fails the digit test and shows the warning.
        const QString number =
            value.isNumeric() ? QString::number(value.toInteger()) : platform::AllTrim(value.toString());
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
        if (digits.match(number).hasMatch() && lineTypes_ &&
            lineTypes_->Seek(Value(platform::Str(number.toInt(), 4, 0))))
            return trimmedField(lineTypes_.get(), "LINDAT") + u'|' + trimmedField(lineTypes_.get(), "LTYP");
        platform::warningBox(QStringLiteral("Linientyp-Abfrage"),
                             QStringLiteral("Der Linientyp-Schlüssel ") + number +
                                 QStringLiteral(" existiert nicht in der Datenbank!") + kCrLf +
                                 QStringLiteral("Bitte überprüfen Sie den Eintrag in der Objektverwaltung!"));
        return {};
    }
    // Wanted and on the screen: HIDEPOPUP hides the window but leaves it
    // wanted, and the add-on must then hear "0".
    if (item == u"POPUPVISIBLE")
        return popup_ && popup_->VISIBLE() && popup_->isShown() ? QStringLiteral("1") : QStringLiteral("0");
    if (item == u"VNDRL_CODE" || item == u"14_CODE") {
        if (!codeMap_) {
            platform::messages().show(platform::MessageKind::Information, QStringLiteral("Daten-Update"),
                                      QStringLiteral("Schlüsselnummer-Update nicht möglich, Datenbank noch nicht "
                                                     "geöffnet!"));
            return {};
        }
        // Reads the code map's current record, so a SEARCH_CODE_* must come before.
        return trimmedField(codeMap_.get(), item == u"VNDRL_CODE" ? "CODE_VDR" : "CODE_14");
    }
    if (pos <= 0)
        return {};
    return zemtValueText(catalogue->FieldGet(pos), catalogue->Fields().at(pos - 1));
}

QString ZEMT_DDESERVER::requestSystem(const QString &item) const
{
    // ZOD-PFAD is the program directory itself; the other four folders are derived from it.
    const QString zod = platform::folderValue(platform::xbase::programDirectory());
    if (item == u"ZOD-PFAD")
        return zod;
    for (const char *folder : {"SYS", "GFK", "USR", "PRG"}) {
        if (item == QLatin1String(folder) + QLatin1String("-PFAD"))
            return derivedFolder(zod, QLatin1String(folder));
    }
    // Without an owner callback the active project is empty.
    if (item == u"AKTIVES-PROJEKT")
        return owner_.activeProject ? owner_.activeProject() : QString();
    // LAUFWERK: there are no drive letters here, so no drive to name.
    return {};
}

QString ZEMT_DDESERVER::requestLayergruppen(const QString &item)
{
    if (item != u"NAME" && item != u"LAYERNAME")
        return {};
    // Both tables are tested, and the box appears on every request until OPEN succeeds.
    if (!layerGroups_ || !groupMembers_) {
        platform::warningBox(QStringLiteral("Layergruppen"), QStringLiteral("Datenbank wurde noch nicht geöffnent!"));
        return {};
    }
    // LAYERNAME is answered from the member table's LAYER field.
    return item == u"NAME" ? trimmedField(layerGroups_.get(), "NAME") : trimmedField(groupMembers_.get(), "LAYER");
}

}  // namespace vandrel
