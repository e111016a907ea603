/*
 * The busy dialog's constructor replaces the placeholder FTDUMMY with an indeterminate progress
 * bar and sets the wait pointer, after remembering the owner's pointer. ENDDIALOG puts that
 * pointer back and ends the dialog only once.
 */
#include "wdlganimation.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace vandrel {

namespace {
constexpr int kEnded = 99;
}

WDLGANIMATION::WDLGANIMATION(platform::gui::Window *owner, const QString &caption, int /*animation*/)
    : MyDialogWindow(owner, false)
{
    UseLayout(ui);
    // Without an owner, ENDDIALOG restores a default cursor.
    ownerPointer_ = owner ? owner->Pointer() : QCursor();
    SetPointer(QCursor(Qt::WaitCursor));
    SetCaption(caption);
    animation_ = new QProgressBar(Surface());
    animation_->setGeometry(ui.FTDUMMY->geometry());
    animation_->setRange(0, 0);  // runs by itself
    animation_->setTextVisible(false);
    ui.FTDUMMY->hide();
    animation_->show();
}

void WDLGANIMATION::INFO(const QString &text)
{
    ui.FTANIMATION->setText(text);
}

void WDLGANIMATION::Show(platform::gui::ShowState state)
{
    MyDialogWindow::Show(state);
    // The caller keeps the thread after showing, so the dialog gets painted here.
    QCoreApplication::processEvents();
}

void WDLGANIMATION::ENDDIALOG()
{
    SetPointer(ownerPointer_);
    // A result of 99 means an earlier call already ended the dialog; the pointer is still
    // restored. After the delete, the QPointer turns null and animationRunning reports false.
    if (Result() == kEnded)
        return;
    delete animation_;
    EndDialog(kEnded);
}

}  // namespace vandrel
