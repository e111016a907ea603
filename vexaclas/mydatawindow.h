#pragma once
// Base of every data window and tab page of the system: centring below the
// owner's tool bar, a switch that makes the window modal among its siblings,
// a switch that fixes its size, and the window side of column-click sorting
// of its MyListViews.

#include "vexaclas/mylistview.h"

#include "platform/gui/datawindow.h"

namespace outside::vexaserv {
class dbGeneralDBServer;
}

namespace vexaclas {

using platform::gui::Placement;
using platform::gui::ShowState;
using platform::gui::Window;

class MyDataWindow : public platform::gui::DataWindow, public LVClickedSource {
    Q_OBJECT
public:
    explicit MyDataWindow(Window *owner, Placement placement = Placement::Auto);
    const platform::gui::Handlers &handlers() const override;

    // Centres on the owner's canvas less its tool bar, or on the screen.
    MyDataWindow &Center();
    // TRUE disables every sibling window and keeps this one usable; FALSE
    // enables them all again.
    MyDataWindow &SetModal(bool modal);
    bool IsModal() const { return modal_; }
    void Close() override;
    // TRUE (the default) fixes the window's size and removes its maximise box.
    MyDataWindow &SetNonResize(bool fixed = true);

    // The name of the list column clicked last in this window.
    Symbol symLVClicked() const override { return clicked_; }
    // Sorts the list by the clicked column, then flips the list's sort style
    // and marks the column's caption with " >" or " <".
    void ListViewColumnClick(const platform::gui::ListViewColumnClickEvent &e) override;

    // ---- Control states. ----
    // Enables every control that is not enabled; disables every enabled one.
    MyDataWindow &ENABLECONTROLS();
    MyDataWindow &DISABLECONTROLS();
    // True when no control is enabled (also when there is none).
    bool ALLCONTROLSDISABLED() const;

    // ---- Record commands (also menu handlers of these names). ----
    // Saves the current record (below), then switches the view.
    virtual MyDataWindow &VIEWAS(Symbol view);
    MyDataWindow &VIEWTABLE() { return VIEWAS(BrowseView()); }
    MyDataWindow &VIEWFORM() { return VIEWAS(FormView()); }
    // Saves the current record, then the server's own SaveRecord.
    MyDataWindow &SAVERECORD();
    // Appends a blank record.
    MyDataWindow &DS_NEU();
    // Asks, then deletes the current record.
    MyDataWindow &DS_DELETE();
    // Appends a copy of every field of the current record and stands on it.
    MyDataWindow &DS_COPY();

protected:
    // The window's server as a table server; nullptr for other servers.
    outside::vexaserv::dbGeneralDBServer *tableServer() const;
    // Commits the current record under its lock. When the lock is refused
    // the user is told that nothing was saved, and the buffered change is
    // dropped so that it cannot be written later without the lock. release
    // false keeps a lock taken here until the window lets it go.
    void saveCurrentRecord(bool release = true);

private:
    bool modal_ = false;
    Symbol clicked_;
};

// A data window without behaviour of its own.
class MySubDataWindow : public platform::gui::DataWindow {
    Q_OBJECT
public:
    using DataWindow::DataWindow;
};

}  // namespace vexaclas
