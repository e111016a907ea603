#include "mydatawindow.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/messages.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vexaclas {

namespace {
// The windows that share the frame's parent, the frame included: the MDI
// children of one shell, the sub-windows of one window, or the program's
// top-level windows.
QList<QWidget *> siblingWindows(QWidget *frame)
{
    QList<QWidget *> out;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        if (QMdiArea *area = sub->mdiArea())
            for (QMdiSubWindow *s : area->subWindowList())
                out << s;
        return out;
    }
    if (QWidget *parent = frame->parentWidget()) {
        for (QObject *o : parent->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow() == frame->isWindow())
                out << w;
        return out;
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            out << w;
    return out;
}
}  // namespace

MyDataWindow::MyDataWindow(Window *owner, Placement placement) : DataWindow(owner, placement) {}

const platform::gui::Handlers &MyDataWindow::handlers() const
{
    static const platform::gui::Handlers table(DataWindow::handlers(), {
                                                                           VANDREL_HANDLER(MyDataWindow, VIEWTABLE),
                                                                           VANDREL_HANDLER(MyDataWindow, VIEWFORM),
                                                                           VANDREL_HANDLER(MyDataWindow, SAVERECORD),
                                                                           VANDREL_HANDLER(MyDataWindow, DS_NEU),
                                                                           VANDREL_HANDLER(MyDataWindow, DS_DELETE),
                                                                           VANDREL_HANDLER(MyDataWindow, DS_COPY),
                                                                           VANDREL_HANDLER(MyDataWindow, ENABLECONTROLS),
                                                                           VANDREL_HANDLER(MyDataWindow, DISABLECONTROLS),
                                                                       });
    return table;
}

MyDataWindow &MyDataWindow::Center()
{
    CenterOnOwner(true);
    return *this;
}

MyDataWindow &MyDataWindow::SetModal(bool modal)
{
    QWidget *self = frame();
    for (QWidget *w : siblingWindows(self))
        w->setEnabled(!modal);
    self->setEnabled(true);
    modal_ = modal;
    return *this;
}

void MyDataWindow::Close()
{
    if (modal_)
        SetModal(false);
    DataWindow::Close();
}

MyDataWindow &MyDataWindow::SetNonResize(bool fixed)
{
    QWidget *f = frame();
    if (fixed) {
        f->setFixedSize(f->size());
    } else {
        f->setMinimumSize(0, 0);
        f->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (f->isWindow() || mdiFrame()) {
        const bool visible = f->isVisible();
        f->setWindowFlag(Qt::WindowMaximizeButtonHint, !fixed);
        if (visible)
            f->show();
    }
    return *this;
}

void MyDataWindow::ListViewColumnClick(const platform::gui::ListViewColumnClickEvent &e)
{
    DataWindow::ListViewColumnClick(e);
    auto *lv = e.ControlAs<MyListView>();
    if (!lv)
        return;
    clicked_ = e.column;
    lv->SortAndMark(clicked_);
}

// ---- Control states. A control's own switch counts, not its parents'. ----

namespace {
bool ownEnabled(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_Disabled);
}
}  // namespace

MyDataWindow &MyDataWindow::ENABLECONTROLS()
{
    for (QWidget *w : Controls())
        if (!ownEnabled(w))
            w->setEnabled(true);
    return *this;
}

MyDataWindow &MyDataWindow::DISABLECONTROLS()
{
    for (QWidget *w : Controls())
        if (ownEnabled(w))
            w->setEnabled(false);
    return *this;
}

bool MyDataWindow::ALLCONTROLSDISABLED() const
{
    for (QWidget *w : Controls())
        if (ownEnabled(w))
            return false;
    return true;
}

// ---- Record commands. ----

outside::vexaserv::dbGeneralDBServer *MyDataWindow::tableServer() const
{
    return dynamic_cast<outside::vexaserv::dbGeneralDBServer *>(Server());
}

void MyDataWindow::saveCurrentRecord(bool release)
{
    auto *server = tableServer();
    if (!server || !server->Used() || server->EoF())
        return;
    if (server->RLock()) {
        server->Commit();
    } else {
        platform::warningBox(QStringLiteral("Änderungen speichern"),
                             QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"),
                             widget());
        // Unlock would write a changed buffer; the box has just said that
        // nothing was saved, so the change is dropped.
        server->Refresh();
        FillControls();
    }
    if (release)
        server->Unlock();
}

MyDataWindow &MyDataWindow::VIEWAS(Symbol view)
{
    saveCurrentRecord();
    DataWindow::ViewAs(view);
    return *this;
}

MyDataWindow &MyDataWindow::SAVERECORD()
{
    saveCurrentRecord();
    if (auto *server = tableServer())
        server->SaveRecord();
    return *this;
}

MyDataWindow &MyDataWindow::DS_NEU()
{
    if (auto *server = tableServer())
        server->Append();
    return *this;
}

MyDataWindow &MyDataWindow::DS_DELETE()
{
    auto *server = tableServer();
    if (!server)
        return *this;
    if (platform::yesNoBox(QStringLiteral("Datensatz löschen"),
                           QStringLiteral("Sind Sie sicher, daß Sie den markierten Datensatz löschen wollen?"),
                           widget()))
        server->Delete();
    return *this;
}

MyDataWindow &MyDataWindow::DS_COPY()
{
    auto *server = tableServer();
    if (!server || !server->Used())
        return *this;
    std::vector<platform::Value> values;
    for (int pos = 1; pos <= server->FCount(); ++pos)
        values.push_back(server->FieldGet(pos));
    server->SuspendNotification();
    // The copy reaches the file whole, in one append with its values: a
    // window cut short leaves no blank record.
    if (server->AppendDeferred()) {
        for (int pos = 1; pos <= int(values.size()); ++pos)
            server->FieldPut(pos, values[size_t(pos - 1)]);
        server->SaveRecord();
    }
    server->ResetNotification();
    server->NotifyClients(platform::data::kNotifyRecordChange);
    const long copy = server->RecNo();
    Notify(platform::data::kNotifyFileChange, {});
    server->GoTo(copy);
    FillControls();
    return *this;
}

}  // namespace vexaclas
