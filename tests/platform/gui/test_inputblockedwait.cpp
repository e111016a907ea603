#include "guitest.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <optional>

using namespace platform;
using namespace platform::gui;

namespace {
class InputBlockedWaitTest : public GuiTest {};

QAbstractButton *buttonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Sends an event as the window system does (spontaneous); false: not accepted.
bool sendFromTheWindowSystem(QWidget *target, QEvent &event)
{
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(target, &event);
    return event.isAccepted();
}

struct DropTarget : QWidget {
    int entered = 0, drops = 0;
    DropTarget() { setAcceptDrops(true); }
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        ++entered;
        e->acceptProposedAction();
    }
    void dropEvent(QDropEvent *e) override
    {
        ++drops;
        e->acceptProposedAction();
    }
};
}  // namespace

// A box a peer's call opens while the program waits runs its own event loop
// inside the wait: it takes the user's answer (key, click, close box), after
// which the wait goes on and ends. The waiting window still takes nothing.
TEST_F(InputBlockedWaitTest, ABoxOpenedDuringTheWaitTakesTheUsersAnswer)
{
    struct Case {
        const char *name;
        std::function<void(QMessageBox *)> answer;
        MessageAnswer expected;
    };
    const Case cases[] = {
        {"Esc", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, MessageAnswer::No},
        {"Return on the default",
         [](QMessageBox *box) { QTest::keyClick(box->defaultButton(), Qt::Key_Return); }, MessageAnswer::Yes},
        {"click on \"&Nein\"",
         [](QMessageBox *box) { QTest::mouseClick(buttonOf(box, "&Nein"), Qt::LeftButton); }, MessageAnswer::No},
        {"close box",
         [](QMessageBox *box) {
             QCloseEvent close;
             sendFromTheWindowSystem(box, close);
         },
         MessageAnswer::No},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *button = new QPushButton("Abbrechen", &window);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        window.show();

        bool boxShown = false, stuck = false;
        std::optional<MessageAnswer> answer;
        {
            InputBlockedWait wait;
            // Served by the wait, as a peer's call is.
            QTimer::singleShot(0, [&] {
                // Runs in the box's own event loop.
                QTimer::singleShot(0, [&] {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    if (!box)
                        return;
                    boxShown = true;
                    QTest::mouseClick(button, Qt::LeftButton);
                    QTest::keyClick(&window, Qt::Key_Escape);
                    c.answer(box);
                    // A box left open would hang the test: it is ended.
                    stuck = box->isVisible();
                    if (stuck)
                        box->reject();
                });
                QtMessages boxes;
                answer = boxes.show(MessageKind::QuestionYesNo, "Projektinformation", "Übernehmen?", &window,
                                    MessageAnswer::Yes);
            });
            while (!answer)
                wait.serve();
            // Nor does the window take input once the box has gone.
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_TRUE(boxShown);
        EXPECT_FALSE(stuck) << "the box took no answer";
        if (!stuck) {
            EXPECT_EQ(answer, std::optional(c.expected));
        }
        EXPECT_EQ(clicks, 0) << "the waiting window took a click";
        EXPECT_TRUE(window.isVisible());
    }
}

// Files dropped on a waiting window are not taken, nor does it offer to take
// them; once the wait is over it does.
TEST_F(InputBlockedWaitTest, FilesDroppedOnAWaitingWindowAreNotTaken)
{
    DropTarget target;
    target.resize(100, 100);
    target.show();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/Gamma.dwg")});
    const QPoint at(50, 50);
    auto enter = [&] {
        QDragEnterEvent e(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        return sendFromTheWindowSystem(&target, e);
    };
    auto move = [&] {
        QDragMoveEvent e(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        return sendFromTheWindowSystem(&target, e);
    };
    auto drop = [&] {
        QDropEvent e(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        return sendFromTheWindowSystem(&target, e);
    };
    {
        InputBlockedWait wait;
        EXPECT_FALSE(enter());
        EXPECT_FALSE(move());
        EXPECT_FALSE(drop());
        wait.serve();
    }
    EXPECT_EQ(target.entered, 0);
    EXPECT_EQ(target.drops, 0);

    EXPECT_TRUE(enter());
    EXPECT_TRUE(drop());
    EXPECT_EQ(target.entered, 1);
    EXPECT_EQ(target.drops, 1);
}
