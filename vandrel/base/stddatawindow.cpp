/*
 * Builds the record window that the shell opens over one table. STANDARDSHELLMENU assembles its
 * menu and tool bar, and each button reuses a menu item's command id, so a button and its item
 * send the same command. The constructor installs that menu, binds the window to the given data
 * server or to one it opens on the file itself, and lays out every field automatically. The owner
 * is kept only when it is a RecordWindowOwner. Destroy tells that owner first, then lets the base
 * window go, and only after that closes a server the window opened itself.
 */
#include "vandrel/base/stddatawindow.h"

#include "vandrel/base/resources.h"

namespace vandrel {

using platform::gui::Handlers;
using platform::gui::Menu;
using platform::gui::Window;

Menu *STANDARDSHELLMENU(Window *owner)
{
    // Each AddItem pairs a command id with a command name. Every popup is created before its
    // items, because the items are added under the QMenu that AddPopup returns.
    auto *m = new Menu;
    m->SetOwner(owner);
    QMenu *datei = m->AddPopup(15203, QStringLiteral("&Datei"));
    m->AddItem(datei, 15204, QStringLiteral("&Schliessen"), "ENDWINDOW");
    QMenu *satz = m->AddPopup(15205, QStringLiteral("Daten&satz"));
    m->AddItem(satz, 15206, QStringLiteral("&Neu"), "DS_NEU");
    m->AddItem(satz, 15207, QStringLiteral("Löschen"), "DS_DELETE");
    m->AddItem(satz, 15208, QStringLiteral("&Kopieren"), "DS_COPY");
    m->AddSeparator(satz);
    m->AddItem(satz, 15210, QStringLiteral("&Erster"), "GOTOP");
    m->AddItem(satz, 15211, QStringLiteral("&Vorheriger"), "SKIPPREVIOUS");
    m->AddItem(satz, 15212, QStringLiteral("Nä&chster"), "SKIPNEXT");
    m->AddItem(satz, 15213, QStringLiteral("&Letzter"), "GOBOTTOM");
    QMenu *grafik = m->AddPopup(15214, QStringLiteral("&Grafik"));
    m->AddItem(grafik, 15215, QStringLiteral("&Elemente anzeigen"), "DDEOBJZEIG");
    QMenu *anzeige = m->AddPopup(15216, QStringLiteral("&Anzeige"));
    m->AddItem(anzeige, 15217, QStringLiteral("&Tabelle"), "VIEWTABLE");
    m->AddItem(anzeige, 15218, QStringLiteral("&Formular"), "VIEWFORM");

    // Each button takes an image index into the standard tool bar images and the id of a menu item
    // above, so these ids must stay in step with the AddItem calls.
    m->SetToolBarImages(standardToolBarImages());
    m->AddToolBarButton(3, 15204, QStringLiteral("Datei beenden"));
    m->AddToolBarButton(100, 15206, QStringLiteral("Neuen Datensatz anlegen"));
    m->AddToolBarButton(121, 15207, QStringLiteral("Markierten Datensatz löschen"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(31, 15208, QStringLiteral("Copy"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(129, 15210, QStringLiteral("Zum ersten Datensatz springen"));
    m->AddToolBarButton(127, 15211, QStringLiteral("Zum vorherigen Datensatz springen"));
    m->AddToolBarButton(128, 15212, QStringLiteral("Zum nächsten Datensatz springen"));
    m->AddToolBarButton(130, 15213, QStringLiteral("Zum letzten Datensatz springen"));
    m->AddToolBarSeparator();
    m->AddToolBarButton(131, 15217, QStringLiteral("Datei als Tabelle anzeigen"));
    m->AddToolBarButton(132, 15218, QStringLiteral("Eingabemaske anzeigen"));
    m->AddToolBarButton(126, 15215, QStringLiteral("Elemente in Zeichnung anzeigen"));
    return m;
}

// shell_ is null when the owner is not a RecordWindowOwner, and Destroy then skips leaving the
// owner's list.
STDDATAWINDOW::STDDATAWINDOW(Window *owner, const QString &file, bool readOnly, platform::data::DataServer *server)
    : MyDataWindow(owner), shell_(dynamic_cast<RecordWindowOwner *>(owner))
{
    SetMenu(STANDARDSHELLMENU(this));
    // A server opened here is held in own_, so it lives as long as the window. Use receives a raw
    // pointer in both cases.
    if (!server) {
        own_ = std::make_shared<outside::vexaserv::MyServer>();
        own_->Init(file, std::nullopt, readOnly);
        server = own_.get();
    }
    Use(server);
    // There is no layout of the window's own: the form shows every field.
    AutoLayout();
    SetCaption(QStringLiteral("Datenbank anzeigen: ") + file);
    SetIcon(programIcon());
}

STDDATAWINDOW::~STDDATAWINDOW()
{
    // This runs before own_ is released, since members are destroyed only after the destructor
    // body.
    Unlink();
}

const Handlers &STDDATAWINDOW::handlers() const
{
    // Built once on first call: the base window's handler table extended by FILECLOSE, so the
    // window answers each command its base does plus this one.
    static const Handlers table(MyDataWindow::handlers(), {
                                                              VANDREL_HANDLER(STDDATAWINDOW, FILECLOSE),
                                                          });
    return table;
}

void STDDATAWINDOW::Destroy()
{
    // The owner drops the window from its list before the base destroys the window.
    if (shell_)
        shell_->REMOVECHILD(this);
    MyDataWindow::Destroy();
    // The own server is closed only after the base's teardown. A server given by the caller is
    // left open.
    if (own_)
        own_->Close();
}

}  // namespace vandrel
