/*
 * Builds two menus from scratch on each call: the project manager's menu bar with accelerators and
 * tool bar, and a small layer-group popup.
 */
#include "vandrel/shell/shellmenus.h"

#include "vandrel/base/resources.h"

namespace vandrel {

using platform::gui::Menu;
using platform::gui::Window;

// Each AddItem call takes the popup, the command id, the text and the command name; the text after
// the tab only shows the key, which SetAccelerator below binds.
Menu *MNUPROJEKTMANAGER_VO(Window *owner)
{
    auto *m = new Menu;
    m->SetOwner(owner);
    QMenu *datei = m->AddPopup(0, QStringLiteral("&Datei"));
    m->AddItem(datei, 32001, QStringLiteral("&ProjektExplorer\tSTRG+P"), "DATEIPROJEKTEXPLORER");
    m->AddItem(datei, 26448, QStringLiteral("Projekt &neu\tSTRG+N"), "DATEIPROJEKTERSTELLEN");
    m->AddItem(datei, 26449, QStringLiteral("Projekt &schließen\tSTRG+F4"), "DATEIPROJEKTSCHLIESSEN");
    m->AddItem(datei, 26451, QStringLiteral("Zeichnung &importieren\tSTRG+I"), "ZEICHNUNGIMPORT");
    m->AddItem(datei, 26452, QStringLiteral("Zeichnung e&xportieren\tSTRG+E"), "ZEICHNUNGEXPORT");
    // The third argument nests SICAD inside Datei; because it is added before Beenden, the submenu
    // appears above the exit item.
    QMenu *sicad = m->AddPopup(0, QStringLiteral("SICAD"), datei);
    m->AddItem(sicad, 26455, QStringLiteral("Daten-&Konvertierung"), "DATEI_SICAD");
    m->AddItem(sicad, 26456, QStringLiteral("&Parameterdatei bearbeiten"), "DATEI_SICADPARAMETER");
    m->AddItem(datei, 26458, QStringLiteral("&Beenden\tALT+F4"), "FILEEXIT");
    QMenu *bearbeiten = m->AddPopup(0, QStringLiteral("&Bearbeiten"));
    m->AddItem(bearbeiten, 26460, QStringLiteral("&neue Zeichnung"), "PB_NEUEZEICHNUNG");
    m->AddItem(bearbeiten, 26461, QStringLiteral("&bestehende Zeichnung"), "BEARBEITENBESTEHENDEZEICHNUNG");
    m->AddItem(bearbeiten, 26462, QStringLiteral("&Sachdaten"), "BEARBEITENSACHDATEN");
    QMenu *extras = m->AddPopup(0, QStringLiteral("E&xtras"));
    m->AddItem(extras, 26464, QStringLiteral("&Verzeichnisse"), "EXTRASVERZEICHNISSE");
    QMenu *fenster = m->AddPopup(0, QStringLiteral("&Fenster"));
    m->AddItem(fenster, 26466, QStringLiteral("&Überlappend"), "WINDOWCASCADE");
    m->AddItem(fenster, 26467, QStringLiteral("&Nebeneinander"), "WINDOWTILE");
    // Fenster becomes the shell's window menu, so its two items arrange the child windows.
    m->SetWindowMenu(fenster);
    QMenu *info = m->AddPopup(0, QStringLiteral("&Info"));
    m->AddItem(info, 26469, QStringLiteral("Über &Plandora"), "Vexa_INFO");

    // These ids must match the items above; changing a key means changing both the label and this
    // binding.
    m->SetAccelerator(32001, QKeySequence(QStringLiteral("Ctrl+P")));
    m->SetAccelerator(26448, QKeySequence(QStringLiteral("Ctrl+N")));
    m->SetAccelerator(26449, QKeySequence(QStringLiteral("Ctrl+F4")));
    m->SetAccelerator(26451, QKeySequence(QStringLiteral("Ctrl+I")));
    m->SetAccelerator(26452, QKeySequence(QStringLiteral("Ctrl+E")));
    m->SetAccelerator(26458, QKeySequence(QStringLiteral("Alt+F4")));

    // The first number picks an image from standardToolBarImages; the second is an item's command
    // id, so the button runs that item's command.
    m->SetToolBarImages(standardToolBarImages());
    m->AddToolBarButton(4, 32001, QStringLiteral("Projektexplorer"));
    m->AddToolBarButton(102, 26448, QStringLiteral("Projekt neu"));
    m->AddToolBarButton(6, 26449, QStringLiteral("Projekt schließen"));
    m->AddToolBarButton(100, 26451, QStringLiteral("Zeichnung importieren"));
    m->AddToolBarButton(31, 26452, QStringLiteral("Zeichnung exportieren"));
    m->AddToolBarButton(126, 26460, QStringLiteral("neue Zeichnung"));
    m->AddToolBarButton(4, 26461, QStringLiteral("bestehende Zeichnung"));
    m->AddToolBarButton(131, 26462, QStringLiteral("Sachdaten"));
    m->AddToolBarButton(106, 26464, QStringLiteral("Verzeichnisse"));
    m->AddToolBarButton(110, 26469, QStringLiteral("Über Plandora"));
    return m;
}

// A single popup with three items and no accelerators or tool bar; like the menu above, each call
// returns a new Menu.
Menu *MNULAYERGRUPPE_VO(Window *owner)
{
    auto *m = new Menu;
    m->SetOwner(owner);
    QMenu *popup = m->AddPopup(0, QStringLiteral("mnuLayerGruppe"));
    m->AddItem(popup, 26011, QStringLiteral("La&yer aus Gruppe löschen"), "LAYERLOESCHEN");
    m->AddItem(popup, 26013, QStringLiteral("Gruppe &hinzufügen"), "GRUPPENEU");
    m->AddItem(popup, 26014, QStringLiteral("Gruppe &löschen"), "GRUPPELOESCHEN");
    return m;
}

}  // namespace vandrel
