// The page "flächenhaft": the record's codes and neutral choices as the two
// groups, boxes and pictures show them; the user's clicks writing MODE and
// the neutral fields and setting the window's flags.

#include "tests/vandrel/catalogue_window/pagefixture.h"

#include "vandrel/catalogue/objverwpictures.h"
#include "vandrel/representation/wdtaobjverwdarstellung.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

using namespace pagetest;
using vandrel::ObjVerwState;
using vandrel::WDTAOBJVERWDARSTELLUNG;

namespace {

class AreaPageTest : public PageTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the catalogue is opened, and the page is added only
        // after that, so each step finds what the one before it made.
        PageTest::SetUp();
        openCatalogue();
        page = addPage<WDTAOBJVERWDARSTELLUNG>(2);
    }
    // The code of the pressed visible button of a group, "" for none.
    static QString pressed(const platform::gui::RadioButtonGroup *group)
    {
        // The codes of all checked visible buttons are joined. One pressed button gives its code,
        // such as "HA". Two checked buttons would give both codes run together, so the test fails
        // instead of hiding it. A checked hidden button counts as none, which is why case 01120
        // with mode "KO_UM" expects "" for the black-and-white group.
        QString code;
        for (QAbstractButton *b : group->Buttons())
            if (b->isChecked() && !b->isHidden())
                code += group->ButtonValue(b).toString();
        return code;
    }
    // The picture of that name as the frame shows it; "" is the grey rectangle.
    static QImage framed(const QLabel *frame, const char *picture)
    {
        // The expected image is built to the frame's own size. An empty name is a plain grey fill.
        // Any other name is drawn over black, scaled to the whole canvas with smooth scaling. A
        // match needs the page to draw the same way.
        QPixmap canvas(frame->size());
        if (!*picture) {
            canvas.fill(QColor(192, 192, 192));
        } else {
            canvas.fill(Qt::black);
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(canvas.rect(), vandrel::objVerwPicture(QString::fromLatin1(picture)));
        }
        return canvas.toImage();
    }
    static bool shows(const QLabel *frame, const char *picture)
    {
        // Pixel-for-pixel equality. A frame with no pixmap gives a null image, which never equals
        // a filled canvas, so an empty frame fails even for "".
        return frame->pixmap().toImage() == framed(frame, picture);
    }
    // The eight flags of a version as a text of the codes set.
    QString flags(bool sw) const
    {
        // The flags are read from the window's state, not from the page. sw picks the LSW fields
        // and false picks the LFARB fields.
        const ObjVerwState &s = host->state;
        const std::pair<const char *, bool> all[] = {
            {"HA", sw ? s.LSWSCHRAFF : s.LFARBSCHRAFF}, {"RS", sw ? s.LSWRS : s.LFARBRS},
            {"PO", sw ? s.LSWPO : s.LFARBPO},           {"BS", sw ? s.LSWBS : s.LFARBBS},
            {"PS", sw ? s.LSWPS : s.LFARBPS},           {"US", sw ? s.LSWUS : s.LFARBUS},
            {"KO", sw ? s.LSWKO : s.LFARBKO},           {"UM", sw ? s.LSWUM : s.LFARBUM},
        };
        QString set;
        // The codes are appended in the table's fixed order. LSWHA and LSWRS both set give "HARS".
        // FL has no flag among the eight, so a "FL" half adds nothing.
        for (const auto &[code, on] : all)
            if (on)
                set += QString::fromLatin1(code);
        return set;
    }

    // Set in SetUp and used by every test below.
    WDTAOBJVERWDARSTELLUNG *page = nullptr;
};

}  // namespace

TEST_F(AreaPageTest, ShowsTheRecordWithoutWritingIt)
{
    // One record per case. key, flaeche, mode and the two neutral fields are what gets written.
    // The rest is what the page and window must show: the topology, each group's pressed code,
    // each frame's picture, each box's mark and enabled state, and whether all controls are
    // disabled.
    struct Case {
        const char *key;
        int flaeche;
        const char *mode, *neutralSw, *neutralF;
        int ntopo;
        const char *swPressed, *fPressed;
        const char *swPicture, *fPicture;
        bool swChecked, fChecked, swBoxEnabled, fBoxEnabled, allDisabled;
    };
    // With FLAECHE 2 or 3 the codes and pictures are still shown, but every control is disabled.
    // UM in a version disables that version's neutral box, as in 01130 for black-and-white.
    const Case cases[] = {
        {"01110", 1, "HA_FL", "0", "1", 1, "HA", "FL", "BMPOVDARSTFLSCHRAFF", "BMPOVDARSTFLFUELL", false, true, true,
         true, false},
        // KO presses only its hidden button; UM closes its neutral box, which keeps its mark.
        {"01120", 1, "KO_UM", "1", "1", 1, "", "UM", "", "BMPOVDARSTFLBRUMGRENZ", true, true, true, false, false},
        {"01130", 1, "UM_PS", "", "0", 1, "UM", "PS", "BMPOVDARSTFLBRUMGRENZ", "BMPOVDARSTFLBRRSPOLY", false, false,
         false, true, false},
        {"01140", 1, "RS_PO", "1", "", 1, "RS", "PO", "BMPOVDARSTFLBLOCK", "BMPOVDARSTFLVPOLY", true, false, true, true,
         false},
        {"01150", 1, "BS_US", "", "", 1, "BS", "US", "BMPOVDARSTFLBRSCHM", "BMPOVDARSTFLBRUMSIG", false, false, true,
         true, false},
        // A new entry: no code in either version, grey in both frames.
        {"01160", 1, "MARKI", "", "", 1, "", "", "", "", false, false, true, true, false},
        {"01170", 2, "FL_FL", "1", "1", 2, "FL", "FL", "BMPOVDARSTFLFUELL", "BMPOVDARSTFLFUELL", true, true, false,
         false, true},
        {"01180", 3, "HA_HA", "", "", 3, "HA", "HA", "BMPOVDARSTFLSCHRAFF", "BMPOVDARSTFLSCHRAFF", false, false, false,
         false, true},
        {"01100", 0, "", "", "", 0, "", "", "", "", false, false, false, false, true},
        {"01000", 0, "FL_HA", "", "", 99, "FL", "HA", "BMPOVDARSTFLFUELL", "BMPOVDARSTFLSCHRAFF", false, false, false,
         false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const long record = add({{"CODE_NR", c.key},
                                 {"FLAECHE", c.flaeche},
                                 {"MODE", c.mode},
                                 {"DARST_N_SW", c.neutralSw},
                                 {"DARST_N_F", c.neutralF}});
        showEntry(record, *page);
        // ASSERT rather than EXPECT, because every later expectation of the case depends on the
        // topology the window derived.
        ASSERT_EQ(host->state.NTOPO, c.ntopo);
        EXPECT_EQ(pressed(page->RBGSW()), QString::fromLatin1(c.swPressed));
        EXPECT_EQ(pressed(page->RBGFARBE()), QString::fromLatin1(c.fPressed));
        EXPECT_TRUE(shows(page->ui.BMPSW, c.swPicture));
        EXPECT_TRUE(shows(page->ui.BMPF, c.fPicture));
        EXPECT_EQ(page->ui.CHKNEUTRAL_SW->isChecked(), c.swChecked);
        EXPECT_EQ(page->ui.CHKNEUTRAL_F->isChecked(), c.fChecked);
        // The enabled states are checked through the recheck notice the timer sends, so they must
        // hold there too, not only right after showing.
        afterEachNotice(*page, {vandrel::kNotifyRecheck}, [&] {
            EXPECT_EQ(page->ui.CHKNEUTRAL_SW->isEnabled(), c.swBoxEnabled);
            EXPECT_EQ(page->ui.CHKNEUTRAL_F->isEnabled(), c.fBoxEnabled);
            EXPECT_EQ(page->ui.RDBSWSCHRAFF->isEnabled(), !c.allDisabled);
            EXPECT_EQ(page->ui.RDBFRS->isEnabled(), !c.allDisabled);
            EXPECT_EQ(page->ALLCONTROLSDISABLED(), c.allDisabled);
        });
        // The flags are the window's, derived from the record; the page sets none.
        const QString swFlags = flags(true), fFlags = flags(false);
        // Deriving the flags again from the stored record must give the same text. A flag set by
        // the page on its own would show up as a difference here.
        host->state.derive(server);
        EXPECT_EQ(flags(true), swFlags);
        EXPECT_EQ(flags(false), fFlags);
        // The hidden controls stay hidden whatever is enabled.
        EXPECT_TRUE(page->ui.RDBSWKEINE->isHidden());
        EXPECT_TRUE(page->ui.RDBFKEINE->isHidden());
        EXPECT_TRUE(page->ui.FTDB->isHidden());
        EXPECT_TRUE(page->ui.FTRB->isHidden());
        // Only showing the record, so nothing may have been written to it.
        expectNothingWritten();
    }
}

TEST_F(AreaPageTest, ClicksWriteTheCodesAndNeutralChoicesAndSetTheFlags)
{
    // MODE "MARKI" has no code in either version, like case 01160, so the first click starts from
    // nothing.
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "MARKI"}, {"DARST_N_SW", "1"},
                             {"DARST_N_F", "0"}});
    showEntry(record, *page);
    struct Step {
        QAbstractButton *button;
        const char *mode;
        const char *swFlags, *fFlags;
        const char *swPicture, *fPicture;
        bool swBoxEnabled, fBoxEnabled;
        const char *neutralSw, *neutralF;
        const char *writes;
    };
    // The steps run in order and each starts from the state the one before left. Reordering them
    // changes every later expectation. writes lists the fields the click wrote, in the order
    // written.
    const Step steps[] = {
        // The colour group has no code yet: two blanks for its half.
        {page->ui.RDBSWFFUELL, "FL_  ", "", "", "BMPOVDARSTFLFUELL", "", true, true, "1", "0", "MODE"},
        {page->ui.RDBFSCHRAFF, "FL_HA", "", "HA", "BMPOVDARSTFLFUELL", "BMPOVDARSTFLSCHRAFF", true, true, "1", "0",
         "MODE"},
        {page->ui.RDBSWNURUMGRENZUNG, "UM_HA", "UM", "HA", "BMPOVDARSTFLBRUMGRENZ", "BMPOVDARSTFLSCHRAFF", false, true,
         "1", "0", "MODE"},
        {page->ui.RDBSWRS, "RS_HA", "RS", "HA", "BMPOVDARSTFLBLOCK", "BMPOVDARSTFLSCHRAFF", true, true, "1", "0", "MODE"},
        {page->ui.CHKNEUTRAL_F, "RS_HA", "RS", "HA", "BMPOVDARSTFLBLOCK", "BMPOVDARSTFLSCHRAFF", true, true, "1", "1",
         "DARST_N_F MODE"},
        {page->ui.CHKNEUTRAL_SW, "RS_HA", "RS", "HA", "BMPOVDARSTFLBLOCK", "BMPOVDARSTFLSCHRAFF", true, true, "0", "1",
         "DARST_N_SW MODE"},
        {page->ui.RDBFUMGRENZUNG, "RS_US", "RS", "US", "BMPOVDARSTFLBLOCK", "BMPOVDARSTFLBRUMSIG", true, true, "0", "1",
         "MODE"},
        {page->ui.RDBFNURUMGRENZUNG, "RS_UM", "RS", "UM", "BMPOVDARSTFLBLOCK", "BMPOVDARSTFLBRUMGRENZ", true, false,
         "0", "1", "MODE"},
        {page->ui.RDBFRSPOLY, "RS_PS", "RS", "PS", "BMPOVDARSTFLBLOCK", "BMPOVDARSTFLBRRSPOLY", true, true, "0", "1",
         "MODE"},
        {page->ui.RDBSWVPOLY, "PO_PS", "PO", "PS", "BMPOVDARSTFLVPOLY", "BMPOVDARSTFLBRRSPOLY", true, true, "0", "1",
         "MODE"},
        {page->ui.RDBSWBREITSCHMAL, "BS_PS", "BS", "PS", "BMPOVDARSTFLBRSCHM", "BMPOVDARSTFLBRRSPOLY", true, true, "0",
         "1", "MODE"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.mode);
        // Cleared before each click so writes holds only that click's fields.
        server.writes.clear();
        s.button->click();
        // The first check compares the field trimmed. The second takes the first five characters
        // of the stored value, so the two blanks of an uncoded half are checked as stored, as in
        // "FL_  ".
        EXPECT_EQ(field("MODE"), QString::fromLatin1(s.mode).trimmed());
        EXPECT_EQ(server.FieldGet(Symbol("MODE")).toString().left(5), QString::fromLatin1(s.mode));
        EXPECT_EQ(flags(true), QString::fromLatin1(s.swFlags));
        EXPECT_EQ(flags(false), QString::fromLatin1(s.fFlags));
        EXPECT_TRUE(shows(page->ui.BMPSW, s.swPicture));
        EXPECT_TRUE(shows(page->ui.BMPF, s.fPicture));
        EXPECT_EQ(page->ui.CHKNEUTRAL_SW->isEnabled(), s.swBoxEnabled);
        EXPECT_EQ(page->ui.CHKNEUTRAL_F->isEnabled(), s.fBoxEnabled);
        EXPECT_EQ(field("DARST_N_SW"), QString::fromLatin1(s.neutralSw));
        EXPECT_EQ(field("DARST_N_F"), QString::fromLatin1(s.neutralF));
        // LSWNEUTRAL follows DARST_N_SW: "1" sets it, "0" clears it.
        EXPECT_EQ(host->state.LSWNEUTRAL, *s.neutralSw == '1');
        EXPECT_EQ(server.writes.join(u' '), QString::fromLatin1(s.writes));
        // The timer's check keeps what the click decided.
        page->Notify(vandrel::kNotifyRecheck);
        EXPECT_EQ(page->ui.CHKNEUTRAL_SW->isEnabled(), s.swBoxEnabled);
        EXPECT_EQ(page->ui.CHKNEUTRAL_F->isEnabled(), s.fBoxEnabled);
    }
    // DARST_N_F became "1" at the CHKNEUTRAL_F step and no later step cleared it.
    EXPECT_EQ(host->state.LFARBNEUTRAL, true);

    // Showing the record again and the timer's check write nothing.
    server.writes.clear();
    // Showing the record again and the recheck are both only reads of the record. The groups must
    // still show the last codes, BS and PS.
    page->Notify(platform::data::kNotifyRecordChange);
    page->Notify(vandrel::kNotifyRecheck);
    EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
    EXPECT_EQ(pressed(page->RBGSW()), QStringLiteral("BS"));
    EXPECT_EQ(pressed(page->RBGFARBE()), QStringLiteral("PS"));
}

TEST_F(AreaPageTest, AClickWhileTheWindowIsBusyChangesNothing)
{
    const long record = add({{"CODE_NR", "01110"}, {"FLAECHE", 1}, {"MODE", "HA_FL"}, {"DARST_N_SW", "0"}});
    showEntry(record, *page);
    // Set after showEntry, so the record was shown while not busy and only the clicks meet the
    // busy window.
    host->state.BUSY = true;
    // Both pointers are cast to one type so that the braced list has a single element type.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(page->ui.RDBSWNURUMGRENZUNG),
                               static_cast<QAbstractButton *>(page->ui.CHKNEUTRAL_SW)})
        b->click();
    EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
    EXPECT_EQ(field("MODE"), QStringLiteral("HA_FL"));
    EXPECT_EQ(field("DARST_N_SW"), QStringLiteral("0"));
    // HA in the black-and-white half of "HA_FL" keeps its flag. The refused UM click set neither
    // UM nor the neutral flag.
    EXPECT_TRUE(host->state.LSWSCHRAFF);
    EXPECT_FALSE(host->state.LSWUM);
    EXPECT_FALSE(host->state.LSWNEUTRAL);
    EXPECT_TRUE(shows(page->ui.BMPSW, "BMPOVDARSTFLSCHRAFF"));
    EXPECT_TRUE(page->ui.CHKNEUTRAL_SW->isEnabled());
}
