#pragma once
// Data window: a form of controls, and a browse (table) view of the same
// server. Use(server) binds every control named like a field of the server
// to that field: the control shows the field of the current record and
// writes the user's edits back. Filling the controls from the record writes
// nothing, so loading a record never marks it changed. The server's
// notifications reach Notify: kNotifyRecordChange refills the controls,
// kNotifyFileChange also reloads the browse view. A window lists its rows only
// while its browse view is shown, so linking a form does not walk the table.
//
// Data windows are created with new; closing destroys them.

#include "platform/data/dataserver.h"
#include "platform/gui/window.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QTableView;
class QToolBar;
class QVBoxLayout;

namespace platform::gui {

class BrowseModel;

class DataWindow : public QWidget, public Window, public data::DataClient {
    Q_OBJECT
public:
    explicit DataWindow(Window *owner, Placement placement = Placement::Auto);
    ~DataWindow() override;

    QWidget *widget() override { return this; }
    QWidget *Surface() override;
    const Handlers &handlers() const override;

    // ---- Server. ----
    bool Use(data::DataServer *server);
    // Detaches the controls from the server (the server stays open).
    bool Unlink();
    data::DataServer *Server() const { return server_; }
    // The current record's field, through the server.
    Value FieldGet(Symbol field) const;
    bool FieldPut(Symbol field, const Value &value);
    // Shows the current record in the bound controls.
    void FillControls();
    // For a window without a layout of its own: lays out one labelled control
    // per field of the server on the form view (an edit, a check box for
    // logical and a text box for memo fields), named after the field so that
    // it is bound to it. False when the form has controls or there is no
    // server.
    bool AutoLayout();
    // The field a control is bound to (empty when unbound).
    Symbol BoundField(const QWidget *control) const;

    void Notify(int code, const Value &description) override;
    void ServerGone(data::DataServer *server) override;
    // The window's caption, or that of the window it lies in.
    QString holderName() const override;

    // ---- Views. ----
    static Symbol FormView();    // FORMVIEW
    static Symbol BrowseView();  // BROWSEVIEW
    virtual void ViewAs(Symbol view);
    void ViewForm() { ViewAs(FormView()); }
    void ViewTable() { ViewAs(BrowseView()); }
    Symbol CurrentView() const;
    QTableView *Browser() const { return browser_; }

    // ---- Record commands (also menu handlers of these names). ----
    void GoTop();
    void GoBottom();
    void SkipNext();
    void SkipPrevious();

    int ToolBarHeight() const override;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void Destroy() override;
    void controlsChanged() override;
    void controlEdited(QWidget *control) override;
    void installMenu(Menu *menu) override;

private:
    void bind();
    void unbind();
    void followServer();

    struct Binding {
        Symbol field;
        xbase::FieldDef def;
    };
    QVBoxLayout *layout_;
    QStackedWidget *views_;
    QWidget *form_;
    QTableView *browser_;
    BrowseModel *model_;
    QPointer<QToolBar> toolBar_;
    data::DataServer *server_ = nullptr;
    QHash<const QWidget *, Binding> bindings_;
    bool following_ = false;
    bool designSized_ = false;
};

}  // namespace platform::gui
