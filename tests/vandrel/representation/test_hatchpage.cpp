// The page "Schraffur": the record's hatch values as the controls show them
// without writing, the halves opened by the hatch codes, the style radios
// and a double-clicked pattern writing HPNAME/HPNAME_F, the pattern files of
// the host's support path, the preview bitmap, and the hatch generator.

#include "tests/platform/bus/bustest.h"
#include "tests/vandrel/catalogue_window/pagefixture.h"

#include "platform/core/clock.h"
#include "platform/core/filenames.h"
#include "tools/cadhost/hostobjects.h"
#include "tools/cadhost/hoststate.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/catalogue/linetypes.h"
#include "vandrel/representation/hatchpattern.h"
#include "vandrel/representation/wdtaobjverwschraff.h"
#include "vandrel/representation/winkelcombo.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRadioButton>

using namespace pagetest;
using namespace std::chrono_literals;
using vandrel::WDTAOBJVERWSCHRAFF;

namespace {

// Character columns for the hatch page: two 50-wide names and four 10-wide fields for scales and
// angles, so an angle is kept as padded text.
platform::xbase::FieldList hatchFields()
{
    platform::xbase::FieldList fields = catalogueFields();
    for (const char *name : {"HPNAME", "HPNAME_F"})
        fields.push_back({name, 'C', 50, 0});
    for (const char *name : {"HPSCALE", "HPSCALE_F", "HPANG", "HPANG_F"})
        fields.push_back({name, 'C', 10, 0});
    return fields;
}

// A failed open fails the test, but ASSERT returns only from this helper, so the caller goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Ties the page to a fake host: the host's state supplies the support path and journal, a
// temporary registry is used, and the global AutoCAD services are replaced in SetUp and put back
// in TearDown.
class HatchPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Two pattern folders; the second lists a missing folder between them.
        ASSERT_TRUE(QDir().mkpath(folderA()));
        ASSERT_TRUE(QDir().mkpath(folderB()));
        // karo.pat has CRLF line ends and two patterns; the header "*STREIFEN," has no description
        // and is listed as the bare name.
        write(folderA() + "karo.pat", "*KARO, Karomuster\r\n0, 0,0, 0,1\r\n90, 0,0, 0,1\r\n*STREIFEN,\r\n0,0,0,0,2\r\n\x1A");
        write(folderA() + "Zeilen.PAT", "*ZEILEN\n0, 0,0, 0,0.5, 1,-0.5\n");
        // Pattern syntax in a .txt file, to show that only .PAT files are listed.
        write(folderA() + "liesmich.txt", "*NICHT,keine Musterdatei\n");
        // The same file name as in folderA in another case, with its own KARO, so listing and
        // lookup must keep the folders apart.
        write(folderB() + "KARO.PAT", "*KARO,zweite\n45,0,0,0,1\n");
        write(folderB() + "SCHUTZ.PAT", "*GESCHUETZT,schreibgesch\xFCtzt\n0,0,0,0,1\n");
        // Read-only for owner and group; the listing test expects it listed and read like any
        // other.
        QFile(folderB() + "SCHUTZ.PAT").setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        // Semicolon-separated; folderB loses its trailing slash here, which the page must add
        // back.
        supportPath(folderA() + ";" + dir.path() + "/fehlt;" + folderB().chopped(1));

        // Version 15.0 with the fake application as running host; getActiveObject and createObject
        // hand back the same object.
        acadState().host = Value(application);
        acadState().version = QStringLiteral("15.0");
        vandrel::AcadServices s = vandrel::defaultAcadServices();
        s.getActiveObject = [this](const QString &) { return Value(application); };
        s.createObject = s.getActiveObject;
        // Returns 7 only for the host's caption and 0 for any other title.
        s.findWindow = [this](const QString &title) -> quintptr { return title == state.caption ? 7 : 0; };
        // Maximising and raising only leave journal entries, so a test can check they happened.
        s.showMaximized = [this](quintptr) { state.journal(QStringLiteral("shown maximised")); };
        s.setForeground = [this](quintptr) { state.journal(QStringLiteral("to the front")); };
        vandrel::setAcadServices(std::move(s));
        openCatalogue(hatchFields());
        // The window reads the host's support path once when it opens.
        host->supportPath = vandrel::hostSupportPath();
    }
    void TearDown() override
    {
        // Runs after the base teardown and resets the global AcadState and services so later tests
        // start from the defaults.
        PageTest::TearDown();
        acadState() = vandrel::AcadState();
        vandrel::setAcadServices(vandrel::defaultAcadServices());
    }
    static vandrel::AcadState &acadState() { return vandrel::acadState(); }
    QString folderA() const { return dir.path() + "/muster a/"; }
    QString folderB() const { return dir.path() + "/Muster B/"; }
    // Changes what the fake host reports; the page sees it only when it reads the path again.
    void supportPath(const QString &path) { state.setSupportPath(path); }
    // Creates the page with the entry of that record current.
    WDTAOBJVERWSCHRAFF *create(long record = 0)
    {
        // Record 0 creates the page on whatever entry is current.
        if (record) {
            EXPECT_TRUE(server.GoTo(record));
        }
        return addPage<WDTAOBJVERWSCHRAFF>(5);
    }
    static QStringList texts(const platform::gui::ListBox *box)
    {
        QStringList out;
        // item() is 0-based while GetItemValue is 1-based, hence the shifted index here and the
        // plain one below.
        for (int i = 1; i <= box->ItemCount(); ++i)
            out << box->item(i - 1)->text();
        return out;
    }
    static QStringList values(const platform::gui::ListBox *box)
    {
        QStringList out;
        for (int i = 1; i <= box->ItemCount(); ++i)
            out << box->GetItemValue(i).toString();
        return out;
    }
    // The suffix of the pressed style radio of a group, "" for none.
    static QString pressed(const platform::gui::RadioButtonGroup *group)
    {
        const Value v = group->GetValue();
        // A group with nothing pressed gives a non-string value, which maps to "".
        return v.isString() ? v.toString() : QString();
    }
    // The box texts shown so far.
    QStringList boxes() const
    {
        QStringList out;
        for (const auto &e : messages.entries())
            out << e.caption + ": " + e.text;
        return out;
    }

    bustest::TemporaryRegistry registry;
    cadhost::HostState state{QStringLiteral("15")};
    // Made from state; the tests then read the host's visibility, commands and journal from state.
    std::shared_ptr<cadhost::Application> application = std::make_shared<cadhost::Application>(state);
};

}  // namespace

// Each case gives key, FLAECHE, MODE and both names, then the NTOPO the window derives, the style
// each group shows, and which control groups are enabled.
TEST_F(HatchPageTest, ShowsTheRecordWithoutWritingIt)
{
    struct Case {
        const char *key;
        int flaeche;
        const char *mode, *name, *nameF;
        int ntopo;
        const char *swStyle, *fStyle;
        bool swHalf, fHalf, fileGroup;
    };
    const Case cases[] = {
        {"01110", 1, "HA_FL", "KARO,_O", "", 1, ",_O", "", true, false, true},
        // The older forms count for black-and-white only.
        {"01120", 1, "FL_HA", "ANSI31,A", "ANSI31,A", 1, ",_O", "", false, true, true},
        {"01130", 1, "HA_HA", "x,i", "y,_n", 1, ",_I", ",_N", true, true, true},
        {"01140", 1, "HA_HA", "X,N", "Y,_I", 1, ",_N", ",_I", true, true, true},
        {"01150", 1, "HA_HA", "BARE", "", 1, "", "", true, true, true},
        {"01160", 1, "FL_RS", "KARO,_I", "KARO,_O", 1, ",_I", ",_O", false, false, false},
        {"01170", 2, "HA_HA", "KARO,_N", "KARO,_N", 2, ",_N", ",_N", false, false, false},
        {"01000", 0, "HA_HA", "KARO", "", 99, "", "", false, false, false},
    };
    // Made with a bare name current: opening the page writes nothing.
    const long first = add({{"CODE_NR", "01100"}, {"FLAECHE", 1}, {"MODE", "HA_HA"}, {"HPNAME", "KARO"}});
    // The first record's HPNAME has no style; showing it must not append one, and the pattern
    // target starts at "1".
    WDTAOBJVERWSCHRAFF *page = create(first);
    EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
    EXPECT_EQ(field("HPNAME"), QStringLiteral("KARO"));
    EXPECT_EQ(page->ui.RBGMUSTER->GetValue().toString(), QStringLiteral("1"));
    // 24 angles, the count the WinkelCombo test gets from FILLWINKEL(15).
    EXPECT_EQ(page->ui.HPANG->ItemCount(), 24);
    EXPECT_EQ(page->ui.HPANG_F->ItemCount(), 24);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const long record = add({{"CODE_NR", c.key},
                                 {"FLAECHE", c.flaeche},
                                 {"MODE", c.mode},
                                 {"HPNAME", c.name},
                                 {"HPNAME_F", c.nameF},
                                 {"HPSCALE", "2.5"},
                                 {"HPANG", "45"}});
        showEntry(record, *page);
        // NTOPO follows the entry: 1 for the areas, 2 for 01170 with FLAECHE 2, 99 for the group
        // 01000.
        ASSERT_EQ(host->state.NTOPO, c.ntopo);
        EXPECT_EQ(page->ui.HPNAME->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(page->ui.HPNAME_F->text(), QString::fromLatin1(c.nameF));
        EXPECT_EQ(page->ui.HPSCALE->text(), QStringLiteral("2.5"));
        EXPECT_EQ(page->ui.HPANG->currentText(), QStringLiteral("45"));
        // For SW, "ANSI31,A" presses ",_O" and "x,i" ",_I"; the same "ANSI31,A" in HPNAME_F
        // presses nothing, while "y,_n" presses ",_N", so case does not matter.
        EXPECT_EQ(pressed(page->ui.GRBOPTIONENSW), QString::fromLatin1(c.swStyle));
        EXPECT_EQ(pressed(page->ui.GRBOPTIONEN_F), QString::fromLatin1(c.fStyle));
        // HA_FL enables only SW, FL_HA only F, HA_HA both; FL_RS and any FLAECHE other than 1 also
        // disable the file and pattern group.
        afterEachNotice(*page, {vandrel::kNotifyRecheck}, [&] {
            for (QWidget *w : std::initializer_list<QWidget *>{page->ui.RDBSW, page->ui.HPNAME, page->ui.RDBNORMAL,
                                                               page->ui.HPANG, page->ui.PBPREVIEW,
                                                               page->ui.GRBOPTIONENSW})
                EXPECT_EQ(w->isEnabled(), c.swHalf) << w->objectName().toStdString();
            for (QWidget *w : std::initializer_list<QWidget *>{page->ui.RDBFARBE, page->ui.HPNAME_F,
                                                               page->ui.RDBIGNORE_F, page->ui.HPSCALE_F,
                                                               page->ui.FTMUSTER_F})
                EXPECT_EQ(w->isEnabled(), c.fHalf) << w->objectName().toStdString();
            for (QWidget *w : std::initializer_list<QWidget *>{page->ui.LSTFILES, page->ui.LSTMUSTER,
                                                               page->ui.PBLISTE, page->ui.PBPDGEN,
                                                               page->ui.RBGMUSTER})
                EXPECT_EQ(w->isEnabled(), c.fileGroup) << w->objectName().toStdString();
            // The tab image follows the file group, not the halves: 01110 has F off yet counts as
            // enabled.
            EXPECT_EQ(page->ALLCONTROLSDISABLED(), !c.fileGroup);
        });
        // Nothing is shown of the preview.
        EXPECT_TRUE(page->ui.PBPREVIEW->isHidden());
        EXPECT_TRUE(page->ui.PBPREVIEW_F->isHidden());
        EXPECT_TRUE(page->subPreview()->widget()->isHidden());
        EXPECT_TRUE(page->subPreviewF()->widget()->isHidden());
        expectNothingWritten();
    }
}

TEST_F(HatchPageTest, StyleClicksAndATakenPatternWriteTheVersionsName)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "HA_HA"}, {"HPNAME", "KARO"},
                             {"HPNAME_F", "ANSI31,_O   "}});
    WDTAOBJVERWSCHRAFF *page = create(record);
    showEntry(record, *page);
    // Fills LSTMUSTER directly, as choosing karo.pat in the file list would.
    page->READSCHRAFFMUSTER(folderA() + "karo.pat");
    ASSERT_EQ(texts(page->ui.LSTMUSTER), (QStringList{"KARO (Karomuster)", "STREIFEN"}));

    struct Step {
        std::function<void()> act;
        const char *name, *nameF;
    };
    // take selects a pattern by its value, the bare name, and fires the list's click handler.
    const auto take = [&](const char *pattern) {
        return [page, pattern] {
            page->ui.LSTMUSTER->SetValue(Value(QString::fromLatin1(pattern)));
            page->ListBoxClick({page, page->ui.LSTMUSTER, Symbol("LSTMUSTER")});
        };
    };
    // Worked through: RDBNORMAL turns "STREIFEN" into "STREIFEN,_N"; KARO keeps ",_N"; after
    // RDBFARBE the pattern goes to HPNAME_F with its ",_I"; a style on an empty name writes ",_O"
    // alone; RDBIGNORE rebuilds "ZEILEN  ,_O" as "ZEILEN,_I", dropping the inner blanks typing
    // left.
    const Step steps[] = {
        // No black-and-white style pressed yet: the bare name.
        {take("STREIFEN"), "STREIFEN", "ANSI31,_O"},
        {[&] { page->ui.RDBNORMAL->click(); }, "STREIFEN,_N", "ANSI31,_O"},
        {take("KARO"), "KARO,_N", "ANSI31,_O"},
        {[&] { page->ui.RDBIGNORE_F->click(); }, "KARO,_N", "ANSI31,_I"},
        // "Farbe" sends the next pattern to the colour version, with its style.
        {[&] { page->ui.RDBFARBE->click(); }, "KARO,_N", "ANSI31,_I"},
        {take("STREIFEN"), "KARO,_N", "STREIFEN,_I"},
        {[&] { page->ui.HPNAME->setText(QString()); }, "", "STREIFEN,_I"},
        {[&] { page->ui.RDBAUSSEN->click(); }, ",_O", "STREIFEN,_I"},
        {[&] { page->ui.HPNAME->setText(QStringLiteral("ZEILEN  ,_O  ")); }, "ZEILEN  ,_O", "STREIFEN,_I"},
        {[&] { page->ui.RDBIGNORE->click(); }, "ZEILEN,_I", "STREIFEN,_I"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.name) + " / " + s.nameF);
        s.act();
        EXPECT_EQ(field("HPNAME"), QString::fromLatin1(s.name));
        EXPECT_EQ(field("HPNAME_F"), QString::fromLatin1(s.nameF));
        // The edit may keep padding, so only its right-trimmed text is compared.
        EXPECT_EQ(platform::RTrim(page->ui.HPNAME->text()), QString::fromLatin1(s.name));
        EXPECT_EQ(page->ui.HPNAME_F->text(), QString::fromLatin1(s.nameF));
    }
    // The other version's radios did not move.
    EXPECT_EQ(pressed(page->ui.GRBOPTIONENSW), QStringLiteral(",_I"));
    EXPECT_EQ(pressed(page->ui.GRBOPTIONEN_F), QStringLiteral(",_I"));
    // After RDBFARBE the pattern target is "2", the F version.
    EXPECT_EQ(page->ui.RBGMUSTER->GetValue().toString(), QStringLiteral("2"));
    // An angle chosen from the list keeps its leading blanks.
    page->ui.HPANG->SetCurrentItemNo(4);
    EXPECT_EQ(server.FieldGet(Symbol("HPANG")).toString().left(3), QStringLiteral(" 45"));
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(HatchPageTest, PatternFilesOfTheSupportPath)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "HA_HA"}});
    WDTAOBJVERWSCHRAFF *page = create(record);
    // Sorted by name without case, equal names in folder order; a file's
    // value is its completed folder; the missing folder adds nothing, the
    // text file is no pattern file.
    EXPECT_EQ(texts(page->ui.LSTFILES), (QStringList{"karo.pat", "KARO.PAT", "SCHUTZ.PAT", "Zeilen.PAT"}));
    EXPECT_EQ(values(page->ui.LSTFILES), (QStringList{folderA(), folderB(), folderB(), folderA()}));
    // Every path entry is kept, the nonexistent one too, each ending in "/", folderB with its
    // slash restored.
    EXPECT_EQ(page->fileFolders(), (QStringList{folderA(), dir.path() + "/fehlt/", folderB()}));

    // Choosing a file lists its patterns; the read-only one too.
    const struct {
        const char *file;
        QStringList shown, names;
    } files[] = {
        {"karo.pat", {"KARO (Karomuster)", "STREIFEN"}, {"KARO", "STREIFEN"}},
        {"KARO.PAT", {"KARO (zweite)"}, {"KARO"}},
        {"SCHUTZ.PAT", {QStringLiteral("GESCHUETZT (schreibgeschützt)")}, {"GESCHUETZT"}},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        const int at = int(texts(page->ui.LSTFILES).indexOf(QString::fromLatin1(f.file)));
        ASSERT_GE(at, 0);
        // The shown text is NAME (description), or NAME alone without one; the value is the bare
        // name.
        page->ui.LSTFILES->setCurrentRow(at);  // as the user's click does
        EXPECT_EQ(texts(page->ui.LSTMUSTER), f.shown);
        EXPECT_EQ(values(page->ui.LSTMUSTER), f.names);
    }
    // A file gone since the list was made gives an empty pattern list.
    page->READSCHRAFFMUSTER(folderA() + "gibtsnicht.pat");
    EXPECT_EQ(page->ui.LSTMUSTER->ItemCount(), 0);

    // "Liste aktualisieren" reads the path again; the pattern list stays.
    page->READSCHRAFFMUSTER(folderB() + "KARO.PAT");
    // The path now holds only folderB and neu.PAT is added; the file list changes only when
    // PBLISTE rereads it, and LSTMUSTER keeps KARO.PAT's patterns.
    supportPath(folderB());
    write(folderB() + "neu.PAT", "*NEU\n0,0,0,0,1\n");
    page->ui.PBLISTE->click();
    EXPECT_EQ(texts(page->ui.LSTFILES), (QStringList{"KARO.PAT", "neu.PAT", "SCHUTZ.PAT"}));
    EXPECT_EQ(texts(page->ui.LSTMUSTER), QStringList{"KARO (zweite)"});

    // No support path at all (and no host): the root folder, which holds none here.
    supportPath(QString());
    // An empty path falls back to "/"; resetting AcadState, which drops the host, gives the same
    // fallback.
    page->FILLFILELIST();
    EXPECT_EQ(page->fileFolders(), QStringList{"/"});
    acadState() = vandrel::AcadState();
    page->FILLFILELIST();
    EXPECT_EQ(page->fileFolders(), QStringList{"/"});
    // Compared with a listing of "/" itself, since the test cannot know what the root holds.
    EXPECT_EQ(page->ui.LSTFILES->ItemCount(), int(platform::listFiles("/", "*.PAT").size()));
    EXPECT_TRUE(server.writes.isEmpty());
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(HatchPageTest, PreviewIsRenderedIntoTheKeysBitmap)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "HA_HA"}, {"HPNAME", "zeilen,_O"},
                             {"HPSCALE", " 2 "}, {"HPANG", "30"}, {"HPNAME_F", "SOLID,_N"}});
    WDTAOBJVERWSCHRAFF *page = create(record);
    showEntry(record, *page);
    // Bitmaps are named HA_<key>_<version>.BMP in the catalogue's folder.
    const QString sw = dir.path() + "/HA_01110_SW.BMP", f = dir.path() + "/HA_01110_F.BMP";
    EXPECT_EQ(page->previewFile("SW"), sw);

    // HPNAME "zeilen,_O" with scale " 2 " and angle 30 is found as ZEILEN and drawn Outer at 2 and
    // 30; HPNAME_F "SOLID,_N" with empty scale and angle uses 1, 0 and Normal.
    page->PBPREVIEW();
    page->PBPREVIEW_F();
    ASSERT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
    const auto expected = [&](const char *pattern, double scale, double angle, vandrel::hatch::HatchStyle style) {
        const vandrel::hatch::Found found = vandrel::hatch::findPatternInFolders(page->fileFolders(), pattern);
        EXPECT_TRUE(found.pattern);
        return vandrel::hatch::renderPreview(*found.pattern, style, scale, angle);
    };
    EXPECT_EQ(QImage(sw).convertToFormat(QImage::Format_RGB32),
              expected("ZEILEN", 2, 30, vandrel::hatch::HatchStyle::Outer));
    EXPECT_EQ(QImage(f).convertToFormat(QImage::Format_RGB32),
              expected("SOLID", 1, 0, vandrel::hatch::HatchStyle::Normal));
    EXPECT_TRUE(server.writes.isEmpty());
    // The colour pane draws its bitmap over its whole area.
    page->subPreviewF()->Surface()->resize(220, 120);
    QImage shown(220, 120, QImage::Format_RGB32);
    // Grey first, so a pixel the pane left undrawn could match neither white nor black.
    shown.fill(Qt::gray);
    {
        QPainter painter(&shown);
        page->subPreviewF()->Expose({&painter, shown.rect()});
    }
    EXPECT_EQ(shown.pixel(110, 70), qRgb(255, 255, 255));  // (10, 4): the triangle
    EXPECT_EQ(shown.pixel(110, 25), qRgb(0, 0, 0));        // (10, 8.5): the ring left out
    EXPECT_EQ(shown.pixel(30, 90), qRgb(255, 255, 255));   // (2, 2)

    // Every failure: the box with its cause, the bitmap as it was.
    QFile in(sw);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();
    // A bad number line, a pattern without lines and one too dense, all in folderA so the lookup
    // reaches them.
    write(folderA() + "kaputt.pat", "*KAPUTT\n0,0,0,eins,1\n*LEER\n*DICHT\n0,0,0,0,0\n");
    const struct {
        const char *pattern, *scale, *angle, *cause;
    } failures[] = {
        {"KAPUTT,_O", "1", "0", "fehlerhafte Zeile 2 in kaputt.pat: 0,0,0,eins,1"},
        {"LEER", "1", "0", "Schraffurmuster \"LEER\" in kaputt.pat enthält keine Linien"},
        {"GIBTSNICHT,_O", "1", "0", "Schraffurmuster \"GIBTSNICHT\" nicht gefunden"},
        {"DICHT,_O", "1", "0", "Schraffurmuster \"DICHT\" ist zu dicht"},
        {"ZEILEN,_O", "groß", "0", "ungültiger Faktor \"groß\""},
        {"ZEILEN,_X", "1", "0", "unbekannter Schraffurstil in \"ZEILEN,_X\""},
    };
    // Each failure must raise exactly one warning with its cause between the fixed lines and leave
    // the SW bitmap's bytes as before.
    for (const auto &c : failures) {
        SCOPED_TRACE(c.pattern);
        messages.clear();
        // Called directly with raw strings so that bad scales and unknown styles are reached as
        // well.
        page->CREATEPREVIEW(QString::fromUtf8(c.pattern), QString::fromUtf8(c.scale), QString::fromLatin1(c.angle),
                            "SW");
        ASSERT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::Warning);
        EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Schraffurvorschau"));
        EXPECT_EQ(messages.entries()[0].text,
                  QStringLiteral("Bei der Erzeugung der Schraffurvorschau ist ein Fehler aufgetreten.\r\n(") +
                      QString::fromUtf8(c.cause) +
                      QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet und "
                                     "\r\nstarten Sie die Funktion erneut!"));
        QFile again(sw);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), before);
    }

    // A bitmap that cannot be written.
    messages.clear();
    QFile::remove(f);
    // A directory in the bitmap's place makes the write fail; it must still be a directory
    // afterwards, so nothing replaced it.
    ASSERT_TRUE(QDir().mkdir(f));
    page->PBPREVIEW_F();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_TRUE(messages.entries()[0].text.contains(f + " kann nicht geschrieben werden"));
    EXPECT_TRUE(QFileInfo(f).isDir());

    // Without a key there is no bitmap to write.
    messages.clear();
    // Without CODE_NR there is no key, so no file such as HA__SW.BMP may be made.
    const long keyless = add({{"FLAECHE", 1}, {"MODE", "HA_HA"}, {"HPNAME", "SOLID"}});
    showEntry(keyless, *page);
    page->PBPREVIEW();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_TRUE(messages.entries()[0].text.contains(QStringLiteral("(keine gültige Schlüsselnummer)")));
    EXPECT_FALSE(QFile::exists(dir.path() + "/HA__SW.BMP"));
    EXPECT_TRUE(server.writes.isEmpty());
}

TEST_F(HatchPageTest, TheHatchGeneratorStartsInTheHost)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "HA_HA"}});
    WDTAOBJVERWSCHRAFF *page = create(record);
    showEntry(record, *page);
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    // Hidden, with an empty journal, so both the visibility change and its place before the
    // command are visible.
    state.visible = false;
    state.clearJournal();
    page->ui.PBPDGEN->click();
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.commands(), QStringList{"pdgen "});
    const QStringList journal = state.journalEntries();
    // Index of the first journal line containing part, or -1, so an absent entry also fails the
    // ordering check.
    const auto at = [&](const QString &part) {
        for (int i = 0; i < journal.size(); ++i)
            if (journal[i].contains(part))
                return i;
        return -1;
    };
    EXPECT_GE(at("Visible put"), 0);
    EXPECT_LT(at("Visible put"), at("SendCommand: pdgen "));

    // No host: said at once, nothing sent, nothing waited for.
    state.clearJournal();
    // Keeps the current fakes and makes only getActiveObject throw.
    vandrel::AcadServices none = vandrel::acadServices();
    none.getActiveObject = [](const QString &) -> Value { throw std::runtime_error("no host"); };
    vandrel::setAcadServices(none);
    page->ui.PBPDGEN->click();
    // The fake clock still at 0 shows the failing start does not wait for the host.
    EXPECT_EQ(clock.now(), 0ms);
    EXPECT_TRUE(state.journalEntries().isEmpty()) << state.journalEntries().join('\n').toStdString();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Schraffurgeneratorvorschau"));
    EXPECT_EQ(messages.entries()[0].text,
              QStringLiteral("Beim Start des Schraffurgenerators ist ein Fehler aufgetreten.\r\n"
                             "(keine Verbindung zu AutoCAD Map)\r\n"
                             "Bitte überprüfen Sie, ob AutoCAD Map\r\n"
                             "noch eine Eingabe erwartet und \r\n"
                             "starten Sie dann den Schraffurgenerator erneut!"));
    EXPECT_TRUE(server.writes.isEmpty());
}

// Entries are the step's multiples from 0 below 360, right-aligned to three characters, each value
// equal to its text.
TEST(WinkelCombo, AnglesOfTheStepRightAlignedInThreeCharacters)
{
    platform::gui::ensureApplication();
    vandrel::WINKELCOMBO combo;
    const auto entries = [&] {
        QStringList out;
        // Items are numbered from 1 and visited by making each current, so numbering and
        // value-text agreement are both checked.
        for (int i = 1; i <= combo.ItemCount(); ++i) {
            combo.SetCurrentItemNo(i);
            out << combo.CurrentItem();
            EXPECT_EQ(combo.CurrentValue().toString(), combo.CurrentItem());
        }
        return out;
    };
    // A new combo has item 1 current and a 30-degree list of 12 angles.
    EXPECT_EQ(combo.CurrentItemNo(), 1);
    EXPECT_EQ(entries(), (QStringList{"  0", " 30", " 60", " 90", "120", "150", "180", "210", "240", "270", "300",
                                      "330"}));
    // A 15-degree step gives 360 / 15 = 24 entries, from "  0" to "345".
    combo.FILLWINKEL(15);
    const QStringList fifteen = entries();
    ASSERT_EQ(fifteen.size(), 24);
    EXPECT_EQ(fifteen.first(), QStringLiteral("  0"));
    EXPECT_EQ(fifteen[1], QStringLiteral(" 15"));
    EXPECT_EQ(fifteen.last(), QStringLiteral("345"));
}
