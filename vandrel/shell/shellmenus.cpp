#include "vandrel/shell/shellmenus.h"

#include "vandrel/shell/resources.h"

namespace vandrel {

using platform::gui::ImageList;
using platform::gui::ImageListRef;
using platform::gui::Menu;
using platform::gui::Window;

namespace {

ImageListRef stripImages(const QPixmap &strip)
{
    auto images = std::make_shared<ImageList>(QSize(kStripImageSize, kStripImageSize));
    images->AddStrip(strip);
    return images;
}

}  // namespace

ImageListRef mainToolBarImages()
{
    return stripImages(BMPTB());
}

ImageListRef standardToolBarImages()
{
    return stripImages(BMPTOOLBAR_VO());
}

Menu *STANDARDSHELLMENU(Window *owner)
{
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
    m->SetWindowMenu(fenster);
    QMenu *info = m->AddPopup(0, QStringLiteral("&Info"));
    m->AddItem(info, 26469, QStringLiteral("Über &Plandora"), "Vexa_INFO");

    m->SetAccelerator(32001, QKeySequence(QStringLiteral("Ctrl+P")));
    m->SetAccelerator(26448, QKeySequence(QStringLiteral("Ctrl+N")));
    m->SetAccelerator(26449, QKeySequence(QStringLiteral("Ctrl+F4")));
    m->SetAccelerator(26451, QKeySequence(QStringLiteral("Ctrl+I")));
    m->SetAccelerator(26452, QKeySequence(QStringLiteral("Ctrl+E")));
    m->SetAccelerator(26458, QKeySequence(QStringLiteral("Alt+F4")));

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
