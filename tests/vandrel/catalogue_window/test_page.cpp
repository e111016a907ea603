// A catalogue page on its own: the protocol's answers and the switches.

#include "tests/platform/gui/guitest.h"

#include "vandrel/catalogue/objverwpage.h"

#include <QCheckBox>

using platform::Symbol;
using vandrel::ObjVerwPage;

namespace {

// A page with one box, enabled for areas with a hatch; it may answer -1.
class Page : public ObjVerwPage {
public:
    explicit Page(bool answersRequests) : ObjVerwPage(nullptr, 0), answers_(answersRequests)
    {
        box = new QCheckBox(QStringLiteral("Schraffur"), Surface());
        box->setObjectName(QStringLiteral("CHKHATCH"));
        ControlsCreated();
        box->installEventFilter(&counter);
    }
    QCheckBox *box;
    int fills = 0;
    bool fillReported = false;

    struct Counter : QObject {
        int changes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            changes += e->type() == QEvent::EnabledChange;
            return false;
        }
    } counter;

protected:
    void FILLCONTROLS() override
    {
        ++fills;
        fillReported = !filling();
    }
    void CHKCONTROLS() override { switchControl(Symbol("CHKHATCH"), STATE().NTOPO == 1 && STATE().LSWSCHRAFF); }
    bool RECHECKSONREQUEST() const override { return answers_; }

private:
    bool answers_;
};

}  // namespace

class ObjVerwPageTest : public GuiTest {};

TEST_F(ObjVerwPageTest, AnswersTheProtocolFromItsOwnStateAndSwitchesOnlyOnAChange)
{
    for (bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "answers -1" : "ignores -1");
        Page page(answers);
        EXPECT_FALSE(page.host());
        EXPECT_FALSE(page.isPlaceholder());
        EXPECT_TRUE(page.ATABS().isEmpty());
        EXPECT_TRUE(page.LINETYPES().isEmpty());

        page.STATE().NTOPO = 1;
        page.STATE().LSWSCHRAFF = true;
        page.Notify(vandrel::kNotifyRecheck);
        EXPECT_TRUE(page.box->isEnabled());
        EXPECT_FALSE(page.ALLCONTROLSDISABLED());
        EXPECT_EQ(page.fills, 0);
        // The same state again: the box is not touched.
        const int changes = page.counter.changes;
        page.Notify(vandrel::kNotifyRecheck);
        EXPECT_EQ(page.counter.changes, changes);

        page.STATE().NTOPO = vandrel::ObjVerwState::kNoEntry;
        page.Notify(vandrel::kNotifyStateChanged);
        EXPECT_EQ(page.box->isEnabled(), !answers);
        page.Notify(vandrel::kNotifyRecheck);
        EXPECT_FALSE(page.box->isEnabled());
        EXPECT_TRUE(page.ALLCONTROLSDISABLED());

        // A record change fills first, under the fill guard, then checks.
        page.STATE().NTOPO = 1;
        page.Notify(platform::data::kNotifyRecordChange);
        EXPECT_EQ(page.fills, 1);
        EXPECT_FALSE(page.fillReported);
        EXPECT_TRUE(page.box->isEnabled());
    }
    // The stand-in of a page class not built yet has nothing to enable.
    ObjVerwPage placeholder(nullptr, 0);
    EXPECT_TRUE(placeholder.isPlaceholder());
    EXPECT_TRUE(placeholder.ALLCONTROLSDISABLED());
}
