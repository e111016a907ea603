// Bus layer pieces that need no bus: names, class ids, server commands, the
// caller guard and member dispatch.

#include "platform/bus/callerguard.h"
#include "platform/bus/classes.h"
#include "platform/bus/classid.h"
#include "platform/bus/names.h"
#include "sampleobject.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace bus = platform::bus;
using platform::Value;

namespace {

bool isValidBusName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return name.size() <= 255 && form.match(name).hasMatch();
}

bool isValidObjectPath(const QString &path)
{
    static const QRegularExpression form(QStringLiteral("^(/[A-Za-z0-9_]+)+$"));
    return form.match(path).hasMatch();
}

TEST(DdeNames, EscapeKeepsLettersAndDigitsAndEncodesTheRest)
{
    const struct {
        const char *service;
        const char *element;
    } cases[] = {
        {"ZEMT", "SZEMT"},
        {"zemt", "SZEMT"},
        {"autocad.r14.dde", "SAUTOCAD_002ER14_002EDDE"},
        {"Grünzug Süd", "SGR_00DCNZUG_0020S_00DCD"},
        {"GRÜNZUG SÜD", "SGR_00DCNZUG_0020S_00DCD"},
        {"GRUeNZUG_SUeD", "SGRUENZUG_005FSUED"},
        {"1. Änderung", "S1_002E_0020_00C4NDERUNG"},
        {"Straße", "SSTRA_00DFE"},
    };
    for (const auto &c : cases) {
        const QString service = QString::fromUtf8(c.service);
        EXPECT_EQ(bus::ddeServiceElement(service), QString::fromUtf8(c.element)) << c.service;
        EXPECT_TRUE(isValidBusName(bus::ddeBusName(service))) << c.service;
        EXPECT_TRUE(isValidObjectPath(bus::ddeObjectPath(service))) << c.service;
    }
}

TEST(DdeNames, DistinctNamesNeverShareABusName)
{
    const QStringList names{QStringLiteral("A B"), QStringLiteral("A_B"), QStringLiteral("A_0020B"),
                            QStringLiteral("AB"), QStringLiteral("Strasse"), QStringLiteral("Straße"),
                            QStringLiteral("A.B"), QStringLiteral("A-B")};
    QSet<QString> busNames;
    for (const QString &n : names)
        busNames.insert(bus::ddeBusName(n));
    EXPECT_EQ(busNames.size(), names.size());
}

TEST(DdeNames, LongNamesAreHashedWithinTheBusLimit)
{
    const QString longName(200, QChar(0x00E4));  // 200 times ä
    const QString element = bus::ddeServiceElement(longName);
    EXPECT_TRUE(element.startsWith(QLatin1Char('H')));
    EXPECT_TRUE(isValidBusName(bus::ddeBusName(longName)));
    EXPECT_EQ(element, bus::ddeServiceElement(QString(200, QChar(0x00C4))));  // case still ignored
    EXPECT_NE(element, bus::ddeServiceElement(QString(201, QChar(0x00E4))));
    EXPECT_TRUE(bus::ddeBusName(QString()).isEmpty());
    EXPECT_TRUE(bus::ddeObjectPath(QString()).isEmpty());
}

TEST(ClassIds, ParseAndFormat)
{
    const bus::ClassId id = bus::ClassId::fromString(QStringLiteral(" {6b1e2f40-7c3a-4d8e-9a51-3f2c8d0e4b17} "));
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(id.toString(), QStringLiteral("{6B1E2F40-7C3A-4D8E-9A51-3F2C8D0E4B17}"));
    EXPECT_EQ(id.hex(), QStringLiteral("6B1E2F407C3A4D8E9A513F2C8D0E4B17"));
    EXPECT_EQ(id, bus::ClassId::fromString(QStringLiteral("6B1E2F40-7C3A-4D8E-9A51-3F2C8D0E4B17")));
    EXPECT_TRUE(isValidBusName(id.busName()));
    EXPECT_TRUE(isValidObjectPath(id.objectPath()));
    for (const char *bad : {"", "{}", "{6B1E2F40-7C3A-4D8E-9A51-3F2C8D0E4B17", "6B1E2F40-7C3A-4D8E-9A51",
                            "{6B1E2F40-7C3A-4D8E-9A51-3F2C8D0E4B1Z}"})
        EXPECT_TRUE(bus::ClassId::fromString(QString::fromLatin1(bad)).isNull()) << bad;
}

TEST(ServerCommands, SplitWithoutAShell)
{
    const QSet<QString> files{QStringLiteral("/opt/my app/vandrel"), QStringLiteral("/opt/my"),
                              QStringLiteral("/usr/bin/tool")};
    const auto isFile = [&](const QString &p) { return files.contains(p); };
    const struct {
        const char *command;
        const char *program;
        QStringList arguments;
    } cases[] = {
        {"\"/opt/my app/vandrel\" /Automation", "/opt/my app/vandrel", {"/Automation"}},
        {"/opt/my app/vandrel /Automation", "/opt/my app/vandrel", {"/Automation"}},
        {"/usr/bin/tool", "/usr/bin/tool", {}},
        {"  /usr/bin/tool   --clsid {X}  /Automation ", "/usr/bin/tool", {"--clsid", "{X}", "/Automation"}},
        {"/nowhere/x /Automation", "/nowhere/x", {"/Automation"}},
        {"/usr/bin/tool \"a b\" c", "/usr/bin/tool", {"a b", "c"}},
        {"/usr/bin/tool; rm -rf /", "/usr/bin/tool;", {"rm", "-rf", "/"}},
        {"", "", {}},
        // Inside quotes "" is one quote.
        {"\"/opt/my app/vandrel\" /Automation --home \"/a \"\"b\"\"/ZOD\"", "/opt/my app/vandrel",
         {"/Automation", "--home", "/a \"b\"/ZOD"}},
        {"\"/opt/\"\"q\"\"/v\" x", "/opt/\"q\"/v", {"x"}},
        {"/usr/bin/tool \"\" \"\"\"\" a\\\"b c\"", "/usr/bin/tool", {"", "\"", "a\\b c"}},
    };
    for (const auto &c : cases) {
        const bus::ServerCommand s = bus::parseServerCommand(QString::fromUtf8(c.command), isFile);
        EXPECT_EQ(s.program, QString::fromUtf8(c.program)) << c.command;
        EXPECT_EQ(s.arguments, c.arguments) << c.command;
    }

    // Any word survives being quoted into a command and split again.
    const QStringList words{"/opt/vandrel/bin/vandrel", "/home/a/Pläne neu/ZOD", "/a/\"b\"/ZOD", "\"", "\"\"",
                            "a\\", "\\\"", "", " ", "tab\tin", "line\nbreak", "--home", "ends\"", "\"starts"};
    for (const QString &program : {words[0], words[1], words[2], words[12]}) {
        QString command = bus::quoteCommandWord(program);
        for (const QString &w : words)
            command += QLatin1Char(' ') + bus::quoteCommandWord(w);
        const bus::ServerCommand s = bus::parseServerCommand(command, [](const QString &) { return false; });
        EXPECT_EQ(s.program, program) << command.toStdString();
        EXPECT_EQ(s.arguments, words) << command.toStdString();
    }
    EXPECT_EQ(bus::quoteCommandWord(QStringLiteral("/opt/vandrel/bin/vandrel")), QStringLiteral("/opt/vandrel/bin/vandrel"));
}

TEST(CallerGuard, RefusesOtherUsersAndUnknownCallers)
{
    int lookups = 0;
    bus::CallerGuard guard(
        [&](const QString &sender, const QDBusConnection &) -> std::optional<uint> {
            ++lookups;
            if (sender == QLatin1String(":1.7"))
                return 1000u;
            if (sender == QLatin1String(":1.8"))
                return 0u;
            return std::nullopt;
        },
        1000);
    const QDBusConnection none(QStringLiteral("no-connection"));
    const auto from = [](const char *sender) {
        return QDBusMessage::createMethodCall(QString::fromLatin1(sender), QStringLiteral("/x"), QString(),
                                              QStringLiteral("M"));
    };
    EXPECT_TRUE(guard.allows(from(":1.7"), none));
    EXPECT_FALSE(guard.allows(from(":1.8"), none));
    EXPECT_FALSE(guard.allows(from(":1.9"), none));
    EXPECT_TRUE(guard.allows(from(""), none));  // our own connection's calls
    EXPECT_TRUE(guard.allows(from(":1.7"), none));
    EXPECT_EQ(lookups, 3);  // each caller is looked up once
}

TEST(AutomationObject, MembersByNameWithoutCase)
{
    const auto sample = std::make_shared<bustest::Sample>();
    EXPECT_EQ(sample->get(QStringLiteral("nAmE")), Value("Sample"));
    EXPECT_EQ(sample->put(QStringLiteral("COUNTER"), 5), Value(5));
    EXPECT_EQ(sample->put(QStringLiteral("counter"), "x"), Value(5));  // the setter keeps numbers only
    EXPECT_EQ(sample->get(QStringLiteral("Counter")), Value(5));
    EXPECT_EQ(sample->call(QStringLiteral("add"), {2, 3.5}), Value(5.5));
    EXPECT_EQ(sample->invoke(bus::InvokeKind::Get, QStringLiteral("ADD"), {1, 1}), Value(2));
    EXPECT_EQ(sample->invoke(bus::InvokeKind::Call, QStringLiteral("name"), {}), Value("Sample"));

    const struct {
        bus::InvokeKind kind;
        const char *member;
        std::vector<Value> args;
    } refused[] = {
        {bus::InvokeKind::Get, "Nothing", {}},
        {bus::InvokeKind::Put, "Name", {"x"}},
        {bus::InvokeKind::Put, "Add", {1}},
        {bus::InvokeKind::Get, "Name", {1}},
        {bus::InvokeKind::Put, "Counter", {}},
    };
    for (const auto &r : refused)
        EXPECT_THROW(sample->invoke(r.kind, QString::fromLatin1(r.member), r.args), bus::DispatchError) << r.member;
    EXPECT_EQ(sample->memberNames().first(), QStringLiteral("Name"));
}

}  // namespace
