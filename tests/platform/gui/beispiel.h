#pragma once
// The example window of the GUI library's README: a data window over a
// project table, built from its Designer layout.

#include "platform/gui/datawindow.h"

#include "ui_wdtabeispiel_vo.h"

#include <QStringList>

class wdtaBeispiel : public platform::gui::DataWindow {
public:
    explicit wdtaBeispiel(platform::gui::Window *owner, platform::data::DataServer *server = nullptr);
    const platform::gui::Handlers &handlers() const override;

    void PBOK() { EndWindow(); }
    void PBAbbruch() { EndWindow(); }
    void PBVOR() { SkipNext(); }
    void PBZURUECK() { SkipPrevious(); }

    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void EditChange(const platform::gui::ControlEvent &e) override;

    Ui::wdtaBeispiel_VO ui;
    QStringList events;  // what reached the event methods, for the tests
};
