#include "tests/platform/gui/guitest.h"

#include "vexaclas/mydatawindow.h"
#include "vexaclas/mydialogwindow.h"

#include <QTest>

using namespace platform;
using namespace platform::gui;
using namespace vexaclas;

namespace {
// A dialog that notes its cancel handler and what reaches the platform.
class WithCancel : public MyDialogWindow {
public:
    using MyDialogWindow::MyDialogWindow;
    const Handlers &handlers() const override
    {
        static const Handlers table(MyDialogWindow::handlers(), {VANDREL_HANDLER(WithCancel, PBAbbruch)});
        return table;
    }
    void PBAbbruch() { ++cancelled; }
    int cancelled = 0;
};

class MyDialogWindowTest : public GuiTest {};
}  // namespace

TEST_F(MyDialogWindowTest, EscCallsPBAbbruchWhenTheDialogHasOne)
{
    WithCancel dlg(nullptr);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    dlg.close();  // the close box is the same command
    EXPECT_EQ(dlg.cancelled, 2);
    EXPECT_TRUE(dlg.isVisible());  // PBAbbruch decides; the dialog did not end itself
    EXPECT_EQ(dlg.Result(), 0);
}

TEST_F(MyDialogWindowTest, EscEndsADialogWithoutPBAbbruchWithTwo)
{
    MyDialogWindow dlg(nullptr);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.Result(), 2);
}

TEST_F(MyDialogWindowTest, OnlyTheWholeCancelIdIsEsc)
{
    WithCancel dlg(nullptr);
    dlg.show();
    CommandEvent notification((1 << 16) | kCancelCommand);  // a notification code besides id 2
    QCoreApplication::sendEvent(&dlg, &notification);
    CommandEvent cancel(kCancelCommand);
    QCoreApplication::sendEvent(&dlg, &cancel);
    EXPECT_EQ(dlg.cancelled, 1);
}

TEST_F(MyDialogWindowTest, CentresOnTheScreenWithoutOwner)
{
    EXPECT_EQ(QSize(GetScreenX(), GetScreenY()), QGuiApplication::primaryScreen()->geometry().size());
    MyDialogWindow dlg(nullptr);
    dlg.resize(300, 200);
    dlg.show();
    dlg.Center();
    const QSize s = dlg.Size();
    EXPECT_EQ(dlg.Origin(), QPoint((GetScreenX() - s.width()) / 2, (GetScreenY() - s.height()) / 2));
}

TEST_F(MyDialogWindowTest, CentringRestoresAMinimisedOrTooSmallOwner)
{
    struct Case {
        const char *what;
        QSize owner;
        bool minimised;
    };
    for (const Case &c : {Case{"minimised", QSize(600, 400), true}, Case{"narrower but taller", QSize(200, 500), false}}) {
        SCOPED_TRACE(c.what);
        auto *owner = new MyDataWindow(nullptr);
        owner->resize(c.owner);
        owner->Show(c.minimised ? ShowState::Minimized : ShowState::Normal);
        auto *dlg = new WithCancel(owner);
        dlg->resize(300, 200);
        dlg->show();
        dlg->Center();
        EXPECT_FALSE(owner->IsMinimized());
        const QSize s = dlg->Size();
        const QSize room = owner->CanvasSize();
        // No clamping: a dialog wider than its owner starts left of it.
        EXPECT_EQ(dlg->Origin(), QPoint((room.width() - s.width()) / 2, (room.height() - s.height()) / 2));
        if (room.width() < s.width()) {
            EXPECT_LT(dlg->Origin().x(), 0);
        }
        delete owner;
    }
}
