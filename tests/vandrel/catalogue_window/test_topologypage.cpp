// The page "Topologie": the kind buttons and the symbol box as the record
// shows them, the user's clicks, the faults it survives, and its pictures.

#include "pagefixture.h"

#include "vandrel/catalogue/objverwpictures.h"
#include "vandrel/catalogue/wdtaobjverwart.h"

#include <QCheckBox>
#include <QPushButton>

using namespace pagetest;
using vandrel::WDTAOBJVERWART;

namespace {

// Each test opens the catalogue and adds the Topologie page plus a CountingPage, whose request
// counter shows whether the symbol page was told of a change.
class TopologyPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        openCatalogue();
        page = addPage<WDTAOBJVERWART>(1);
        symbols = addPage<CountingPage>(4);
    }
    // The pressed kind button: 0 none, 1 area, 2 line, 3 point.
    int pressed() const
    {
        // Returns -1 when more than one button is checked, e.g. area and point checked give 1 at
        // i=0, then -1 at i=2, so a case expecting a single kind fails.
        const QList<QPushButton *> buttons = {page->ui.RDBFLAECHE, page->ui.RDBLINIE, page->ui.RDBPUNKT};
        int which = 0;
        for (int i = 0; i < 3; ++i)
            if (buttons[i]->isChecked())
                which = which ? -1 : i + 1;
        return which;
    }

    WDTAOBJVERWART *page = nullptr;
    CountingPage *symbols = nullptr;
};

}  // namespace

TEST_F(TopologyPageTest, ShowsTheRecordWithoutWritingIt)
{
    struct Case {
        const char *key;
        int flaeche;
        const char *mitsymb;
        int ntopo;
        int pressed;
        bool boxChecked;
        bool boxEnabled;
        bool allDisabled;
    };
    // Only an area (kind 1) enables the symbol box; a record with FLAECHE 0 derives NTOPO 0 and
    // keeps the page editable unless it is a group, which derives 99 and disables every control.
    const Case cases[] = {
        {"01110", 2, "1", 2, 2, true, false, false},  // a line keeps its check mark, disabled
        {"01120", 1, "1", 1, 1, true, true, false},
        {"01130", 1, "0", 1, 1, false, true, false},
        {"01140", 3, "", 3, 3, false, false, false},
        {"01100", 0, "1", 0, 0, true, false, false},  // a sub-group without kind, a new entry
        {"01000", 0, "", 99, 0, false, false, true},  // a group: nothing to edit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Every case uses MODE "MARKI", so the mode never decides the kind here.
        const long record = add({{"CODE_NR", c.key}, {"FLAECHE", c.flaeche}, {"MITSYMB", c.mitsymb}, {"MODE", "MARKI"}});
        showEntry(record, *page);
        EXPECT_EQ(host->state.NTOPO, c.ntopo);
        EXPECT_EQ(pressed(), c.pressed);
        EXPECT_EQ(page->ui.CHKSYMB->isChecked(), c.boxChecked);
        EXPECT_EQ(page->ui.CHKSYMB->isEnabled(), c.boxEnabled);
        EXPECT_EQ(page->ALLCONTROLSDISABLED(), c.allDisabled);
        EXPECT_EQ(page->ui.RDBLINIE->isEnabled(), !c.allDisabled);
        // server.writes lists the field names written since it was last cleared; empty means
        // showing the record stored nothing.
        EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
        // The recheck decides the same from the state alone.
        page->Notify(vandrel::kNotifyRecheck);
        // After kNotifyRecheck, the box and the all-disabled flag must come out the same as when
        // the record was shown.
        EXPECT_EQ(page->ui.CHKSYMB->isEnabled(), c.boxEnabled);
        EXPECT_EQ(page->ALLCONTROLSDISABLED(), c.allDisabled);
    }
    // Displaying records must neither beep nor ask the symbol page for anything.
    EXPECT_EQ(messages.beeps(), 0);
    EXPECT_EQ(symbols->requests, 0);
}

TEST_F(TopologyPageTest, KindClicksSetTheKindAndTheWindowStateAndPointSetsItsCode)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MITSYMB", "1"}, {"MODE", "FL_FL"}});
    showEntry(record, *page);
    ASSERT_TRUE(page->ui.CHKSYMB->isEnabled());

    struct Step {
        QPushButton *button;
        int kind;
        bool boxEnabled;
        const char *mode;
    };
    // Point writes MODE "PUNKT" at once, and choosing another kind afterwards leaves it there
    // rather than restoring "FL_FL".
    const Step steps[] = {
        {page->ui.RDBLINIE, 2, false, "FL_FL"},
        {page->ui.RDBFLAECHE, 1, true, "FL_FL"},
        {page->ui.RDBPUNKT, 3, false, "PUNKT"},  // at once, before any save
        {page->ui.RDBLINIE, 2, false, "PUNKT"},  // not given back
        {page->ui.RDBFLAECHE, 1, true, "PUNKT"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.kind);
        // Clearing the writes here makes each step's expected list cover only its own click.
        server.writes.clear();
        s.button->click();
        EXPECT_EQ(pressed(), s.kind);
        EXPECT_EQ(server.FieldGet(Symbol("FLAECHE")).toNumber(), s.kind);
        EXPECT_EQ(host->state.NTOPO, s.kind);
        EXPECT_EQ(page->ui.CHKSYMB->isEnabled(), s.boxEnabled);
        // The box keeps its mark and MITSYMB its value.
        EXPECT_TRUE(page->ui.CHKSYMB->isChecked());
        EXPECT_EQ(field("MITSYMB"), QStringLiteral("1"));
        EXPECT_EQ(field("MODE").trimmed(), QString::fromLatin1(s.mode));
        // Every click writes FLAECHE; only the point click (kind 3) also writes MODE.
        QStringList expected{QStringLiteral("FLAECHE")};
        if (s.kind == 3)
            expected << QStringLiteral("MODE");
        EXPECT_EQ(server.writes, expected);
    }
    // Kind clicks, unlike the symbol box, never ask the symbol page for anything.
    EXPECT_EQ(symbols->requests, 0);
}

TEST_F(TopologyPageTest, SymbolBoxWritesItsFlagAndTellsTheSymbolPageAtOnce)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MITSYMB", "0"}});
    showEntry(record, *page);
    ASSERT_TRUE(host->state.LNOSYMBOL);
    // The record starts with MITSYMB "0", so the first click checks the box and the second clears
    // it again.
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check);
        const int before = symbols->requests;
        page->ui.CHKSYMB->click();
        EXPECT_EQ(page->ui.CHKSYMB->isChecked(), check);
        EXPECT_EQ(field("MITSYMB"), QString::fromLatin1(check ? "1" : "0"));
        EXPECT_EQ(host->state.LNOSYMBOL, !check);
        // Each click must raise the symbol page's request count by exactly one.
        EXPECT_EQ(symbols->requests, before + 1);
    }
}

using TopologyPageFaultTest = PageTest;

TEST_F(TopologyPageFaultTest, AFieldTheTableLacksEndsTheReloadWithABeep)
{
    // A catalogue without MITSYMB and MODE.
    platform::xbase::FieldList fields;
    // The table gets every catalogue field except MITSYMB and MODE, so reading or writing those
    // fails.
    for (const auto &f : catalogueFields())
        if (f.name != QLatin1String("MITSYMB") && f.name != QLatin1String("MODE"))
            fields.push_back(f);
    openCatalogue(fields);
    auto *page = addPage<WDTAOBJVERWART>(1);
    // Reads the value of the bound FLAECHE group rather than the buttons, because the reload stops
    // before the buttons are set.
    const auto pressed = [page] { return page->ui.FLAECHE->GetValue(); };

    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 2}});
    showEntry(record, *page);
    // At least one beep, since showing the entry may reload more than once.
    EXPECT_GE(messages.beeps(), 1);
    messages.clear();
    page->Notify(platform::data::kNotifyRecordChange);
    // A single record change gives exactly one beep and adds no message entry.
    EXPECT_EQ(messages.beeps(), 1);
    EXPECT_TRUE(messages.entries().isEmpty());
    // The bound group was filled before the fault.
    EXPECT_EQ(pressed(), Value(2));
    // The recheck reads no field.
    page->Notify(vandrel::kNotifyRecheck);
    // No new beep, because the recheck works from the state and not from the table.
    EXPECT_EQ(messages.beeps(), 1);
    // The point's code cannot be stored: nothing is said, the kind is set.
    page->ui.RDBPUNKT->click();
    // The point click still sets the kind in the state and in FLAECHE, even though storing its
    // MODE fails silently.
    EXPECT_EQ(host->state.NTOPO, 3);
    EXPECT_EQ(server.FieldGet(Symbol("FLAECHE")).toNumber(), 3);
    EXPECT_EQ(messages.beeps(), 1);
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(TopologyPageTest, KindButtonsShowTheirPicturesOnBlack)
{
    struct Case {
        QPushButton *button;
        const char *resource;
        QColor motif;  // a colour the motif must hold
    };
    const Case cases[] = {
        {page->ui.RDBFLAECHE, "BMPOVFLAECHE1", QColor(255, 127, 0)},
        {page->ui.RDBLINIE, "BMPOBJVERWLINIE", QColor(255, 0, 0)},
        {page->ui.RDBPUNKT, "ICOOBJVERWPUNKT", QColor(0, 255, 0)},
    };
    QList<QImage> seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resource);
        // The resource names are lowercased before the lookup.
        const QImage image = vandrel::objVerwPictureImage(QString::fromLatin1(c.resource).toLower());
        ASSERT_EQ(image.size(), QSize(64, 64));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
        // Scans the pixels until one of them matches the motif colour.
        bool holds = false;
        for (int y = 0; y < 64 && !holds; ++y)
            for (int x = 0; x < 64 && !holds; ++x)
                holds = image.pixelColor(x, y) == c.motif;
        EXPECT_TRUE(holds);
        // Each button must show a different picture.
        EXPECT_FALSE(seen.contains(image));
        seen << image;
        EXPECT_EQ(c.button->iconSize(), QSize(64, 64));
        // The button's icon, converted to the image's format, must match the resource pixel for
        // pixel.
        EXPECT_EQ(c.button->icon().pixmap(64, 64).toImage().convertToFormat(image.format()), image);
    }
    EXPECT_EQ(vandrel::BMPOBJVERWLINIE().size(), QSize(64, 64));
    // An unknown name is reported as absent and yields a null image.
    EXPECT_FALSE(vandrel::hasObjVerwPicture(QStringLiteral("BMPUNKNOWN")));
    EXPECT_TRUE(vandrel::objVerwPictureImage(QStringLiteral("BMPUNKNOWN")).isNull());
}
