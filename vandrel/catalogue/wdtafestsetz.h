#pragma once
// The master catalogue window: the shipped master catalogue ZEMT.DBF, from
// which every profile's catalogue is updated, as a plain record window
// (table and form view) for the catalogue's maintainers. A view switch saves
// the current record and keeps it locked until the window closes; closing
// saves, releases the lock and has the application DDE server open the
// current profile's catalogue afresh. The record menu's "Neu", "Löschen" and
// "Kopieren" do nothing here.

#include "vandrel/base/stddatawindow.h"

#include <memory>

namespace vandrel {

class WDTAFESTSETZ : public PDDATAWINDOW {
    Q_OBJECT
public:
    // Opens ZEMT shared with its index ZEMT (made again with the shipped key
    // when a reorganisation erased it).
    explicit WDTAFESTSETZ(platform::gui::Window *owner);
    // False when ZEMT.DBF could not be opened (the window has said so).
    bool opened() const { return table_ && table_->Used(); }

    const platform::gui::Handlers &handlers() const override;

    // Saves the current record (keeping its lock), then switches the view.
    MyDataWindow &VIEWAS(platform::Symbol view) override;
    bool QueryClose() override { return QUERYCLOSE(); }
    // Saves the current record, releases the lock, has the application DDE
    // server reopen the current catalogue; always true.
    bool QUERYCLOSE();
    // "&Elemente anzeigen": the host shows the current record's drawing elements.
    void DDEOBJZEIG();
    // Saves and releases the current record, then appends a blank one.
    void PB_NEU();
    void PB_ABBRUCH() { VIEWAS(BrowseView()); }

    outside::vexaserv::MyServer *table() const { return table_.get(); }

protected:
    void Destroy() override;

private:
    WDTAFESTSETZ(platform::gui::Window *owner, std::shared_ptr<outside::vexaserv::MyServer> table);
    std::shared_ptr<outside::vexaserv::MyServer> table_;
};

// Registers WDTAFESTSETZ under its name (the main window's "Festsetzungen
// überarbeiten").
void registerMasterCatalogueWindow();

}  // namespace vandrel
