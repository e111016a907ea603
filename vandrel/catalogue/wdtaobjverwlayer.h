#pragma once
// The catalogue window's page "Layer": the four layer sets of a designation
// (G boundary, S black-and-white, F colour, N neutral), each with a layer
// name, a colour number (chosen in the CAD colour control, stored right-
// aligned in three characters), a line type (typed or chosen from the
// window's LINETYPES), a line type factor, a line weight and a plot flag.
// From the window's state the page enables only the sets the designation
// uses. Filling from the record writes nothing; only the user's choices do.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwlayer_vo.h"

#include <array>

namespace vandrel {

// The fourteen controls and the fields of one layer set.
struct LayerSet {
    char letter;
    const char *frame;
    const char *nameLabel;
    const char *name;  // L_x_NAM
    const char *colourLabel;
    const char *colourNumber;  // L_x_FAR, hidden
    const char *colour;        // the colour control
    const char *lineTypeLabel;
    const char *lineType;  // L_x_LTP
    const char *choice;    // "..."
    const char *factorLabel;
    const char *factor;
    const char *weightLabel;
    const char *weight;  // the line weight list
    const char *plot;
    const char *weightField;
    const char *plotField;
};
// G, S, F, N.
extern const std::array<LayerSet, 4> kLayerSets;

// The line weights in hundredths of a millimetre (-1 "Vorgabe"), as listed.
const std::vector<std::pair<QString, platform::Value>> &lineWeights();

// The generated layout.
class WDTAOBJVERWLAYER_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWLAYER_VO(Window *owner, int controlId = 0);
    const platform::gui::Handlers &handlers() const override;

    // A colour number chosen by the user: "VonLayer" (256) and "VonBlock"
    // (0) are refused with a warning and become 7.
    int CHKCOLORINDEX(int n);

    void OCXCOLORGRENZEONSELCHANGE() { colourChosen(kLayerSets[0]); }
    void OCXCOLORSWONSELCHANGE() { colourChosen(kLayerSets[1]); }
    void OCXCOLORFARBEONSELCHANGE() { colourChosen(kLayerSets[2]); }
    void OCXCOLORNEUTRALONSELCHANGE() { colourChosen(kLayerSets[3]); }

    Ui::WDTAOBJVERWLAYER_VO ui;

private:
    void colourChosen(const LayerSet &set);
};

class WDTAOBJVERWLAYER : public WDTAOBJVERWLAYER_VO {
    Q_OBJECT
public:
    explicit WDTAOBJVERWLAYER(Window *owner, int controlId = 0);
    const platform::gui::Handlers &handlers() const override;

    void ENABLEGRENZEN() { switchSet(kLayerSets[0], true); }
    void DISABLEGRENZEN() { switchSet(kLayerSets[0], false); }
    void ENABLESW() { switchSet(kLayerSets[1], true); }
    void DISABLESW() { switchSet(kLayerSets[1], false); }
    void ENABLEFARBE() { switchSet(kLayerSets[2], true); }
    void DISABLEFARBE() { switchSet(kLayerSets[2], false); }
    void ENABLENEUTRAL() { switchSet(kLayerSets[3], true); }
    void DISABLENEUTRAL() { switchSet(kLayerSets[3], false); }

    // The line type choice of each set.
    void PBSUCHELTPGRENZEN() { chooseLineType(kLayerSets[0]); }
    void PBSUCHELTPSW() { chooseLineType(kLayerSets[1]); }
    void PBSUCHELTPFARBE() { chooseLineType(kLayerSets[2]); }
    void PBSUCHELTPNEUTRAL() { chooseLineType(kLayerSets[3]); }

    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void EditChange(const platform::gui::ControlEvent &e) override;
    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override;

private:
    void switchSet(const LayerSet &set, bool enabled);
    void chooseLineType(const LayerSet &set);
};

// Registers the page under its class name for the catalogue window.
void registerLayerPage();

}  // namespace vandrel
