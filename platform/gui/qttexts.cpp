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
