// Law texts, help files, the about window, the memory report and the licence
// viewer of the main window.

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "vandrel/shell/myshellwindow.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/shell/splash.h"
#include "vandrel/base/utilities.h"
#include "vandrel/base/services.h"
#include "vandrel/shell/wdlglizenz.h"
#include "ui_wdlglizenz_vo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <malloc.h>

namespace vandrel {

using platform::gui::Handlers;
using platform::gui::Window;

namespace {

QString sysFolder()
{
    return derivedFolder(programDirectory(), QStringLiteral("SYS"));
}

QString trimRight(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

// A help file name as outside callers may pass it: a bare name, no folder.
bool isBareName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// A file that is there but that no viewer opens is reported by the desktop
// opener (caption: what was asked for); a missing one is named in the log.
bool openHelpFile(const QString &folder, const QString &name, const QString &caption)
{
    const QString path = platform::findExisting(platform::joinPath(folder, name));
    if (path.isEmpty()) {
        LOGGING(platform::joinPath(folder, name) + QStringLiteral(" nicht gefunden!"));
        return false;
    }
    if (services().desktop.open(QUrl::fromLocalFile(path), caption))
        return true;
    LOGGING(QStringLiteral("Kein Programm öffnet ") + path);
    return false;
}

// 1234567 as "1.234.567 Bytes", the unit kept on the number's line.
QString byteCount(size_t bytes)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(qulonglong(bytes)) + QChar(0x00A0) +
           QStringLiteral("Bytes");
}

// The date of the one file matching name in folder as ddmmyyyy, else "000".
QString fileDatePart(const QString &folder, const QString &name)
{
    const QStringList found = platform::listFiles(folder, name);
    if (found.size() != 1)
        return QStringLiteral("000");
    return QFileInfo(folder + found.front()).lastModified().date().toString(QStringLiteral("ddMMyyyy"));
}

}  // namespace

bool SHOWGESETZE(const QString &name)
{
    const QString folder = trimRight(sysFolder());
    QString file = trimRight(name);
    if (!file.toUpper().contains(QLatin1String(".HLP")))
        file += QLatin1String(".HLP");
    LOGGING(QStringLiteral("ShellExecute(0, \"OPEN\", \"") + file + QStringLiteral("\", \"\", \"") + folder +
            QStringLiteral("\", SW_SHOWMAXIMIZED)"));
    // Names come from DDE and automation clients too: only law-text files of
    // the SYS folder are opened.
    if (!isBareName(file) || !file.toUpper().endsWith(QLatin1String(".HLP"))) {
        LOGGING(QStringLiteral("Gesetzestext abgelehnt: ") + name);
        return false;
    }
    return openHelpFile(folder, file, QStringLiteral("Gesetzestexte"));
}

bool SHOWHELP(const QString &folder, const QString &name)
{
    if (!isBareName(name))
        return false;
    return openHelpFile(folder, name + QLatin1String(".HLP"), QStringLiteral("Hilfe"));
}

void SHOWINFO(Window *owner)
{
    WDTAINFO info(owner);
    info.Show();
}

QString internalBuildNumber()
{
    const QString prg = derivedFolder(programDirectory(), QStringLiteral("PRG"));
    return QStringLiteral("15.") + fileDatePart(prg, QStringLiteral("ZEMT14.ARX")) + QLatin1Char('.') +
           fileDatePart(programDirectory(), QStringLiteral("ZEMT14.EXE"));
}

// ---- Commands of the main window ----

void MYSHELLWINDOW::lawText(const char *file, const char *name, const char *title, bool owned)
{
    const QString folder = sysFolder();
    if (platform::fileExists(folder + QLatin1String(file))) {
        SHOWGESETZE(QString::fromLatin1(name));
        return;
    }
    const QString missing = folder + QLatin1String(file) + QStringLiteral(" nicht gefunden!");
    LOGGING(missing);
    platform::infoBox(QString::fromLatin1(title), missing, owned ? widget() : nullptr);
}

void MYSHELLWINDOW::GESETZEBAUGB()
{
    lawText("BauGB.HLP", "BAUGB", "BauGB", false);
}

void MYSHELLWINDOW::GESETZEBAUGBMASSNAHMENG()
{
    lawText("BauGBMas.HLP", "BauGBMas", "BauGB MassnG", true);
}

void MYSHELLWINDOW::GESETZEBAUNVO()
{
    lawText("BauNVO.HLP", "BAUNVO", "BauNVO", true);
}

void MYSHELLWINDOW::GESETZEBNATSCHG()
{
    lawText("BNatSchG.HLP", "BNATSCHG", "BNatSchG", true);
}

void MYSHELLWINDOW::ZEMTDDEHLP()
{
    const QString folder = derivedFolder(programDirectory(), QStringLiteral("HLP"));
    if (platform::fileExists(folder + QLatin1String("DDE.HLP")))
        SHOWHELP(folder, QStringLiteral("DDE"));
    else
        platform::infoBox(QStringLiteral("DDE-Hilfe"), folder + QStringLiteral("DDE.HLP nicht gefunden!"));
}

void MYSHELLWINDOW::SHOWMEMORY()
{
    // The allocator's figures: free space it holds, the part of it at the top
    // of the heap (one contiguous block), and the space in use.
    const struct mallinfo2 info = mallinfo2();
    platform::infoBox(QStringLiteral("Speicherinformationen"),
                      QStringLiteral("Plandora Vandrel (interner Build: ") + internalBuildNumber() +
                          QStringLiteral(")\r\nFreier dynamischer Speicher: ") + byteCount(info.fordblks) +
                          QStringLiteral("\r\nGrößter zusammenhängender Speicherblock: ") + byteCount(info.keepcost) +
                          QStringLiteral("\r\nBenutzter dynamischer Speicher: ") + byteCount(info.uordblks),
                      widget());
    malloc_trim(0);
}

void MYSHELLWINDOW::SHOWLIZENZ()
{
    const QString file = platform::findExisting(workFolder() + QLatin1String("LIZENZ.TXT"));
    if (file.isEmpty()) {
        platform::warningBox(QStringLiteral("Plandora Vandrel Lizenzbestimmungen"),
                             QStringLiteral("Fehler beim Anzeigen der Lizenzbestimmungen. Datei nicht gefunden!"),
                             widget());
        return;
    }
    WDLGLIZENZ dialog(this, file);
    dialog.Show();
}

// ---- WDLGLIZENZ ----

WDLGLIZENZ::WDLGLIZENZ(Window *owner, const QString &file)
    : DialogWindow(owner), ui_(std::make_unique<Ui::WDLGLIZENZ_VO>())
{
    UseLayout(*ui_);
    setWindowTitle(QStringLiteral("Plandora Vandrel Lizenzbestimmungen"));
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        ui_->MLELIZENZ->setPlainText(platform::fromCp1252(f.read(f.size())));
}

WDLGLIZENZ::~WDLGLIZENZ() = default;

const Handlers &WDLGLIZENZ::handlers() const
{
    static const Handlers table(DialogWindow::handlers(), {
                                                              VANDREL_HANDLER(WDLGLIZENZ, PB_OK),
                                                          });
    return table;
}

QString WDLGLIZENZ::text() const
{
    return ui_->MLELIZENZ->toPlainText();
}

}  // namespace vandrel
