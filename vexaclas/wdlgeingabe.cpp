#include "wdlgeingabe.h"

#include "vexaclas/icons.h"

namespace vexaclas {

using platform::gui::Handlers;

wdlgEingabe::wdlgEingabe(Window *owner, const QString &infoText) : MyDialogWindow(owner)
{
    UseLayout(ui);
    setFixedSize(size());
    ui.FIXICON->setPixmap(ICOQUESTIONMARK().pixmap(ui.FIXICON->size()));
    InfoText(infoText);
    Center();
    ui.SLEEINGABE->setFocus();
}

const Handlers &wdlgEingabe::handlers() const
{
    static const Handlers table(MyDialogWindow::handlers(), {
        VANDREL_HANDLER(wdlgEingabe, PBOk),
        VANDREL_HANDLER(wdlgEingabe, PBAbbruch),
    });
    return table;
}

void wdlgEingabe::InfoText(const QString &text)
{
    ui.TXTINFO->setText(text);
}

void wdlgEingabe::PBOk()
{
    input_ = ui.SLEEINGABE->text();
    EndDialog();
}

void wdlgEingabe::PBAbbruch()
{
    input_.clear();
    EndDialog();
}

}  // namespace vexaclas
