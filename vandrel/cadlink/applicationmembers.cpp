/*
 * Answers automation clients' requests on the server's automation object. addAutomationMembers
 * registers lambdas that turn each argument into text with argumentText and call one shared
 * ApplicationMembers instance. Folder answers derive from the server's working directory. Requests
 * are logged through logRequest. A refused request is handed to refuseCall. The instance's
 * CodeConversions members go onto the same object.
 */
#include "vandrel/cadlink/applicationmembers.h"

#include "platform/bus/automation.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "vandrel/base/automationserver.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/services.h"
#include "vandrel/base/utilities.h"
#include "vandrel/cadlink/codeconversions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace vandrel {

using platform::Value;

namespace {

const QString kCaption = QStringLiteral("Plandora Vandrel");

QString trimUpper(const QString &text)
{
    return platform::upperCp1252(platform::AllTrim(text));
}

// Not empty, ".", ".." nor holding a folder separator.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// "|" is the clients' line break.
QString withLineBreaks(QString text)
{
    return text.replace(QLatin1Char('|'), QLatin1String("\r\n"));
}

}  // namespace

QString argumentText(const std::vector<Value> &args, std::size_t index)
{
    // A missing argument, like an array, object or nil, gives empty text.
    if (index >= args.size())
        return {};
    const Value &v = args[index];
    switch (v.type()) {
        case platform::ValueType::String:
        case platform::ValueType::Symbol:
            return v.toString();
        case platform::ValueType::Integer:
            return QString::number(v.toInteger());
        case platform::ValueType::Float:
            // 15 significant digits, e.g. 0.1 gives "0.1". Logic values give ".T." or ".F.", and
            // an empty date gives empty text.
            return QString::number(v.toNumber(), 'g', 15);
        case platform::ValueType::Logic:
            return v.toLogic() ? QStringLiteral(".T.") : QStringLiteral(".F.");
        case platform::ValueType::Date:
            return v.toDate().isEmpty() ? QString() : platform::DToC(v.toDate().date);
        default:
            return {};
    }
}

QString plainFileIn(const QString &folder, const QString &name)
{
    // A name such as "..", "a/b" or "..\x" gives empty text without looking at the file system.
    return isPlainName(name) ? platform::findExisting(platform::joinPath(folder, name)) : QString();
}

void logRequest(const QString &request)
{
    // A client may send megabytes in one call; the log keeps their start and size.
    constexpr qsizetype kMaxLogged = 1000;
    // E.g. a request of 5000 characters logs its first 1000 followed by "... (gekürzt, 5000
    // Zeichen)".
    QString line = QStringLiteral("ActiveX-Anfrage: ") + request.left(kMaxLogged);
    if (request.size() > kMaxLogged)
        line += QStringLiteral("... (gekürzt, %1 Zeichen)").arg(request.size());
    LOGGING(line);
}

ApplicationMembers::ApplicationMembers(AutomationServer &server, ApplicationMemberHooks hooks)
    : server_(server), hooks_(std::move(hooks)), conversions_(std::make_shared<CodeConversions>())
{
}

ApplicationMembers::~ApplicationMembers() = default;

QString ApplicationMembers::GETSYSTEMINFO(const QString &key)
{
    // Keys are trimmed and upper-cased, e.g. " sys-pfad" gives "SYS-PFAD". An unknown key gives an
    // empty answer.
    const QString k = trimUpper(key);
    const QString home = server_.WORKINGDIRECTORY();
    QString answer;
    if (k == QLatin1String("LAUFWERK")) {
        // There are no drive letters: the drive part of a path is empty.
        answer.clear();
    } else if (k == QLatin1String("ZOD-PFAD")) {
        answer = home;
    } else if (k == QLatin1String("SYS-PFAD") || k == QLatin1String("GFK-PFAD") || k == QLatin1String("USR-PFAD") ||
               k == QLatin1String("PRG-PFAD") || k == QLatin1String("DGM-PFAD")) {
        // The first three letters name the folder, e.g. "GFK-PFAD" gives derivedFolder(home,
        // "GFK").
        answer = derivedFolder(home, k.left(3));
    } else if (k == QLatin1String("AKTIVES-PROJEKT")) {
        QString name;
        // Without a dispatchable application window the name stays empty, and projectKey of it is
        // returned.
        if (const auto window = server_.APPLICATIONWINDOW().objectAs<platform::bus::Dispatchable>())
            name = window->invoke(platform::bus::InvokeKind::Get, QStringLiteral("AKTIVESPROJEKT"), {}).toString();
        // Transliterated first, so that the answer is upper case throughout.
        answer = projectKey(name);
    }
    logRequest(QStringLiteral("GetSystemInfo ") + k);
    return answer;
}

void ApplicationMembers::SHOWGESETZ(const QString &name)
{
    // E.g. " bau" gives "BAU" and then "BAU.HLP". A name with ".HLP" inside but not at its end,
    // such as "X.HLP.TXT", gets no suffix and is refused.
    const QString law = trimUpper(name);
    logRequest(QStringLiteral("ShowGesetz ") + law);
    const QString sys = derivedFolder(server_.WORKINGDIRECTORY(), QStringLiteral("SYS"));
    QString fileName = law;
    if (!fileName.contains(QLatin1String(".HLP")))
        fileName += QLatin1String(".HLP");
    // Only a help file of the SYS folder: the name comes from a client.
    const bool lawName = fileName.endsWith(QLatin1String(".HLP")) && isPlainName(fileName);
    const QString path = lawName ? plainFileIn(sys, fileName) : QString();
    // Refused names and files not found both show the "nicht gefunden" box; only the log tells
    // them apart.
    if (path.isEmpty()) {
        const QString missing = sys + fileName + QStringLiteral(" nicht gefunden!");
        LOGGING(lawName ? missing : QStringLiteral("Gesetzestext abgelehnt: ") + law);
        platform::infoBox(kCaption, missing);
        refuseCall(missing);
    }
    // The showLaw hook gets only the file name part. Without the hook the full path is opened by
    // the desktop.
    const bool shown = hooks_.showLaw ? hooks_.showLaw(platform::fileNamePart(path))
                                      : openWithDesktop(QUrl::fromLocalFile(path), kCaption);
    if (!shown)
        refuseCall(QStringLiteral("Der Gesetzestext ") + path + QStringLiteral(" konnte nicht geöffnet werden."));
}

void ApplicationMembers::SHOWMESSAGE(const QString &type, const QString &text)
{
    logRequest(QStringLiteral("ShowMessage ") + type + QLatin1Char(' ') + text);
    const QString kind = trimUpper(type);
    // E.g. "a|b" is shown as two lines.
    const QString lines = withLineBreaks(text);
    if (kind == QLatin1String("INFO"))
        platform::infoBox(kCaption, lines);
    else if (kind == QLatin1String("WARNING"))
        platform::warningBox(kCaption, lines);
    else if (kind == QLatin1String("ERROR"))
        platform::errorBox(kCaption, lines);
    else if (kind == QLatin1String("ZEMT_INFO")) {
        // ZEMT_INFO does nothing when the showInfo hook is unset.
        if (hooks_.showInfo)
            hooks_.showInfo();
    } else {
        const QString why = QStringLiteral("Messagebox vom Typ ") + kind + QStringLiteral(" nicht verfügbar!");
        LOGGING(why);
        platform::infoBox(QStringLiteral("Programmfehler"), why);
        refuseCall(why);
    }
}

int ApplicationMembers::COPY(const QString &text)
{
    logRequest(QStringLiteral("Copy (Clipboard)") + text);
    // Only a GUI application has a clipboard.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(withLineBreaks(text));
    }
    return 1;
}

std::shared_ptr<ApplicationMembers> addAutomationMembers(AutomationServer &server, ApplicationMemberHooks hooks)
{
    auto members = std::make_shared<ApplicationMembers>(server, std::move(hooks));
    auto &o = *server.automationObject();
    using Args = std::vector<Value>;
    o.addMethod(QStringLiteral("GETSYSTEMINFO"),
                [members](const Args &a) { return Value(members->GETSYSTEMINFO(argumentText(a, 0))); });
    o.addMethod(QStringLiteral("SHOWGESETZ"), [members](const Args &a) {
        members->SHOWGESETZ(argumentText(a, 0));
        return Value();
    });
    o.addMethod(QStringLiteral("SHOWMESSAGE"), [members](const Args &a) {
        members->SHOWMESSAGE(argumentText(a, 0), argumentText(a, 1));
        return Value();
    });
    o.addMethod(QStringLiteral("COPY"), [members](const Args &a) { return Value(members->COPY(argumentText(a, 0))); });
    // Shares the ownership of members, which holds the conversions.
    CodeConversions::addMembers(o, std::shared_ptr<CodeConversions>(members, &members->conversions()));
    return members;
}

}  // namespace vandrel
