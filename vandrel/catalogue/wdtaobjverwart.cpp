#include "vandrel/catalogue/wdtaobjverwart.h"

#include "vandrel/catalogue/objverwpictures.h"

#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/data/dataserver.h"

#include <stdexcept>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

// The tab of the symbol page in the window's page list.
constexpr int kSymbolPage = 4;
constexpr QSize kPictureSize(64, 64);

}  // namespace

WDTAOBJVERWART_VO::WDTAOBJVERWART_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    UseLayout(ui);
}

WDTAOBJVERWART::WDTAOBJVERWART(Window *owner, int controlId) : WDTAOBJVERWART_VO(owner, controlId)
{
    ui.RDBFLAECHE->setIcon(QIcon(BMPOVFLAECHE1()));
    ui.RDBLINIE->setIcon(QIcon(BMPOBJVERWLINIE()));
    ui.RDBPUNKT->setIcon(ICOOBJVERWPUNKT());
    int value = 0;
    for (QPushButton *button : {ui.RDBFLAECHE, ui.RDBLINIE, ui.RDBPUNKT}) {
        button->setIconSize(kPictureSize);
        // The pre-increment gives the buttons 1, 2 and 3 in list order, which matches the FLAECHE
        // codes.
        ui.FLAECHE->SetButtonValue(button, Value(++value));
    }
}

Value WDTAOBJVERWART::field(const char *name) const
{
    platform::data::DataServer *server = Server();
    if (!server)
        return {};
    // The exception ends the notification handling in Notify with a beep.
    if (server->FieldIndex(Symbol(name)) < 0)
        throw std::runtime_error(std::string("no field ") + name);
    return server->FieldGet(Symbol(name));
}

bool WDTAOBJVERWART::areaChosen() const
{
    return platform::gui::sameValue(ui.FLAECHE->GetValue(), Value(1));
}

void WDTAOBJVERWART::Notify(int code, const Value &description)
{
    try {
        WDTAOBJVERWART_VO::Notify(code, description);
    } catch (const std::exception &) {
        platform::beep();
    }
}

void WDTAOBJVERWART::FILLCONTROLS()
{
    // Only "1" after right-trimming checks the box; "0", an empty value or anything else unchecks
    // it.
    ui.CHKSYMB->setChecked(platform::RTrim(field("MITSYMB").toString()) == QLatin1String("1"));
    // The check box is enabled only when both the stored field and the button group say area.
    switchEnabled(ui.CHKSYMB, platform::gui::sameValue(field("FLAECHE"), Value(1)) && areaChosen());
}

void WDTAOBJVERWART::CHKCONTROLS()
{
    if (STATE().NTOPO == ObjVerwState::kNoEntry) {
        DISABLECONTROLS();
        return;
    }
    ENABLECONTROLS();
    switchEnabled(ui.CHKSYMB, areaChosen());
}

void WDTAOBJVERWART::ButtonClick(const platform::gui::ControlEvent &e)
{
    // The binding has stored the group's value in FLAECHE already.
    WDTAOBJVERWART_VO::ButtonClick(e);
    if (e.name == Symbol("CHKSYMB")) {
        const bool checked = ui.CHKSYMB->isChecked();
        FieldPut(Symbol("MITSYMB"), QString::fromLatin1(checked ? "1" : "0"));
        STATE().LNOSYMBOL = !checked;
        const QList<ObjVerwPage *> pages = ATABS();
        // kSymbolPage counts from 1, and the size check keeps a shorter page list from being
        // indexed out of range.
        if (pages.size() >= kSymbolPage && pages[kSymbolPage - 1])
            pages[kSymbolPage - 1]->Notify(kNotifyStateChanged);
    } else if (e.name == Symbol("RDBFLAECHE")) {
        switchEnabled(ui.CHKSYMB, true);
        STATE().NTOPO = 1;
    } else if (e.name == Symbol("RDBLINIE")) {
        STATE().NTOPO = 2;
        switchEnabled(ui.CHKSYMB, false);
    } else if (e.name == Symbol("RDBPUNKT")) {
        STATE().NTOPO = 3;
        switchEnabled(ui.CHKSYMB, false);
        // A table that cannot take it refuses silently.
        FieldPut(Symbol("MODE"), QStringLiteral("PUNKT"));
    }
}

void registerTopologyPage()
{
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWART"),
                                           [](platform::gui::Window *owner) { return new WDTAOBJVERWART(owner); });
}

}  // namespace vandrel
