#pragma once
// The information tab TAB_INFO of the project window: the project's name,
// six folders, creation and last-edit stamps and description, bound to the
// window's register server. Name and description are edited, folders chosen
// with the folder chooser; nothing is stored until a save button is pressed.

#include "vexaclas/mydatawindow.h"

#include "ui_tab_info.h"

namespace outside::vexaserv {
class MyServer;
}

namespace vandrel {

class TAB_INFO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    // Bound to the given server, else to the owner's.
    TAB_INFO(Window *owner, int controlId = 0, platform::data::DataServer *server = nullptr,
             const platform::Value &extra = {});
    const platform::gui::Handlers &handlers() const override;

    void POSTINIT();
    void EditChange(const platform::gui::ControlEvent &e) override;
    void Expose(const platform::gui::ExposeEvent &e) override;

    void PB_CHANGE();
    void PB_CHANGEINFO();
    void PBSUCHEZ_PFAD() { chooseFolder("Z_PFAD"); }
    void PBSUCHER_PFAD() { chooseFolder("R_PFAD"); }
    void PBSUCHES_PFAD() { chooseFolder("S_PFAD"); }
    void PBSUCHET_PFAD() { chooseFolder("T_PFAD"); }
    void PBSUCHEK_PFAD() { chooseFolder("K_PFAD"); }
    void PBSUCHEM_PFAD() { chooseFolder("M_PFAD"); }

    // The bound fields, read and assigned through the page.
    platform::Value field(const char *name) const { return FieldGet(platform::Symbol(name)); }
    void setField(const char *name, const platform::Value &value) { FieldPut(platform::Symbol(name), value); }

    Ui::TAB_INFO ui;

private:
    void chooseFolder(const char *field);
    // Stores the record under its lock and tells the main window that the
    // register changed. A name that is empty or that another register record
    // has is refused first. False (after a warning box) when nothing was
    // stored.
    bool store();
    outside::vexaserv::MyServer *registerServer() const;
};

}  // namespace vandrel
