#include "tests/platform/gui/guitest.h"

#include "tests/platform/testtime.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/mydatawindow.h"
#include "vexaclas/slestandard.h"

#include "platform/gui/brush.h"
#include "platform/gui/font.h"

#include <QLabel>
#include <QTest>

using namespace platform;
using namespace platform::gui;
using namespace vexaclas;

namespace {
// Three edits with a label between the first two, in an active window.
class SleTest : public GuiTest {
protected:
    void SetUp() override
    {
        AxitGlobal();
        w = new MyDataWindow(nullptr);
        a = edit("A", 10);
        auto *label = new QLabel("Bezeichnung:", w->Surface());
        label->setObjectName("FTB");
        label->move(10, 40);
        b = edit("B", 70);
        c = edit("C", 100);
        w->ControlsCreated();
        w->resize(300, 200);
        w->Show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, testtime::ms(5000)));
        // Activating gave the first edit the focus; each test gives it itself.
        if (QWidget *f = QApplication::focusWidget())
            f->clearFocus();
        settle();
    }
    void TearDown() override
    {
        delete w;
        AxitGlobal();
        settle();
    }
    sleStandard *edit(const char *name, int y)
    {
        auto *e = new sleStandard(w->Surface());
        e->setObjectName(name);
        e->setGeometry(10, y, 200, 22);
        return e;
    }
    // Focus to e as the user gives it (Tab), then what the moves posted.
    static void focus(QWidget *e)
    {
        e->setFocus(Qt::TabFocusReason);
        settle();
    }
    static QColor base(QWidget *e, QPalette::ColorGroup g = QPalette::Active)
    {
        return e->palette().brush(g, QPalette::Base).color();
    }
    MyDataWindow *w = nullptr;
    sleStandard *a = nullptr, *b = nullptr, *c = nullptr;
};

void setBrush(const char *name, QColor color)
{
    SetGlobal(Symbol(name), std::make_shared<Brush>(color));
}
}  // namespace

TEST_F(SleTest, DownAndEnterMoveToTheNextFieldUpToThePrevious)
{
    focus(a);
    QTest::keyClick(a, Qt::Key_Down);
    settle();
    EXPECT_TRUE(b->hasFocus());  // the label between them takes no focus
    QTest::keyClick(b, Qt::Key_Return);
    settle();
    EXPECT_TRUE(c->hasFocus());
    QTest::keyClick(c, Qt::Key_Up);
    settle();
    EXPECT_TRUE(b->hasFocus());
}

TEST_F(SleTest, BrushesAreReadWhenTheFocusChanges)
{
    setBrush("GOBRUSHFOCUS", Qt::yellow);
    setBrush("GOBRUSHNOTFOCUS", Qt::white);
    focus(a);
    EXPECT_EQ(base(a), QColor(Qt::yellow));
    focus(b);
    EXPECT_EQ(base(a), QColor(Qt::white));
    EXPECT_EQ(base(b), QColor(Qt::yellow));

    setBrush("GOBRUSHFOCUS", Qt::cyan);  // a new brush counts from the next change on
    EXPECT_EQ(base(b), QColor(Qt::yellow));
    focus(a);
    EXPECT_EQ(base(a), QColor(Qt::cyan));

    // A disabled field looks like an enabled one without the focus.
    c->Disable();
    EXPECT_FALSE(c->isEnabled());
    EXPECT_EQ(base(c, QPalette::Disabled), base(b, QPalette::Active));
    c->Enable();
    EXPECT_EQ(base(c), QColor(Qt::white));

    KillGlobal(Symbol("GOBRUSHFOCUS"));  // no brush: the default background
    focus(b);
    EXPECT_EQ(base(b), QApplication::palette().brush(QPalette::Active, QPalette::Base).color());
}

TEST_F(SleTest, FocusGainPutsTheCaretAtTheStartOfTextFieldsThatHoldNoProposal)
{
    a->SetFieldSpec({"TYPUS", 'C', 40, 0});
    b->SetFieldSpec({"FLAECHE", 'N', 12, 2});
    a->setText("Wohngebiet");
    b->setText("12.50");
    c->setText("ohne Feld");
    // Reached by Tab, every field shows its text selected: typing replaces it.
    for (sleStandard *e : {a, b, c}) {
        focus(e);
        EXPECT_EQ(e->selectedText(), e->text()) << e->objectName().toStdString();
    }
    // Once left, a field given the focus by the program has the caret at the
    // start of its text; a numeric field keeps what the edit selected.
    for (sleStandard *e : {a, b, c}) {
        e->setSelection(1, 3);
        e->setFocus(Qt::OtherFocusReason);
        settle();
        EXPECT_EQ(e->hasSelectedText(), e == b) << e->objectName().toStdString();
        EXPECT_EQ(e->cursorPosition(), e == b ? 4 : 0) << e->objectName().toStdString();
    }
}

TEST_F(SleTest, KeyTableRightMouseWhenAndValid)
{
    QStringList ran;
    a->SetKey(Qt::Key_F2, [&](sleStandard &e) { ran << "first " + e.objectName(); });
    a->SetKey(Qt::Key_F2, [&](sleStandard &) { ran << "second"; });
    a->SetRightMouseKey([&](sleStandard &) { ran << "right"; });
    a->WhenBlock([&](sleStandard &) { ran << "when"; });
    focus(a);
    QTest::keyClick(a, Qt::Key_F2);
    QTest::mouseClick(a, Qt::LeftButton);
    QTest::mouseClick(a, Qt::RightButton);
    QTest::mouseClick(b, Qt::RightButton);  // no action there: nothing
    EXPECT_EQ(ran, (QStringList{"when", "first A", "right"}));

    bool accept = false;
    b->ValidBlock([&](sleStandard &) { return Value(accept); });
    focus(b);
    focus(c);
    EXPECT_TRUE(b->hasFocus());  // FALSE keeps the focus in the edit
    EXPECT_FALSE(w->Valid());
    accept = true;
    focus(c);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_TRUE(w->Valid());
}

TEST_F(SleTest, TheEditFontIsTheGlobalOneWhenThereIsOne)
{
    const QFont plain = sleStandard().font();
    SetGlobal(Symbol("EDITFONT"), std::make_shared<Font>("DejaVu Sans", 13));
    sleStandard withFont;
    EXPECT_EQ(withFont.font(), Font("DejaVu Sans", 13).qfont());
    EXPECT_NE(withFont.font(), plain);
    SetGlobal(Symbol("EDITFONT"), "kein Font");
    EXPECT_EQ(sleStandard().font(), plain);
}
