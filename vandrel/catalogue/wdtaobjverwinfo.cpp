#include "wdtaobjverwinfo.h"

#include <QEvent>
#include <QMetaObject>

namespace vandrel {

WDTAOBJVERWINFO_VO::WDTAOBJVERWINFO_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    UseLayout(ui);
    SetCaption(QStringLiteral("Infofenster"));
}

WDTAOBJVERWINFO::WDTAOBJVERWINFO(Window *owner, int controlId) : WDTAOBJVERWINFO_VO(owner, controlId)
{
    ui.CHKDUMMY->setEnabled(false);
    ui.CHKDUMMY->hide();
}

void WDTAOBJVERWINFO::Show(platform::gui::ShowState state)
{
    WDTAOBJVERWINFO_VO::Show(state);
    ui.RECHT->setFocus();
}

bool WDTAOBJVERWINFO::Dispatch(QEvent *event)
{
    // The tab control shows the page without calling Show, and before the
    // window has the page check its controls for the entry: the focus goes
    // once that is done.
    if (event->type() == QEvent::Show)
        QMetaObject::invokeMethod(
            ui.RECHT, [edit = ui.RECHT] { edit->setFocus(); }, Qt::QueuedConnection);
    return WDTAOBJVERWINFO_VO::Dispatch(event);
}

void WDTAOBJVERWINFO::CHKCONTROLS()
{
    if (STATE().NTOPO == 99)
        DISABLECONTROLS();
    else
        ENABLECONTROLS();
}

void registerCatalogueInfoPage()
{
    platform::gui::WindowClasses::Register(platform::Symbol("WDTAOBJVERWINFO"),
                                           [](platform::gui::Window *owner) { return new WDTAOBJVERWINFO(owner); });
}

}  // namespace vandrel
