/*
 * Lists the projects of the project register as icons and lets the user pick one. A click
 * remembers the name and shows its INFO. OK or a double click ends the dialog through finish,
 * which closes the register and restores the main window's NPROJEKTLADEN slot; the main window
 * then opens the project. The constructor itself can end the dialog when the register cannot be
 * read or is empty, and ended_ then stops Show and OK. WDLGPROJEKTLOESCHEN reuses the list and
 * deletes the chosen project's record instead.
 */
#include "vandrel/projects/wdlgprojektladen.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/projects/projecticons.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/projects/projektexplorer.h"

namespace vandrel {

using platform::Symbol;
using platform::gui::ListView;
using platform::gui::ListViewItem;

WDLGPROJEKTLADEN_VO::WDLGPROJEKTLADEN_VO(Window *owner) : MyDialogWindow(owner)
{
    UseLayout(ui);
    setFixedSize(size());
    SetCaption(QStringLiteral("Projekt laden"));
    // Icon view, sorted by name ascending.
    ui.LV_PROJEKTE->ViewAs(ListView::Mode::Icon);
    ui.LV_PROJEKTE->SetSortStyle(ListView::kSortAscending);
}

WDLGPROJEKTLADEN::WDLGPROJEKTLADEN(Window *owner) : WDLGPROJEKTLADEN_VO(owner)
{
    Center();
    QString fault;
    // On failure, fault receives the reason passed to the report.
    server_ = openProjectRegister(&fault);
    if (!server_) {
        reportRegisterUnreadable(fault, this);
        // Ends from inside the constructor. The ended_ flag set here makes the caller's Show do
        // nothing.
        PB_ABBRUCH();
        return;
    }
    if (server_->RecCount() == 0) {
        platform::warningBox(QStringLiteral("Projekt laden"),
                             QStringLiteral("Es wurde noch kein Projekt angelegt!\r\nBitte wählen Sie im Menü "
                                            "'Projekt neu'"),
                             this);
        PB_ABBRUCH();
        return;
    }
    // Holds one image, which every item references as index 1.
    auto images = std::make_shared<platform::gui::ImageList>(QSize(32, 32));
    images->Add(ICOPROJEKTCLOSED());
    ui.LV_PROJEKTE->SetLargeImageList(images);
    ui.LV_PROJEKTE->AddColumn(Symbol("COLUMN1"), QString());
    addItems();
    // Saves the slot's previous handle so finish can put it back, and puts this dialog's handle in
    // its place.
    if (MainWindow *main = mainWindow()) {
        previous_ = main->NPROJEKTLADEN();
        main->setNPROJEKTLADEN(vandrel::windowHandle(this));
    }
}

WDLGPROJEKTLADEN::~WDLGPROJEKTLADEN() = default;

const platform::gui::Handlers &WDLGPROJEKTLADEN::handlers() const
{
    static const platform::gui::Handlers table(
        WDLGPROJEKTLADEN_VO::handlers(),
        {
            {"PB_OK", [](Window &w) { static_cast<WDLGPROJEKTLADEN &>(w).PB_OK(); }},
            VANDREL_HANDLER(WDLGPROJEKTLADEN, PB_ABBRUCH),
            // Esc and the close box reach a method of this name only.
            {"PBAbbruch", [](Window &w) { static_cast<WDLGPROJEKTLADEN &>(w).PB_ABBRUCH(); }},
        });
    return table;
}

MainWindow *WDLGPROJEKTLADEN::mainWindow() const
{
    return mainWindowOf(Owner());
}

void WDLGPROJEKTLADEN::Show(platform::gui::ShowState state)
{
    // The constructor may already have ended the dialog, and it must not appear then.
    if (ended_)
        return;
    WDLGPROJEKTLADEN_VO::Show(state);
}

void WDLGPROJEKTLADEN::addItems()
{
    ui.LV_PROJEKTE->DeleteAll();
    // Adds one item per record, from top to end of file, with the name's trailing blanks removed.
    for (server_->GoTop(); !server_->EoF(); server_->Skip(1)) {
        auto *item = new ListViewItem;
        item->SetImageIndex(1);
        item->SetValue(Symbol("COLUMN1"), platform::RTrim(server_->FieldGet(Symbol("NAME")).toString()));
        ui.LV_PROJEKTE->AddItem(item);
    }
}

void WDLGPROJEKTLADEN::finish()
{
    // Resetting the pointer means a second call does not close the register again.
    if (server_) {
        server_->Close();
        server_.reset();
    }
    // An explorer open before the dialog keeps the slot, so that a second
    // one is not opened beside it.
    if (MainWindow *main = mainWindow())
        main->setNPROJEKTLADEN(windowFromHandle(previous_) ? previous_ : 0);
    ended_ = true;
    // Ends with 0 on both paths, OK and cancel alike.
    EndDialog(0);
}

void WDLGPROJEKTLADEN::PB_ABBRUCH()
{
    finish();
}

void WDLGPROJEKTLADEN::PB_OK()
{
    // Before a click there is no project to open (an empty name would
    // match the first one).
    if (selected_.isEmpty() || ended_)
        return;
    // The name and main window are taken before finish ends the dialog. The project is opened only
    // after the register is closed.
    const QString name = selected_;
    MainWindow *main = mainWindow();
    finish();
    if (main)
        main->DATEIPROJEKTBEARBEITEN(name);
}

void WDLGPROJEKTLADEN::ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e)
{
    // A click beside the items beeps and keeps the previous selection.
    if (!e.item) {
        platform::beep();
        return;
    }
    selected_ = e.item->GetText(Symbol("COLUMN1"));
    QString info;
    if (server_) {
        // The lookup uses the trimmed name in upper case. A record number of 0 means no match and
        // leaves the info empty.
        const long record = findProjectRecord(*server_, platform::upperCp1252(selected_.trimmed()));
        if (record && server_->GoTo(record))
            info = server_->FieldGet(Symbol("INFO")).toString();
    }
    ui.MLE_INFO->setPlainText(info);
}

void WDLGPROJEKTLADEN::ListViewMouseButtonDoubleClick(const platform::gui::ListViewMouseEvent &e)
{
    WDLGPROJEKTLADEN_VO::ListViewMouseButtonDoubleClick(e);
    // The mouse-down event has already set selected_, so OK opens the item that was
    // double-clicked.
    if (e.item && !ended_)
        PB_OK();
}

WDLGPROJEKTLOESCHEN::WDLGPROJEKTLOESCHEN(Window *owner) : WDLGPROJEKTLADEN(owner)
{
    SetCaption(QStringLiteral("Projekt löschen"));
}

void WDLGPROJEKTLOESCHEN::PB_OK()
{
    // Without a selection or an open register nothing happens.
    if (selected_.isEmpty() || ended_ || !server_)
        return;
    MainWindow *main = mainWindow();
    // The main window learns of a change only when the record was deleted. The dialog ends either
    // way.
    if (deleteProjectRecord(*server_, main, selected_, QStringLiteral("Projekt löschen"), this) && main)
        main->setPROJEKTCHANGED(true);
    finish();
}

void WDLGPROJEKTLOESCHEN::BUILDLISTVIEWITEMS()
{
    if (!server_)
        return;
    // The record position is saved because addItems moves the cursor to the end of the file.
    const long record = server_->RecNo();
    addItems();
    server_->GoTo(record);
}

void registerProjectDialogs()
{
    // Registers both dialogs under their class names.
    platform::gui::WindowClasses::Register(Symbol("WDLGPROJEKTLADEN"),
                                           [](platform::gui::Window *owner) { return new WDLGPROJEKTLADEN(owner); });
    platform::gui::WindowClasses::Register(Symbol("WDLGPROJEKTLOESCHEN"),
                                           [](platform::gui::Window *owner) { return new WDLGPROJEKTLOESCHEN(owner); });
}

}  // namespace vandrel
