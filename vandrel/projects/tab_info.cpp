/*
 * A tab page of the project window that shows and edits the current project's register record
 * through the data server it is given, or else its owner's. Edits enable one of two save buttons:
 * an edit of INFO enables PB_CHANGEINFO, and any other edit enables PB_CHANGE. Both save through
 * store, which checks that the record exists and that the name is non-empty and not already taken.
 * It then locks and commits the record and marks the register changed for the explorer. PB_CHANGE
 * first warns that changed folders may hide earlier data and afterwards offers to close the
 * project.
 */
#include "vandrel/projects/tab_info.h"

#include "platform/core/xbstring.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/projects/pathnames.h"
#include "vandrel/projects/projectregister.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPixmap>

namespace vandrel {

using outside::vexaserv::MyServer;
using platform::Symbol;
using platform::Value;
using platform::gui::ControlEvent;

namespace {

const QString kCaption = QStringLiteral("Projektänderungen");

}  // namespace

// With no server passed, the owner's server is used if the owner is a data window; with neither,
// the page stays unbound and EditChange enables no button.
TAB_INFO::TAB_INFO(Window *owner, int, platform::data::DataServer *server, const Value &) : MyDataWindow(owner)
{
    UseLayout(ui);
    if (!server)
        if (auto *data = dynamic_cast<platform::gui::DataWindow *>(owner))
            server = data->Server();
    if (server)
        Use(server);
    POSTINIT();
}

const platform::gui::Handlers &TAB_INFO::handlers() const
{
    // Built on the first call and shared by every instance; it extends the base class's table with
    // the two save buttons and the six folder buttons.
    static const platform::gui::Handlers table(MyDataWindow::handlers(), {
                                                                             VANDREL_HANDLER(TAB_INFO, PB_CHANGE),
                                                                             VANDREL_HANDLER(TAB_INFO, PB_CHANGEINFO),
                                                                             VANDREL_HANDLER(TAB_INFO, PBSUCHEZ_PFAD),
                                                                             VANDREL_HANDLER(TAB_INFO, PBSUCHER_PFAD),
                                                                             VANDREL_HANDLER(TAB_INFO, PBSUCHES_PFAD),
                                                                             VANDREL_HANDLER(TAB_INFO, PBSUCHET_PFAD),
                                                                             VANDREL_HANDLER(TAB_INFO, PBSUCHEK_PFAD),
                                                                             VANDREL_HANDLER(TAB_INFO, PBSUCHEM_PFAD),
                                                                         });
    return table;
}

// Null when the page has no server or its server is not a MyServer, in which case store refuses to
// save.
MyServer *TAB_INFO::registerServer() const
{
    return dynamic_cast<MyServer *>(Server());
}

void TAB_INFO::POSTINIT()
{
    // Both buttons stay disabled until the first edit.
    ui.PB_CHANGE->setEnabled(false);
    ui.PB_CHANGEINFO->setEnabled(false);
}

void TAB_INFO::EditChange(const ControlEvent &e)
{
    if (Server()) {
        // Only the INFO edit enables the description button; every other field enables PB_CHANGE,
        // the button that warns about the folders.
        if (e.name == Symbol("INFO"))
            ui.PB_CHANGEINFO->setEnabled(true);
        else
            ui.PB_CHANGE->setEnabled(true);
    }
    MyDataWindow::EditChange(e);
}

void TAB_INFO::chooseFolder(const char *field)
{
    const QString chosen = GETPFAD(QStringLiteral("Bitte Verzeichnis wählen"));
    // A cancelled dialog returns an empty path and leaves the field as it was.
    if (chosen.isEmpty())
        return;
    // Shown as chosen (a change of the edit), stored with the final "/".
    if (auto *edit = Control<QLineEdit>(field))
        edit->setText(chosen);
    // For example, C:/Proj is stored as C:/Proj/, while C:/Proj/ is stored unchanged.
    setField(field, chosen.endsWith(u'/') ? chosen : chosen + u'/');
}

bool TAB_INFO::store()
{
    MyServer *server = registerServer();
    // EoF means the server stands past the register's last record, so there is no record to write.
    if (!server || !server->Used() || server->EoF()) {
        platform::warningBox(kCaption, QStringLiteral("Das Projekt steht nicht im Projektverzeichnis; es wurde nichts gespeichert!"),
                             widget());
        return false;
    }
    // The project is found by its name: an empty name, or one that another
    // record has, would leave it unreachable.
    const QString name = platform::RTrim(field("NAME").toString());
    if (name.isEmpty()) {
        platform::warningBox(kCaption, QStringLiteral("Bitte geben Sie einen Projektnamen ein! Es wurde nichts gespeichert."),
                             widget());
        return false;
    }
    // Looked up through a handle of its own: a seek of the page's server
    // would write its record buffer. A register that cannot be read cannot
    // clear the name.
    const NameLook taken = lookUpProjectName(name, server->RecNo());
    // A non-empty unreadable text carries the read error, which is appended to the warning.
    if (!taken.unreadable.isEmpty()) {
        platform::warningBox(kCaption,
                             QStringLiteral("Das Projektverzeichnis PROJEKTE.DBF kann nicht gelesen werden; der "
                                            "Projektname kann nicht geprüft werden. Es wurde nichts "
                                            "gespeichert.\r\n") +
                                 taken.unreadable,
                             widget());
        return false;
    }
    // The current record number is passed along with the name; a set record means the lookup found
    // the name on a record and the save stops.
    if (taken.record) {
        platform::warningBox(kCaption,
                             QStringLiteral("Das Projekt >") + name +
                                 QStringLiteral("< existiert bereits! Bitte geben Sie einen anderen Projektnamen "
                                                "ein. Es wurde nichts gespeichert."),
                             widget());
        return false;
    }
    // The record is locked first; if the lock fails, it is assumed to be held at another
    // workstation and nothing is committed.
    bool stored = server->RLock();
    QString why;
    if (stored) {
        stored = server->Commit();
        // The table's last error, when there is one, is added on a new line of the warning.
        if (!stored)
            why = server->table().lastError();
    } else {
        why = QStringLiteral("Der Datensatz ist an einem anderen Arbeitsplatz gesperrt.");
    }
    if (!stored) {
        platform::warningBox(kCaption,
                             QStringLiteral("Die Änderungen konnten nicht gespeichert werden!") +
                                 (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why),
                             widget());
        return false;
    }
    server->Unlock();
    // A new name or folder changes the register as a new project does: the
    // explorer reloads its tree.
    if (MainWindow *main = mainWindowOf(this))
        main->setPROJEKTCHANGED(true);
    return true;
}

void TAB_INFO::PB_CHANGE()
{
    if (platform::yesNoBox(kCaption,
                           QStringLiteral("Eine Änderung der Projektverzeichnisse führt möglicherweise dazu, daß Ihre "
                                          "bisher erzeugten Daten nicht mehr gefunden werden!\r\nWollen Sie die "
                                          "Änderungen trotzdem speichern?"),
                           widget())) {
        if (!store())
            return;  // the edits and the button stay
        // Both buttons are disabled because the whole record, including the description, has just
        // been stored.
        ui.PB_CHANGE->setEnabled(false);
        ui.PB_CHANGEINFO->setEnabled(false);
        if (platform::yesNoBox(kCaption,
                               QStringLiteral("Die Änderungen in der Projektverzeichnis-Struktur werden erst beim "
                                              "nächsten Öffnen des Projektes wirksam!\r\nSoll ich das Projekt jetzt "
                                              "schliessen?"),
                               widget())) {
            // The project is closed through the main window's CLOSEPROJEKT command, so the new
            // folders take effect when it is next opened.
            if (MainWindow *main = mainWindowOf(this))
                main->asWindow()->DispatchCommand(Symbol("CLOSEPROJEKT"));
        }
        return;
    }
    // No: name and folders as stored again; a typed description stays.
    if (MyServer *server = registerServer()) {
        // The typed description is kept before Refresh reloads the record; if the reloaded text
        // differs, it is put back and its own button is enabled again.
        const Value typed = field("INFO");
        server->Refresh();
        if (!platform::gui::sameValue(typed, field("INFO"))) {
            setField("INFO", typed);
            ui.PB_CHANGEINFO->setEnabled(true);
        }
        // Redraws the controls from the record so that the reverted name and folders are shown.
        FillControls();
    }
    ui.PB_CHANGE->setEnabled(false);
}

void TAB_INFO::PB_CHANGEINFO()
{
    // On failure the button stays enabled so that the save can be tried again.
    if (!store())
        return;
    ui.PB_CHANGEINFO->setEnabled(false);
}

void TAB_INFO::Expose(const platform::gui::ExposeEvent &e)
{
    MyDataWindow::Expose(e);
    // The buttons show the picture as soon as it was found once.
    if (ui.PBSUCHEZ_PFAD->text().isEmpty())
        return;
    // DIRSEL.BMP is looked for in the program directory; a missing or unloadable file leaves the
    // text buttons as they are, and loading is tried again on the next expose.
    const QString file = platform::resolveIn(programDirectory(), QStringLiteral("DIRSEL.BMP"));
    if (!platform::fileExists(file))
        return;
    const QPixmap picture(file);
    if (picture.isNull())
        return;
    for (const char *name : {"PBSUCHEZ_PFAD", "PBSUCHER_PFAD", "PBSUCHES_PFAD", "PBSUCHET_PFAD", "PBSUCHEK_PFAD",
                             "PBSUCHEM_PFAD"}) {
        auto *button = Control<QAbstractButton>(name);
        // A missing button, or one already showing the icon, is skipped.
        if (!button || button->text().isEmpty())
            continue;
        button->setText(QString());
        // The icon is 4 pixels smaller than the button in each direction, for example 24x24 for a
        // 28x28 button, and the picture is stretched to exactly that size.
        button->setIconSize(button->size() - QSize(4, 4));
        button->setIcon(picture.scaled(button->iconSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

}  // namespace vandrel
