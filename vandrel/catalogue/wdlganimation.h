#pragma once
// The modeless "copying" dialog: a description line and a running
// animation (an indeterminate bar in the placeholder's rectangle) while the
// caller copies files on the one thread. It shows the wait pointer until it
// ends.

#include "vexaclas/mydialogwindow.h"

#include "ui_wdlganimation_vo.h"

#include <QCursor>
#include <QPointer>

class QProgressBar;

namespace vandrel {

class WDLGANIMATION : public vexaclas::MyDialogWindow {
public:
    // animation: the number of the system animation the original played; the
    // bar stands for every one of them.
    explicit WDLGANIMATION(platform::gui::Window *owner, const QString &caption = QStringLiteral("Kopieren..."),
                           int animation = 160);

    // The description line.
    void INFO(const QString &text);
    // Shows the dialog, then lets the pending messages run.
    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    // Restores the pointer and ends the dialog with 99; a second call changes
    // nothing.
    void ENDDIALOG();

    bool animationRunning() const { return animation_ != nullptr; }

    Ui::WDLGANIMATION_VO ui;

private:
    QCursor ownerPointer_;
    QPointer<QProgressBar> animation_;
};

}  // namespace vandrel
