#pragma once
// The modal dialogs that list the projects of the register by name: the open
// dialog opens the chosen project through the main window, the delete dialog
// deletes its register record after a question. Either holds the main
// window's NPROJEKTLADEN while it is open.

#include "vexaclas/mydialogwindow.h"

#include "ui_wdlgprojektladen_vo.h"

#include <memory>

namespace outside::vexaserv {
class MyServer;
}

namespace vandrel {

class MainWindow;

class WDLGPROJEKTLADEN_VO : public vexaclas::MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLADEN_VO(Window *owner);
    Ui::wdlgProjektLaden_VO ui;
};

class WDLGPROJEKTLADEN : public WDLGPROJEKTLADEN_VO {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLADEN(Window *owner);
    ~WDLGPROJEKTLADEN() override;
    const platform::gui::Handlers &handlers() const override;

    // An empty register ends the dialog while it is built; it is not shown then.
    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    bool ended() const { return ended_; }

    virtual void PB_OK();
    void PB_ABBRUCH();
    void ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e) override;
    void ListViewMouseButtonDoubleClick(const platform::gui::ListViewMouseEvent &e) override;

    // The register while the dialog lists it; nullptr once it is closed.
    outside::vexaserv::MyServer *server() const { return server_.get(); }

protected:
    MainWindow *mainWindow() const;
    void addItems();
    // Closes the register, clears the main window's slot and ends the dialog.
    void finish();

    std::shared_ptr<outside::vexaserv::MyServer> server_;
    QString selected_;
    long previous_ = 0;  // the slot's window before the dialog
    bool ended_ = false;
};

class WDLGPROJEKTLOESCHEN : public WDLGPROJEKTLADEN {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLOESCHEN(Window *owner);
    void PB_OK() override;
    // Fills the list again and returns the register to its record.
    void BUILDLISTVIEWITEMS();
};

// Registers both dialogs under their class names for the main menu.
void registerProjectDialogs();

}  // namespace vandrel
