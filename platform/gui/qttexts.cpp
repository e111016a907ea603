#include "platform/gui/qttexts.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

namespace platform::gui {

namespace {

struct Text {
    const char *context;
    const char *source;
    const char *german;
};

// Key names of shortcuts are left alone: key sequences written as text are
// read back through the same names.
constexpr Text kTexts[] = {
    {"QFileDialog", "Look in:", "Suchen in:"},
    {"QFileDialog", "File &name:", "Datei&name:"},
    {"QFileDialog", "Files of type:", "Dateityp:"},
    {"QFileDialog", "Directory:", "Verzeichnis:"},
    {"QFileDialog", "&Open", "Ö&ffnen"},
    {"QFileDialog", "&Save", "&Speichern"},
    {"QFileDialog", "&Choose", "&Auswählen"},
    {"QFileDialog", "Open", "Öffnen"},
    {"QFileDialog", "Save As", "Speichern unter"},
    {"QFileDialog", "Find Directory", "Verzeichnis wählen"},
    {"QFileDialog", "All Files (*)", "Alle Dateien (*)"},
    {"QFileDialog", "Directories", "Verzeichnisse"},
    {"QFileDialog", "Files", "Dateien"},
    {"QFileDialog", "Back", "Zurück"},
    {"QFileDialog", "Go back", "Zurück"},
    {"QFileDialog", "Forward", "Vorwärts"},
    {"QFileDialog", "Go forward", "Vorwärts"},
    {"QFileDialog", "Parent Directory", "Übergeordnetes Verzeichnis"},
    {"QFileDialog", "Go to the parent directory", "Zum übergeordneten Verzeichnis"},
    {"QFileDialog", "Create New Folder", "Neuen Ordner anlegen"},
    {"QFileDialog", "Create a New Folder", "Einen neuen Ordner anlegen"},
    {"QFileDialog", "New Folder", "Neuer Ordner"},
    {"QFileDialog", "List View", "Liste"},
    {"QFileDialog", "Change to list view mode", "Als Liste anzeigen"},
    {"QFileDialog", "Detail View", "Details"},
    {"QFileDialog", "Change to detail view mode", "Mit Details anzeigen"},
    {"QFileDialog", "Sidebar", "Seitenleiste"},
    {"QFileDialog", "List of places and bookmarks", "Orte und Lesezeichen"},
    {"QFileDialog", "Recent Places", "Zuletzt besuchte Orte"},
    {"QFileDialog", "&Rename", "&Umbenennen"},
    {"QFileDialog", "&Delete", "&Löschen"},
    {"QFileDialog", "Show &hidden files", "&Versteckte Dateien anzeigen"},
    {"QFileDialog", "&New Folder", "&Neuer Ordner"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
     "%1 ist bereits vorhanden.\nSoll die Datei ersetzt werden?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nDie Datei wurde nicht gefunden.\nBitte prüfen Sie den Dateinamen."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nDas Verzeichnis wurde nicht gefunden.\nBitte prüfen Sie den Verzeichnisnamen."},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "\"%1\" ist schreibgeschützt.\nSoll die Datei trotzdem gelöscht werden?"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Soll \"%1\" wirklich gelöscht werden?"},
    {"QFileDialog", "Could not delete directory.", "Das Verzeichnis konnte nicht gelöscht werden."},
    {"QFileSystemModel", "Name", "Name"},
    {"QFileSystemModel", "Size", "Größe"},
    {"QFileSystemModel", "Type", "Typ"},
    {"QFileSystemModel", "Date Modified", "Geändert am"},
    {"QFileSystemModel", "Computer", "Computer"},
    {"QAbstractFileIconProvider", "Drive", "Laufwerk"},
    {"QAbstractFileIconProvider", "Folder", "Ordner"},
    {"QAbstractFileIconProvider", "File", "Datei"},
    {"QAbstractFileIconProvider", "%1 File", "%1-Datei"},
    {"QAbstractFileIconProvider", "Unknown", "Unbekannt"},
    {"QLineEdit", "&Undo", "&Rückgängig"},
    {"QLineEdit", "&Redo", "&Wiederherstellen"},
    {"QLineEdit", "Cu&t", "&Ausschneiden"},
    {"QLineEdit", "&Copy", "&Kopieren"},
    {"QLineEdit", "&Paste", "Einf&ügen"},
    {"QLineEdit", "Delete", "Löschen"},
    {"QLineEdit", "Select All", "Alles auswählen"},
    {"QWidgetTextControl", "&Undo", "&Rückgängig"},
    {"QWidgetTextControl", "&Redo", "&Wiederherstellen"},
    {"QWidgetTextControl", "Cu&t", "&Ausschneiden"},
    {"QWidgetTextControl", "&Copy", "&Kopieren"},
    {"QWidgetTextControl", "&Paste", "Einf&ügen"},
    {"QWidgetTextControl", "Delete", "Löschen"},
    {"QWidgetTextControl", "Select All", "Alles auswählen"},
    {"QWidgetTextControl", "Copy &Link Location", "&Linkadresse kopieren"},
    {"QAbstractSpinBox", "&Select All", "&Alles auswählen"},
    {"QAbstractSpinBox", "&Step up", "&Erhöhen"},
    {"QAbstractSpinBox", "Step &down", "&Verringern"},
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Cancel", "Abbrechen"},
    {"QPlatformTheme", "&Yes", "&Ja"},
    {"QPlatformTheme", "&No", "&Nein"},
    {"QPlatformTheme", "Yes to &All", "Ja, &alle"},
    {"QPlatformTheme", "N&o to All", "N&ein, keine"},
    {"QPlatformTheme", "Open", "Öffnen"},
    {"QPlatformTheme", "Save", "Speichern"},
    {"QPlatformTheme", "Save All", "Alle speichern"},
    {"QPlatformTheme", "Close", "Schließen"},
    {"QPlatformTheme", "Apply", "Übernehmen"},
    {"QPlatformTheme", "Reset", "Zurücksetzen"},
    {"QPlatformTheme", "Restore Defaults", "Standardwerte"},
    {"QPlatformTheme", "Discard", "Verwerfen"},
    {"QPlatformTheme", "Help", "Hilfe"},
    {"QPlatformTheme", "Abort", "Abbrechen"},
    {"QPlatformTheme", "Retry", "Wiederholen"},
    {"QPlatformTheme", "Ignore", "Ignorieren"},
    {"QProgressDialog", "Cancel", "Abbrechen"},
    {"QMdiSubWindow", "&Restore", "&Wiederherstellen"},
    {"QMdiSubWindow", "&Move", "&Verschieben"},
    {"QMdiSubWindow", "&Size", "&Größe ändern"},
    {"QMdiSubWindow", "Mi&nimize", "Mi&nimieren"},
    {"QMdiSubWindow", "Ma&ximize", "Ma&ximieren"},
    {"QMdiSubWindow", "Stay on &Top", "Im &Vordergrund halten"},
    {"QMdiSubWindow", "&Close", "&Schließen"},
    {"QMdiSubWindow", "Close", "Schließen"},
    {"QMdiSubWindow", "Minimize", "Minimieren"},
    {"QMdiSubWindow", "Maximize", "Maximieren"},
    {"QMdiSubWindow", "Restore", "Wiederherstellen"},
    {"QMdiSubWindow", "Restore Down", "Wiederherstellen"},
    {"QMdiSubWindow", "Help", "Hilfe"},
    {"QMdiSubWindow", "Menu", "Menü"},
    {"QMdiArea", "(Untitled)", "(Unbenannt)"},
    {"QTabBar", "Scroll Left", "Nach links blättern"},
    {"QTabBar", "Scroll Right", "Nach rechts blättern"},
    // The print preview every report opens, and the dialogs it leads to.
    {"QPrintPreviewDialog", "Print Preview", "Druckvorschau"},
    {"QPrintPreviewDialog", "Print", "Drucken"},
    {"QPrintPreviewDialog", "Page setup", "Seite einrichten"},
    {"QPrintPreviewDialog", "Page Setup", "Seite einrichten"},
    {"QPrintPreviewDialog", "Next page", "Nächste Seite"},
    {"QPrintPreviewDialog", "Previous page", "Vorige Seite"},
    {"QPrintPreviewDialog", "First page", "Erste Seite"},
    {"QPrintPreviewDialog", "Last page", "Letzte Seite"},
    {"QPrintPreviewDialog", "Fit width", "Seitenbreite"},
    {"QPrintPreviewDialog", "Fit page", "Ganze Seite"},
    {"QPrintPreviewDialog", "Zoom in", "Vergrößern"},
    {"QPrintPreviewDialog", "Zoom out", "Verkleinern"},
    {"QPrintPreviewDialog", "Portrait", "Hochformat"},
    {"QPrintPreviewDialog", "Landscape", "Querformat"},
    {"QPrintPreviewDialog", "Show single page", "Einzelne Seite"},
    {"QPrintPreviewDialog", "Show facing pages", "Gegenüberliegende Seiten"},
    {"QPrintPreviewDialog", "Show overview of all pages", "Alle Seiten"},
    {"QPrintDialog", "Print", "Drucken"},
    {"QPrintDialog", "&Print", "&Drucken"},
    {"QPrintDialog", "&Options >>", "&Optionen >>"},
    {"QPrintDialog", "&Options <<", "&Optionen <<"},
    {"QPrintDialog", "All Pages", "Alle Seiten"},
    {"QPrintDialog", "Odd Pages", "Ungerade Seiten"},
    {"QPrintDialog", "Even Pages", "Gerade Seiten"},
    {"QPrintDialog", "Local file", "Lokale Datei"},
    {"QPrintDialog", "Print to File (PDF)", "In Datei drucken (PDF)"},
    {"QPrintDialog", "Write PDF file", "PDF-Datei schreiben"},
    {"QPrintDialog", "Left to Right, Top to Bottom", "Von links nach rechts, von oben nach unten"},
    {"QPrintDialog", "Left to Right, Bottom to Top", "Von links nach rechts, von unten nach oben"},
    {"QPrintDialog", "Right to Left, Top to Bottom", "Von rechts nach links, von oben nach unten"},
    {"QPrintDialog", "Right to Left, Bottom to Top", "Von rechts nach links, von unten nach oben"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "Von oben nach unten, von links nach rechts"},
    {"QPrintDialog", "Top to Bottom, Right to Left", "Von oben nach unten, von rechts nach links"},
    {"QPrintDialog", "Bottom to Top, Left to Right", "Von unten nach oben, von links nach rechts"},
    {"QPrintDialog", "Bottom to Top, Right to Left", "Von unten nach oben, von rechts nach links"},
    {"QPrintWidget", "Printer", "Drucker"},
    {"QPrintWidget", "&Name:", "&Name:"},
    {"QPrintWidget", "P&roperties", "&Eigenschaften"},
    {"QPrintWidget", "Location:", "Ort:"},
    {"QPrintWidget", "Preview", "Vorschau"},
    {"QPrintWidget", "Type:", "Typ:"},
    {"QPrintWidget", "Output &file:", "Ausgabe&datei:"},
    {"QPrintSettingsOutput", "Copies", "Exemplare"},
    {"QPrintSettingsOutput", "Copies:", "Exemplare:"},
    {"QPrintSettingsOutput", "Collate", "Sortieren"},
    {"QPrintSettingsOutput", "Reverse", "Umgekehrte Reihenfolge"},
    {"QPrintSettingsOutput", "Print range", "Druckbereich"},
    {"QPrintSettingsOutput", "Print all", "Alles drucken"},
    {"QPrintSettingsOutput", "Pages from", "Seiten von"},
    {"QPrintSettingsOutput", "to", "bis"},
    {"QPrintSettingsOutput", "Pages", "Seiten"},
    {"QPrintSettingsOutput", "Current Page", "Aktuelle Seite"},
    {"QPrintSettingsOutput", "Selection", "Auswahl"},
    {"QPrintSettingsOutput", "Page Set:", "Seiten:"},
    {"QPrintSettingsOutput", "Options", "Optionen"},
    {"QPrintSettingsOutput", "Output Settings", "Ausgabe"},
    {"QPrintSettingsOutput", "Color Mode", "Farbmodus"},
    {"QPrintSettingsOutput", "Color", "Farbe"},
    {"QPrintSettingsOutput", "Grayscale", "Graustufen"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Beidseitig drucken"},
    {"QPrintSettingsOutput", "Off", "Aus"},
    {"QPrintSettingsOutput", "Long side binding", "Bindung an der langen Seite"},
    {"QPrintSettingsOutput", "Short side binding", "Bindung an der kurzen Seite"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Seiten oder Bereiche durch Kommas getrennt angeben; ein Bereich sind zwei Zahlen mit Bindestrich. Beispiel: "
     "3,5-7,9 druckt die Seiten 3, 5, 6, 7 und 9."},
    {"QPageSetupWidget", "Paper", "Papier"},
    {"QPageSetupWidget", "Page size:", "Seitengröße:"},
    {"QPageSetupWidget", "Width:", "Breite:"},
    {"QPageSetupWidget", "Height:", "Höhe:"},
    {"QPageSetupWidget", "Paper source:", "Papierzufuhr:"},
    {"QPageSetupWidget", "Custom", "Benutzerdefiniert"},
    {"QPageSetupWidget", "Orientation", "Ausrichtung"},
    {"QPageSetupWidget", "Portrait", "Hochformat"},
    {"QPageSetupWidget", "Landscape", "Querformat"},
    {"QPageSetupWidget", "Reverse landscape", "Querformat, gedreht"},
    {"QPageSetupWidget", "Reverse portrait", "Hochformat, gedreht"},
    {"QPageSetupWidget", "Margins", "Ränder"},
    {"QPageSetupWidget", "top margin", "oberer Rand"},
    {"QPageSetupWidget", "bottom margin", "unterer Rand"},
    {"QPageSetupWidget", "left margin", "linker Rand"},
    {"QPageSetupWidget", "right margin", "rechter Rand"},
    {"QPageSetupWidget", "Page Layout", "Seitenlayout"},
    {"QPageSetupWidget", "Page order:", "Seitenfolge:"},
    {"QPageSetupWidget", "Pages per sheet:", "Seiten pro Blatt:"},
    {"QPageSetupWidget", "Millimeters (mm)", "Millimeter (mm)"},
    {"QPageSetupWidget", "Inches (in)", "Zoll (in)"},
    {"QPageSetupWidget", "Points (pt)", "Punkt (pt)"},
};

class GermanQtTexts final : public QTranslator {
public:
    GermanQtTexts()
    {
        for (const Text &t : kTexts)
            texts_.insert(key(t.context, t.source), QString::fromUtf8(t.german));
    }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (!context || !source)
            return {};
        return texts_.value(key(context, source));
    }
    bool isEmpty() const override { return false; }

private:
    static QByteArray key(const char *context, const char *source)
    {
        return QByteArray(context) + '\0' + source;
    }
    QHash<QByteArray, QString> texts_;
};

}  // namespace

void installGermanQtTexts()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    static GermanQtTexts texts;
    static QCoreApplication *installedOn = nullptr;
    if (installedOn == app)
        return;
    QCoreApplication::installTranslator(&texts);
    installedOn = app;
}

}  // namespace platform::gui
