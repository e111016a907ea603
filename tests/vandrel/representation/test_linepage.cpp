// The page "linear": the record's mode, side and blocks as the page shows
// them and which controls it opens; the user's clicks and edits writing the
// mode, the side and the block names and setting the window's line type and
// edge signature flag.

#include "tests/vandrel/catalogue_window/pagefixture.h"
#include "tests/vandrel/support/dwgfixture.h"

#include "vandrel/catalogue/objverwpictures.h"
#include "vandrel/representation/wdlgdwgchoice.h"
#include "vandrel/representation/wdtaobjverwdarstellunglin.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>

using namespace pagetest;
using vandrel::WDLGDWGCHOICE;
using vandrel::WDTAOBJVERWDARSTELLUNGLIN;

namespace {

// The edge signature page's place: remembers the window's flag whenever it
// is asked to recheck.
class EdgeSignaturePage : public vandrel::ObjVerwPage {
public:
    explicit EdgeSignaturePage(Window *owner) : ObjVerwPage(owner, 0) {}
    void Notify(int code, const Value &description = {}) override
    {
        if (code == vandrel::kNotifyStateChanged)
            heard << STATE().LSWRS;
        ObjVerwPage::Notify(code, description);
    }
    QList<bool> heard;
};

bool on(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_Disabled);
}

class LinePageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        platform::xbase::FieldList fields = catalogueFields();
        fields.push_back({"RSFP1VSZ", 'N', 2, 0});
        fields.push_back({"RSFP1ABR", 'N', 6, 2});
        fields.push_back({"RSFP1BREIT", 'N', 6, 2});
        fields.push_back({"SYMB", 'C', 50, 0});
        fields.push_back({"SYMB2", 'C', 50, 0});
        openCatalogue(fields);
        page = addPage<WDTAOBJVERWDARSTELLUNGLIN>(3);
        edge = addPage<EdgeSignaturePage>(6);
    }
    // The value of the pressed button of a group as text, "" for none.
    static QString pressed(const platform::gui::RadioButtonGroup *group)
    {
        const Value v = group->GetValue();
        return v.isNil() ? QString() : v.isNumeric() ? QString::number(v.toNumber()) : v.toString();
    }
    // Whether BMPSW shows the picture of that name; "" is an empty frame.
    bool shows(const char *picture) const
    {
        const QLabel *frame = page->ui.BMPSW;
        if (!*picture)
            return frame->pixmap().isNull();
        QPixmap canvas(frame->size());
        canvas.fill(Qt::black);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(canvas.rect(), vandrel::objVerwPicture(QString::fromLatin1(picture)));
        p.end();
        return frame->pixmap().toImage() == canvas.toImage();
    }
    // "S" when the side, offset and width controls are all open, "B" when the
    // block controls are, "M" for the mode group; a set half open is "?".
    QString openSets() const
    {
        const auto ui = page->ui;
        const QList<QWidget *> modes = {ui.RBGSW, ui.RDBSWLINIE, ui.RDBSWDOPPELPOLY, ui.RDBSWPOLYBLOCK,
                                        ui.RDBSWPOLYRS, ui.BMPSW};
        const QList<QWidget *> side = {ui.RBGVERSATZ, ui.RDBVERSRECHTS, ui.RDBVERSLINKS, ui.FTSWVERSATZ,
                                       ui.RSFP1ABR,   ui.FTSWBREITE,    ui.RSFP1BREIT};
        const QList<QWidget *> blocks = {ui.GRBAEBLOCK, ui.FTSWABLOCK, ui.SLESWABLOCK, ui.PBSWABLOCK,
                                         ui.FTSWEBLOCK, ui.SYMB2,      ui.PBSWEBLOCK,  ui.PBNEHMEABLOCK};
        QString out;
        for (const auto &[letter, set] : {std::pair{'M', modes}, std::pair{'S', side}, std::pair{'B', blocks}}) {
            const qsizetype open = std::count_if(set.begin(), set.end(), on);
            if (open == set.size())
                out += QLatin1Char(letter);
            else if (open)
                out += u'?';
        }
        return out;
    }
    // The colour half and the two value texts: hidden and disabled for good.
    void expectColourHalfGone() const
    {
        const auto ui = page->ui;
        for (QWidget *w :
             {static_cast<QWidget *>(ui.RBGFARBE), static_cast<QWidget *>(ui.RDBFKEINE),
              static_cast<QWidget *>(ui.RDBFLINIE), static_cast<QWidget *>(ui.RDBFDOPPELPOLY),
              static_cast<QWidget *>(ui.RDBFPOLYBLOCK), static_cast<QWidget *>(ui.FTLINIEF),
              static_cast<QWidget *>(ui.BMPF), static_cast<QWidget *>(ui.FTFVERSATZ),
              static_cast<QWidget *>(ui.SLEFVERSATZ), static_cast<QWidget *>(ui.FTFBREITE),
              static_cast<QWidget *>(ui.SLEFBREITE), static_cast<QWidget *>(ui.FTFABLOCK),
              static_cast<QWidget *>(ui.SLEFABLOCK), static_cast<QWidget *>(ui.PBFABLOCK),
              static_cast<QWidget *>(ui.FTFEBLOCK), static_cast<QWidget *>(ui.SLEFEBLOCK),
              static_cast<QWidget *>(ui.PBFEBLOCK), static_cast<QWidget *>(ui.FTDB), static_cast<QWidget *>(ui.FTRB)}) {
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
            EXPECT_FALSE(on(w)) << w->objectName().toStdString();
        }
    }

    WDTAOBJVERWDARSTELLUNGLIN *page = nullptr;
    EdgeSignaturePage *edge = nullptr;
};

}  // namespace

TEST_F(LinePageTest, ShowsTheRecordAndOpensTheModesControlsWithoutWritingIt)
{
    struct Case {
        const char *key;
        int flaeche;
        const char *mode;
        Value side;
        const char *symb, *symb2;
        int ntopo;
        const char *modePressed, *sidePressed;
        const char *picture;
        const char *open;
        const char *startBlock;
        int linientyp;
        bool lswrs;
    };
    const Case cases[] = {
        // A new line designation.
        {"03110", 2, "MARKI", Value(), "", "", 2, "MARKI", "", "BMPOVDARSTLINIE", "M", "", 1, false},
        {"03120", 2, "MARKI2", Value(1), "", "", 2, "MARKI2", "1", "BMPOVDARSTDOPPPOLY", "MS", "", 2, false},
        // From a line to an area: the whole half closes; the start block edit
        // shows no symbol of an area.
        {"01110", 1, "HA_FL", Value(1), "BAUM", "", 1, "MARKI", "1", "BMPOVDARSTLINIE", "", "", 0, false},
        {"03130", 2, "MARKI2", Value(-1), "", "", 2, "MARKI2", "-1", "BMPOVDARSTDOPPPOLYLI", "MS", "", 2, false},
        // No side stored: the left-hand picture, no side pressed.
        {"03140", 2, "MARKI2", Value(0), "", "", 2, "MARKI2", "", "BMPOVDARSTDOPPPOLYLI", "MS", "", 2, false},
        {"03150", 2, "MARKI3", Value(), "KREIS ", "QUADRAT", 2, "MARKI3", "", "BMPOVDARSTPOLYBLOCK", "MB", "KREIS",
         3, false},
        // A line code the page does not know: no mode, no picture, LINIENTYP 0;
        // the blocks close as for the plain polyline.
        {"03170", 2, "MARKI7", Value(), "", "", 2, "", "", "", "M", "", 0, false},
        {"02010", 3, "PUNKT", Value(), "BAUM", "", 3, "MARKI", "", "BMPOVDARSTLINIE", "", "", 0, false},
        {"03160", 2, "MARKI6", Value(1), "A", "B", 2, "MARKI6", "1", "BMPOVDARSTLINIEBLOCK", "M", "A", 4, true},
        // Case matters for the page: shown as the plain polyline, type 1.
        {"03180", 2, "marki2", Value(1), "", "", 2, "MARKI", "1", "BMPOVDARSTLINIE", "M", "", 1, false},
        {"03100", 0, "", Value(), "", "", 0, "MARKI", "", "BMPOVDARSTLINIE", "", "", 0, false},
        {"03190", 2, "MARKI3", Value(), "", "", 2, "MARKI3", "", "BMPOVDARSTPOLYBLOCK", "MB", "", 3, false},
        {"03000", 0, "MARKI3", Value(), "X", "", 99, "MARKI3", "", "BMPOVDARSTPOLYBLOCK", "", "", 3, false},
        {"03210", 2, "MARKI", Value(), "", "", 2, "MARKI", "", "BMPOVDARSTLINIE", "M", "", 1, false},
    };
    // All entries first: an append shows the new blank entry on the linked page.
    std::vector<long> records;
    for (const Case &c : cases)
        records.push_back(add({{"CODE_NR", c.key},
                               {"FLAECHE", c.flaeche},
                               {"MODE", c.mode},
                               {"RSFP1VSZ", c.side},
                               {"SYMB", c.symb},
                               {"SYMB2", c.symb2}}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.key);
        showEntry(records[i], *page);
        ASSERT_EQ(host->state.NTOPO, c.ntopo);
        afterEachNotice(*page, {vandrel::kNotifyRecheck}, [&] {
            EXPECT_EQ(pressed(page->RBGSW()), QString::fromLatin1(c.modePressed));
            EXPECT_EQ(pressed(page->RBGVERSATZ()), QString::fromLatin1(c.sidePressed));
            EXPECT_TRUE(shows(c.picture));
            EXPECT_EQ(openSets(), QString::fromLatin1(c.open));
            // The window's tab image: red exactly when nothing is open.
            EXPECT_EQ(page->ALLCONTROLSDISABLED(), !*c.open);
            EXPECT_EQ(page->ui.SLESWABLOCK->text(), QString::fromLatin1(c.startBlock));
            EXPECT_EQ(page->ui.SYMB2->text(), QString::fromLatin1(c.symb2));
            EXPECT_EQ(host->state.LINIENTYP, c.linientyp);
            EXPECT_EQ(host->state.LSWRS, c.lswrs);
        });
        expectColourHalfGone();
        EXPECT_TRUE(edge->heard.isEmpty());
        expectNothingWritten();
    }
}

TEST_F(LinePageTest, ClicksWriteModeAndSideAndTellTheEdgeSignaturePage)
{
    const long record = add({{"CODE_NR", "03110"}, {"FLAECHE", 2}, {"MODE", "MARKI"}});
    showEntry(record, *page);
    const auto ui = page->ui;
    struct Step {
        QAbstractButton *button;
        const char *mode;
        Value side;
        int linientyp;
        bool lswrs;
        qsizetype heard;
        const char *picture;
        const char *open;
    };
    const Step steps[] = {
        // No side yet: the right-hand picture, the side written as none.
        {ui.RDBSWDOPPELPOLY, "MARKI2", Value(), 2, false, 1, "BMPOVDARSTDOPPPOLY", "MS"},
        {ui.RDBVERSLINKS, "MARKI2", Value(-1), 2, false, 1, "BMPOVDARSTDOPPPOLYLI", "MS"},
        {ui.RDBVERSRECHTS, "MARKI2", Value(1), 2, false, 1, "BMPOVDARSTDOPPPOLY", "MS"},
        {ui.RDBVERSLINKS, "MARKI2", Value(-1), 2, false, 1, "BMPOVDARSTDOPPPOLYLI", "MS"},
        {ui.RDBSWPOLYBLOCK, "MARKI3", Value(-1), 3, false, 2, "BMPOVDARSTPOLYBLOCK", "MB"},
        {ui.RDBSWPOLYRS, "MARKI6", Value(-1), 4, true, 3, "BMPOVDARSTLINIEBLOCK", "M"},
        // Back to the double polyline: the side group still holds left.
        {ui.RDBSWDOPPELPOLY, "MARKI2", Value(-1), 2, false, 4, "BMPOVDARSTDOPPPOLYLI", "MS"},
        {ui.RDBSWLINIE, "MARKI", Value(-1), 1, false, 5, "BMPOVDARSTLINIE", "M"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.button->objectName().toStdString() + " " + s.mode);
        server.writes.clear();
        s.button->click();
        EXPECT_EQ(field("MODE"), QString::fromLatin1(s.mode));
        EXPECT_EQ(server.FieldGet(Symbol("RSFP1VSZ")).toNumber(), s.side.isNil() ? 0 : s.side.toNumber());
        EXPECT_EQ(server.table().fieldBytes(server.FieldPos(Symbol("RSFP1VSZ"))).trimmed().isEmpty(), s.side.isNil());
        EXPECT_EQ(server.writes.join(u' '), QStringLiteral("MODE RSFP1VSZ"));
        EXPECT_EQ(host->state.LINIENTYP, s.linientyp);
        EXPECT_EQ(host->state.LSWRS, s.lswrs);
        ASSERT_EQ(edge->heard.size(), s.heard);
        // The edge signature page rechecks with the flag already set.
        EXPECT_EQ(edge->heard.last(), s.lswrs);
        EXPECT_TRUE(shows(s.picture));
        EXPECT_EQ(openSets(), QString::fromLatin1(s.open));
        page->Notify(vandrel::kNotifyRecheck);
        EXPECT_EQ(openSets(), QString::fromLatin1(s.open));
        // A repaint keeps the picture drawn, also the right-hand one drawn
        // while no side is stored.
        page->Expose({});
        page->ui.BMPSW->resize(page->ui.BMPSW->size() + QSize(2, 2));
        page->Expose({});
        EXPECT_EQ(page->ui.BMPSW->pixmap().size(), page->ui.BMPSW->size());
        page->ui.BMPSW->resize(page->ui.BMPSW->size() - QSize(2, 2));
        page->Expose({});
        EXPECT_TRUE(shows(s.picture));
    }

    // Showing the record again and the timer's check write nothing.
    server.writes.clear();
    page->Notify(platform::data::kNotifyRecordChange);
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
    EXPECT_EQ(pressed(page->RBGSW()), QStringLiteral("MARKI"));
    EXPECT_EQ(pressed(page->RBGVERSATZ()), QStringLiteral("-1"));
}

TEST_F(LinePageTest, TheBlocksAreWrittenAsTypedAndCopied)
{
    const long line = add({{"CODE_NR", "03150"}, {"FLAECHE", 2}, {"MODE", "MARKI3"}, {"SYMB", "ALT"}});
    const long area = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "HA_FL"}, {"SYMB", "BAUM"}});
    showEntry(line, *page);
    const auto ui = page->ui;
    ASSERT_TRUE(ui.PBNEHMEABLOCK->isEnabled());

    // Typed: every change is written as it stands, blanks included.
    ui.SLESWABLOCK->setText(QStringLiteral(" NEU "));
    EXPECT_EQ(server.FieldGet(Symbol("SYMB")).toString().left(5), QStringLiteral(" NEU "));
    EXPECT_EQ(server.writes, QStringList{"SYMB"});
    // The arrow copies the start block into the end block and its field.
    server.writes.clear();
    ui.PBNEHMEABLOCK->click();
    EXPECT_EQ(ui.SYMB2->text(), QStringLiteral(" NEU "));
    EXPECT_EQ(server.FieldGet(Symbol("SYMB2")).toString().left(5), QStringLiteral(" NEU "));
    EXPECT_EQ(server.writes, QStringList{"SYMB2"});
    // An empty start block is copied as an empty end block.
    ui.SLESWABLOCK->clear();
    EXPECT_EQ(field("SYMB"), QString());
    ui.PBNEHMEABLOCK->click();
    EXPECT_EQ(ui.SYMB2->text(), QString());
    EXPECT_EQ(field("SYMB2"), QString());
    // The end block edit is bound to its field.
    ui.SYMB2->setText(QStringLiteral("ENDE"));
    EXPECT_EQ(field("SYMB2"), QStringLiteral("ENDE"));
    ASSERT_TRUE(server.Commit());

    // An area's symbol is not shown as a start block, and the emptied edit
    // does not reach the field.
    server.writes.clear();
    showEntry(area, *page);
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_EQ(ui.SLESWABLOCK->text(), QString());
    EXPECT_FALSE(on(ui.SLESWABLOCK));
    EXPECT_EQ(field("SYMB"), QStringLiteral("BAUM"));
    EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
}

TEST_F(LinePageTest, ChosenBlocksAreWrittenWhenNotBlank)
{
    // The chooser lists the support path's drawings; a blank name sorts first.
    const QString blocks = dir.path() + "/blocks";
    for (const char *name : {"Kreis.dwg", "pfeil.DWG", " .dwg"})
        ASSERT_TRUE(dwgfixture::writeFile(blocks + "/" + name, dwgfixture::dwgWithPreview()));
    host->supportPath = {dir.path() + "/missing", blocks};
    const long record =
        add({{"CODE_NR", "03150"}, {"FLAECHE", 2}, {"MODE", "MARKI3"}, {"SYMB", "ALT"}, {"SYMB2", "ALTENDE"}});
    showEntry(record, *page);
    const auto ui = page->ui;

    struct Step {
        QPushButton *button;
        int cell;  // 0: none clicked
        bool ok;
        const char *start, *end;
        const char *writes;
    };
    const Step steps[] = {
        {ui.PBSWABLOCK, 2, true, "KREIS", "ALTENDE", "SYMB"},
        {ui.PBSWEBLOCK, 3, true, "KREIS", "PFEIL", "SYMB2"},
        {ui.PBSWABLOCK, 3, false, "KREIS", "PFEIL", ""},
        // The blank drawing's name is no block.
        {ui.PBSWEBLOCK, 1, true, "KREIS", "PFEIL", ""},
        {ui.PBSWABLOCK, 0, false, "KREIS", "PFEIL", ""},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.button->objectName().toStdString() + " " + std::to_string(s.cell));
        server.writes.clear();
        int opened = 0;
        QTimer::singleShot(0, [&] {
            auto *chooser = dynamic_cast<WDLGDWGCHOICE *>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            ++opened;
            EXPECT_EQ(chooser->files().size(), 3u);
            const std::function<void()> cells[] = {
                [] {},
                [chooser] { chooser->OCXDWG1CLICK(); },
                [chooser] { chooser->OCXDWG2CLICK(); },
                [chooser] { chooser->OCXDWG3CLICK(); },
            };
            cells[s.cell]();
            if (s.ok)
                chooser->ui.PBOK->click();
            else
                chooser->ui.PBABBRUCH->click();
            if (chooser->isVisible())
                chooser->EndDialog(99);
        });
        s.button->click();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(ui.SLESWABLOCK->text(), QString::fromLatin1(s.start));
        EXPECT_EQ(ui.SYMB2->text(), QString::fromLatin1(s.end));
        EXPECT_EQ(field("SYMB"), QString::fromLatin1(s.start));
        EXPECT_EQ(field("SYMB2"), QString::fromLatin1(s.end));
        EXPECT_EQ(server.writes.join(u' '), QString::fromLatin1(s.writes));
    }
}
