// vandrel-automation: calls members of an automation object from the command line.

#include "platform/bus/automationclient.h"
#include "platform/bus/classes.h"
#include "platform/core/clock.h"
#include "platform/core/xbstring.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

using platform::Value;
using platform::ValueType;
namespace bus = platform::bus;

const char kUsage[] =
    "usage: vandrel-automation [--active] [--timeout SECONDS] (PROGID | --clsid GUID)\n"
    "                          OPERATION [: OPERATION]...\n"
    "       vandrel-automation --register PROGID GUID COMMAND\n"
    "       vandrel-automation --unregister PROGID\n"
    "  get MEMBER [ARG...]   read a property (or call a method) and print the result\n"
    "  put MEMBER VALUE      assign a property and print the value it then holds\n"
    "  call MEMBER [ARG...]  call a method and print the result\n"
    "  members               print the object's member names\n"
    "An operation after \":\" acts on the object that the one before returned, else on\n"
    "the same object as the one before. Without --active the class's registered server\n"
    "is started when nobody serves it; with --active only a running one is used.\n"
    "Arguments are text; typed forms: int:N num:X bool:true|false date:YYYYMMDD (date:\n"
    "for the empty date) nil: str:TEXT (text that looks like a typed form or \":\").\n"
    "Results: text as it is, numbers, .T./.F., NIL, dates as dd.mm.yyyy, arrays as\n"
    "{a, b}, objects as \"object PATH\".\n"
    "--register writes the ProgID's class registration (server COMMAND) into the\n"
    "registry store, --unregister removes it.\n"
    "Exit status: 0 done, 1 usage, 2 error of the automation client layer, 3 exception\n"
    "raised by the server (stderr: subsystem: description).\n";

// Prints the help text to stderr and returns 1, the exit status for wrong usage.
int usage()
{
    std::fputs(kUsage, stderr);
    return 1;
}

// Thrown by parseArgument for a typed form with bad text. main catches it and exits with 1.
struct BadArgument {
    QString text;
};

// Converts one command-line argument into a Value. Without a colon, or with the colon first
// (":x"), the text stays as it is. "str:" returns the rest unchanged. "nil:" gives Nil only when
// nothing follows it, so "nil:x" stays plain text, as does any unknown prefix such as "C:\a". A
// known prefix with bad text throws, for example "int:abc", "bool:yes" or a date that is not
// exactly eight valid characters. "date:" alone gives the empty date.
Value parseArgument(const QString &arg)
{
    const qsizetype colon = arg.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return arg;
    const QString type = arg.left(colon);
    const QString text = arg.mid(colon + 1);
    bool ok = true;
    if (type == QLatin1String("str"))
        return text;
    if (type == QLatin1String("nil") && text.isEmpty())
        return {};
    if (type == QLatin1String("int")) {
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return n;
    } else if (type == QLatin1String("num")) {
        const double d = text.toDouble(&ok);
        if (ok)
            return d;
    } else if (type == QLatin1String("bool")) {
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
        ok = false;
    } else if (type == QLatin1String("date")) {
        if (text.isEmpty())
            return Value(platform::Date{});
        const QDate d = platform::SToD(text);
        if (d.isValid() && text.size() == 8)
            return Value(d);
        ok = false;
    } else {
        return arg;  // not a typed form: plain text such as "C:\\a" or "a:b"
    }
    throw BadArgument{arg};
}

// Renders a result as text. Strings inside arrays are quoted, so an array holding a and 1 prints
// as {"a", 1}. Floats print with 15 significant digits. An object that is not a remote object
// prints "object ?". CodeBlock and any other type fall through to debugString.
QString format(const Value &v, bool nested = false)
{
    switch (v.type()) {
    case ValueType::Nil:
        return QStringLiteral("NIL");
    case ValueType::Logic:
        return v.toLogic() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case ValueType::Integer:
        return QString::number(v.toInteger());
    case ValueType::Float:
        return QString::number(v.toNumber(), 'g', 15);
    case ValueType::String:
    case ValueType::Symbol:
        return nested ? QLatin1Char('"') + v.toString() + QLatin1Char('"') : v.toString();
    case ValueType::Date:
        return platform::DToC(v.toDate().date);
    case ValueType::Array: {
        QStringList items;
        if (const auto a = v.toArray())
            for (const Value &item : *a)
                items.append(format(item, true));
        return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case ValueType::Object: {
        const auto remote = v.objectAs<bus::RemoteObject>();
        return QStringLiteral("object ") + (remote ? remote->path() : QStringLiteral("?"));
    }
    case ValueType::CodeBlock:
        break;
    }
    return v.debugString();
}

void print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    // Flushing after every line lets earlier results appear even if a later call hangs until its
    // timeout or fails.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    // A timeout covers all the calls from here on.
    const platform::Stopwatch started;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--register")) {
        // The id is read before the size check. A missing GUID gives an empty string, which parses
        // to a null id and also leads to usage. A failed registry write exits with 2.
        const bus::ClassId id = bus::ClassId::fromString(args.value(2));
        if (args.size() != 4 || id.isNull())
            return usage();
        return bus::registerLocalServer(args[1], id, args[3]) ? 0 : 2;
    }
    if (args.value(0) == QLatin1String("--unregister")) {
        if (args.size() != 2)
            return usage();
        return bus::unregisterLocalServer(args[1]) ? 0 : 2;
    }
    bool active = false;
    bus::ClientOptions options;
    bus::ClassId clsid;
    QString progId;
    // Consumes leading "--" options. --timeout and --clsid also take the next argument, and either
    // one without a value is a usage error.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (opt == QLatin1String("--active")) {
            active = true;
        } else if (opt == QLatin1String("--timeout") && !args.isEmpty()) {
            bool ok = false;
            const int seconds = args.takeFirst().toInt(&ok);
            if (!ok || seconds <= 0)
                return usage();
            options.callTimeout = std::chrono::seconds(seconds);
            // The timeout is measured from the stopwatch started at program entry, so one budget
            // covers creation and every call instead of restarting with each call.
            options.timeoutFrom = started;
        } else if (opt == QLatin1String("--clsid") && !args.isEmpty()) {
            clsid = bus::ClassId::fromString(args.takeFirst());
            if (clsid.isNull())
                return usage();
        } else {
            return usage();
        }
    }
    // With --clsid no ProgID is taken, so everything that remains is operations.
    if (clsid.isNull()) {
        if (args.isEmpty())
            return usage();
        progId = args.takeFirst();
    }
    // Split the operations at ":".
    QList<QStringList> operations{{}};
    for (const QString &a : args) {
        if (a == QLatin1String(":"))
            operations.append(QStringList());
        else
            operations.last().append(a);
    }
    // Every operation is checked before any object is created or called, so a malformed later
    // operation causes no side effects on the server.
    for (const QStringList &op : operations) {
        const QString verb = op.value(0);
        const bool ok = (verb == QLatin1String("get") && op.size() >= 2) ||
                        (verb == QLatin1String("call") && op.size() >= 2) ||
                        (verb == QLatin1String("put") && op.size() == 3) ||
                        (verb == QLatin1String("members") && op.size() == 1);
        if (!ok)
            return usage();
    }

    try {
        bus::RemoteObjectRef target;
        // With --active, only a running server is attached. Otherwise the object is created, and
        // its registered server is started when needed.
        if (!clsid.isNull())
            target = active ? bus::attachClass(clsid, options) : bus::createClass(clsid, options);
        else
            target = active ? bus::GetActiveObject(progId, options) : bus::CreateObject(progId, options);
        for (const QStringList &op : operations) {
            const QString verb = op.first();
            if (verb == QLatin1String("members")) {
                for (const QString &name : target->memberNames())
                    print(name);
                continue;
            }
            std::vector<Value> values;
            // Argument parsing starts at index 2, because index 0 is the verb and index 1 is the
            // member name.
            for (qsizetype i = 2; i < op.size(); ++i)
                values.push_back(parseArgument(op.at(i)));
            Value result;
            if (verb == QLatin1String("get"))
                result = target->get(op.at(1), values);
            else if (verb == QLatin1String("call"))
                result = target->call(op.at(1), values);
            else
                result = target->put(op.at(1), values.front());
            print(format(result));
            // An object result becomes the target of the next operation. Any other result leaves
            // the target unchanged.
            if (const auto next = result.objectAs<bus::RemoteObject>())
                target = next;
        }
    } catch (const BadArgument &e) {
        std::fprintf(stderr, "vandrel-automation: not a valid argument: %s\n", e.text.toUtf8().constData());
        return 1;
    } catch (const bus::AutomationError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Exceptions raised by the server exit with 3. All other client-layer errors exit with 2.
        return e.kind() == bus::AutomationError::Kind::Server ? 3 : 2;
    }
    return 0;
}
