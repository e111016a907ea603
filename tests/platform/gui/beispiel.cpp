#include "beispiel.h"

using namespace platform::gui;
using platform::data::DataServer;

wdtaBeispiel::wdtaBeispiel(Window *owner, DataServer *server) : DataWindow(owner)
{
    UseLayout(ui);
    ui.ART->SetButtonValue(ui.RDBBPLAN, 1);
    ui.ART->SetButtonValue(ui.RDBFNP, 2);
    ui.ART->SetButtonValue(ui.RDBSONST, 3);
    ui.KREIS->FillUsing({{"Landkreis Nord", "LN"}, {"Landkreis Süd", "LS"}, {"Stadtkreis", "SK"}});
    if (server)
        Use(server);
}

const Handlers &wdtaBeispiel::handlers() const
{
    static const Handlers table(DataWindow::handlers(), {
                                                            VANDREL_HANDLER(wdtaBeispiel, PBOK),
                                                            VANDREL_HANDLER(wdtaBeispiel, PBAbbruch),
                                                            VANDREL_HANDLER(wdtaBeispiel, PBVOR),
                                                            VANDREL_HANDLER(wdtaBeispiel, PBZURUECK),
                                                        });
    return table;
}

void wdtaBeispiel::ButtonClick(const ControlEvent &e)
{
    DataWindow::ButtonClick(e);
    events << QStringLiteral("ButtonClick ") + e.NameSym().name();
}

void wdtaBeispiel::EditChange(const ControlEvent &e)
{
    DataWindow::EditChange(e);
    events << QStringLiteral("EditChange ") + e.NameSym().name();
}
