// The application DDE server on the bus, with vandrel-dde acting as the
// CAD-side add-on.
#include "addon.h"
#include "zemtfixture.h"

#include "tests/vandrel/support/dictionary_fixture.h"

#include "platform/bus/automationclient.h"

#include <QFileInfo>

#include <QProcess>
#include <functional>
#include <map>
#include <utility>

using namespace vandrel;
using zemtaddon::addOn;
using zemtaddon::Outcome;
using platform::Symbol;
using platform::Value;
namespace bus = platform::bus;

namespace {

// Every test here starts with the ZemtTest home and a server already serving on the session bus,
// so addOn conversations reach it the way a separate process would.
class ZemtBus : public OnTheBus<ZemtTest> {};

}  // namespace

TEST_F(ZemtBus, AddOnPositionsAndReadsTheCatalogue)
{
    // The first word is the topic and the rest come in verb/argument pairs. Each request adds one
    // line to o.lines in order and an execute adds none, so five requests give five lines. The
    // lower-case topic and item are still answered, and after skip the same CODE_NR request reads
    // the next record, 01120.
    const Outcome o = addOn({"festsetzung", "execute", "01110", "request", "CODE_NR", "request", "typus", "request",
                             "L_F_FAR", "execute", "skip", "request", "CODE_NR", "request", "POPUPVISIBLE"});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(o.lines, QStringList({"01110", "Kleinsiedlungsgebiete (WS)", "11", "01120", "0"}));

    // A key that is not there: the box, and the add-on hears it was not found.
    const Outcome missing = addOn({"FESTSETZUNG", "execute", "99999", "request", "CODE_NR"});
    // The failed execute gives exit code 5; the request after it still yields one empty line, and
    // the search box is the only message recorded.
    EXPECT_EQ(missing.exitCode, 5);
    EXPECT_EQ(missing.lines, QStringList({""}));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Suche...");

    // An unknown topic ends the run with exit code 3.
    EXPECT_EQ(addOn({"NOSUCHTOPIC", "request", "X"}).exitCode, 3);
}

TEST_F(ZemtBus, SettingsMessagesAndAttributeTablesOverTheBus)
{
    const Outcome system = addOn({"SYSTEM", "request", "zod-pfad", "request", "AKTIVES-PROJEKT"});
    ASSERT_EQ(system.exitCode, 0) << system.err.toStdString();
    // The project name comes from the owner's activeProject callback set up in makeOwner.
    EXPECT_EQ(system.lines, QStringList({platform::folderValue(zod), "Neubaugebiet Süd"}));

    // Only the first two bars split the argument into section acad and key Pfad; the value keeps
    // its own bar, as read back under section ACAD.
    EXPECT_EQ(addOn({"PLANDORA_INI", "execute", "acad|Pfad|C:\\a|b"}).exitCode, 0);
    EXPECT_EQ(outside::vexastd::IniFileSpec(zod + "/Plandora.INI").GetString("ACAD", "Pfad"), "C:\\a|b");

    // After the kind, the remaining parts become the box text joined by CR LF; messages is cleared
    // afterwards so the attribute-table checks count from zero.
    EXPECT_EQ(addOn({"MESSAGES", "execute", "INFO|erste|zweite"}).exitCode, 0);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].text, "erste\r\nzweite");
    messages.clear();

    // Refusals end their conversation as not done.
    EXPECT_EQ(addOn({"SACHDATEN", "execute", "NEWFILE|/tmp/fremd"}).exitCode, 5);
    // The table name bilanz and the NAME field of this conversation stay with the server although
    // the Q field is refused, since the next conversation creates and appends without naming them
    // again.
    EXPECT_EQ(addOn({"SACHDATEN", "execute", "NEWFILE|bilanz", "execute", "NEWFIELD|NAME|C|12", "execute",
                     "NEWFIELD|X|Q|5"})
                  .exitCode,
              5);
    const Outcome sach = addOn({"SACHDATEN", "execute", "CREATE", "execute", "APPEND", "execute", "NAME|Wiese"});
    ASSERT_EQ(sach.exitCode, 0) << sach.err.toStdString();
    // The first two boxes come from the two refusals; the third comes from the successful
    // conversation and carries the table name and 1.
    ASSERT_EQ(messages.entries().size(), 3);
    EXPECT_EQ(messages.entries()[0].caption, "Plandora Vandrel Fehler");
    EXPECT_EQ(messages.entries()[1].caption, "Plandora Vandrel Fehler");
    EXPECT_EQ(messages.entries()[2].text, "bilanz\r\n1");
    // The refused path outside the program home left no file behind.
    EXPECT_FALSE(QFile::exists("/tmp/fremd.DBF"));
    platform::xbase::Table t;
    // A fresh table handle on zod/bilanz sees the appended value, so the write reached the file.
    ASSERT_TRUE(t.Open(zod + "/bilanz", true, true));
    EXPECT_EQ(t.FieldGetTrim("NAME").toString(), "Wiese");
}

// Boxes that end the server while the first of them waits, as when its window
// goes meanwhile.
class EndingMessages final : public platform::MessageService {
public:
    // Installs itself as the platform message service for its lifetime; the destructor sets the
    // service to null, not back to whatever was installed before.
    explicit EndingMessages(std::function<void()> end) : end_(std::move(end)) { platform::setMessageService(this); }
    ~EndingMessages() override { platform::setMessageService(nullptr); }
    platform::MessageAnswer show(platform::MessageKind, const QString &caption, const QString &, QObject *,
                                 platform::MessageAnswer) override
    {
        // Every box is recorded, so captions also counts any box shown after the end.
        captions << caption;
        if (end_)
            std::exchange(end_, {})();
        return platform::MessageAnswer::Ok;
    }
    QStringList captions;

private:
    std::function<void()> end_;
};

TEST_F(ZemtBus, TheServerMayGoWhileACallbackWaitsInABox)
{
    // The box of MESSAGES is the command; CREATE and OPEN are not carried out.
    const QList<std::pair<QStringList, int>> conversations = {
        {{"MESSAGES", "execute", "INFO|Hallo"}, 0},
        {{"SACHDATEN", "execute", "NEWFILE|neu", "execute", "NEWFIELD|NAME|C|12", "execute", "CREATE"}, 5},
        {{"SACHDATEN", "execute", "OPEN|neu"}, 5},
    };
    for (const auto &[conversation, exitCode] : conversations) {
        // The first pass uses the server OnTheBus started; later passes start a new one because
        // the previous pass ended it.
        if (!server) {
            start();
            ASSERT_TRUE(server->serveOnBus());
        }
        // The callback drops the server while that server is still inside its own box, within the
        // conversation it is serving.
        EndingMessages ending([this] { server.reset(); });
        const Outcome o = addOn(conversation);
        EXPECT_EQ(o.exitCode, exitCode) << o.err.toStdString();
        // Nothing of the server was touched after its box: one box, no table.
        EXPECT_EQ(ending.captions.size(), 1) << conversation.join(' ').toStdString();
        EXPECT_FALSE(server);
        EXPECT_FALSE(QFile::exists(zod + "/neu.DBF"));
        settle();
        EXPECT_EQ(addOn({"SYSTEM", "request", "ZOD-PFAD"}).exitCode, 2);  // the service ended with the server
    }
}

TEST_F(ZemtBus, AHostileAddOnCannotEmptyTheProgramsTablesNorWriteThroughALink)
{
    QFile fremd(home.path() + "/fremd.dbf");
    // A table outside the program home and a link to it inside, so a write through link.dbf would
    // change fremd.dbf.
    ASSERT_TRUE(platform::xbase::Table::Create(fremd.fileName(), {{"NAME", 'C', 10, 0}}));
    ASSERT_TRUE(QFile::link(fremd.fileName(), zod + "/link.dbf"));
    const QByteArray fremdBefore = [&] {
        fremd.open(QIODevice::ReadOnly);
        return fremd.readAll();
    }();
    // Closed here so the later open for the comparison can succeed.
    fremd.close();
    std::map<QString, QByteArray> before;
    // A snapshot of every shipped table's bytes, compared after all refusals to show none was
    // emptied or rewritten.
    for (const char *name : {"ZEMT.DBF", "PROJEKTE.DBF", "ObjProf.DBF", "STRUCTURE.DBF", "DATABASE.DBF", "LayGp.DBF",
                             "ZEMTSTD.DBF"}) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        before[name] = f.readAll();
    }
    // Each refusal ends its conversation as not done.
    for (const auto &[name, bytes] : before) {
        // NEWFILE with a shipped name, extension included, must not create over it, and OPEN of it
        // must not allow APPEND.
        const Outcome created = addOn(
            {"SACHDATEN", "execute", "NEWFILE|" + name, "execute", "NEWFIELD|ID|C|10", "execute", "CREATE"});
        EXPECT_EQ(created.exitCode, 5) << name.toStdString();
        const Outcome opened = addOn({"SACHDATEN", "execute", "OPEN|" + name, "execute", "APPEND"});
        EXPECT_EQ(opened.exitCode, 5) << name.toStdString();
    }
    // Opening the link is refused as well, so nothing is written through it.
    EXPECT_EQ(addOn({"SACHDATEN", "execute", "OPEN|link", "execute", "APPEND", "execute", "NAME|fremd"}).exitCode, 5);
    for (const auto &[name, bytes] : before) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll(), bytes) << name.toStdString();
    }
    ASSERT_TRUE(fremd.open(QIODevice::ReadOnly));
    EXPECT_EQ(fremd.readAll(), fremdBefore);
    // No attribute table is left open on the server after the refusals.
    EXPECT_EQ(server->OSACHDATEN(), nullptr);
}

TEST_F(ZemtBus, AnAttributeWriteThatFailsReachesTheAddOnAsNotProcessed)
{
    // One record, erste, is made so the table file has a known size.
    const Outcome made = addOn({"SACHDATEN", "execute", "NEWFILE|sach7", "execute", "NEWFIELD|NAME|C|20", "execute",
                                "CREATE", "execute", "APPEND", "execute", "NAME|erste"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    messages.clear();
    {
        // A full disk: the table cannot grow by a record.
        const dictionary_fixture::FileSizeLimit full(rlim_t(QFileInfo(zod + "/sach7.DBF").size()));
        const Outcome o = addOn({"SACHDATEN", "execute", "APPEND", "execute", "NAME|zweite"});
        EXPECT_EQ(o.exitCode, 5);
        // The add-on reports the refusal in its error output with the words not processed.
        EXPECT_TRUE(o.err.contains("not processed")) << o.err.toStdString();
    }
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Plandora Vandrel Fehler");
    EXPECT_TRUE(messages.entries()[0].text.startsWith("In die Tabelle "));
    EXPECT_TRUE(messages.entries()[0].text.contains("/sach7.DBF kann kein Satz angehängt werden!\r\n"))
        << messages.entries()[0].text.toStdString();
    // The record before keeps its value; the add-on's next run appends.
    EXPECT_EQ(addOn({"SACHDATEN", "execute", "NAME|erste", "execute", "APPEND", "execute", "NAME|dritte"}).exitCode,
              5);
    EXPECT_EQ(addOn({"SACHDATEN", "execute", "APPEND", "execute", "NAME|dritte"}).exitCode, 0);
    platform::xbase::Table t;
    ASSERT_TRUE(t.Open(zod + "/sach7", true, true));
    QStringList names;
    for (t.GoTop(); !t.EoF(); t.Skip(1))
        names << t.FieldGetTrim("NAME").toString();
    EXPECT_EQ(names, QStringList({"erste", "dritte"}));
}

TEST_F(ZemtBus, UpdateServerRegistersTheNewCataloguesFields)
{
    // The profile Linien exists in the profile table but takes effect only once the INI selects it
    // and UPDATESERVER runs.
    addLineProfile();
    ini->WriteString("System", "Profil", "Linien");
    server->UPDATESERVER();
    const Outcome o = addOn({"FESTSETZUNG", "execute", "03040", "request", "S_LTYP", "request", "TYPUS"});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    // S_LTYP is stored as the number 2 but comes back as line-type text, so the server reads the
    // new catalogue's reference fields after the update.
    EXPECT_EQ(o.lines, QStringList({"acad.lin|BORDER", "Baulinie"}));
}
