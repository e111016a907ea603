#pragma once
// The modeless progress dialog of the catalogue update and of the structure
// upgrade: one bar over files (or fields), one over records. The caller sets
// both totals, shows it, moves the bars and ends it; the bar updates let the
// pending window messages run, since the caller keeps the one thread busy.

#include "vexaclas/mydialogwindow.h"

#include "ui_wdlgupdateobjektdbs_vo.h"

#include <cstdint>

namespace vandrel {

class WDLGUPDATEOBJEKTDBS : public vexaclas::MyDialogWindow {
public:
    explicit WDLGUPDATEOBJEKTDBS(platform::gui::Window *owner = nullptr);
    const platform::gui::Handlers &handlers() const override;

    // Totals of the first and second bar; set before the bar is moved.
    void ANZAHLDATEIEN(std::uint32_t total) { totalDateien_ = total; }
    void ANZAHLSAETZE(std::uint32_t total) { totalSaetze_ = total; }
    // "Bearbeite Profil: " + text in the first line.
    void DATEI(const QString &text);
    // "Bearbeite Objekt: " + the number in the second line.
    void SATZ(std::int64_t number);
    // Let pending messages run, then set the bar to n * 100 / total.
    bool UPDATEBARDATEI(std::int64_t n);
    bool UPDATEBARSATZ(std::int64_t n);

    // The user cannot close the dialog: Esc and the close box do nothing.
    void PBAbbruch() {}

    Ui::WDLGUPDATEOBJEKTDBS_VO ui;

private:
    std::uint32_t totalDateien_ = 0;
    std::uint32_t totalSaetze_ = 0;
};

}  // namespace vandrel
