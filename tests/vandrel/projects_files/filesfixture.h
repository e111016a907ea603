#pragma once
// The file pages as the project window builds them, over a temporary program
// directory: project Alpha's texts folder holds a few files; the desktop is
// a recorder, and the XDG folders are temporary ones holding a mimeapps.list
// and a desktop entry for plain text.

#include "tests/vandrel/projects_window/projectpages.h"

#include "platform/core/messages.h"
#include "platform/gui/listview.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/projects/pm_menu.h"
#include "vandrel/projects/pm_tab.h"
#include "vexaclas/core/registry.h"
#include "vexaclas/mylistview.h"
#include "vandrel/base/services.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace filestest {

using platform::Symbol;
using platform::Value;
using platform::gui::ListView;
using vandrel::PM_TAB;

class FilePagesTest : public projecttest::StandInProjectWindowTest {
protected:
    FilePagesTest()
    {
        root = QDir(dir.path()).absolutePath() + u'/';
        texts = root + QStringLiteral("TEXTE/");
        projects[0].folder = root;
    }
    void SetUp() override
    {
        // Each variable's value is saved together with whether it was set at all, so TearDown can
        // tell an unset variable from an empty one.
        for (const char *var : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                "XDG_CURRENT_DESKTOP"})
            savedEnv.append({var, qgetenv(var), qEnvironmentVariableIsSet(var)});
        const QString xdg = root + QStringLiteral("xdg/");
        // Creates the four directories that the XDG variables below point to; both the per-user
        // and the system locations live under the temporary root.
        for (const char *sub : {"config", "sysconfig", "data/applications", "sysdata/applications"})
            QDir().mkpath(xdg + QString::fromLatin1(sub));
        // With home and system directories all inside the temporary root, the machine's own
        // mimeapps lists and desktop entries take no part in the lookup.
        qputenv("XDG_CONFIG_HOME", (xdg + "config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (xdg + "sysconfig").toUtf8());
        qputenv("XDG_DATA_HOME", (xdg + "data").toUtf8());
        qputenv("XDG_DATA_DIRS", (xdg + "sysdata").toUtf8());
        // With no current desktop named, no desktop-specific default list is looked for, only the
        // plain mimeapps.list.
        qunsetenv("XDG_CURRENT_DESKTOP");
        // The system's MIME database, without its programs.
        if (QFileInfo(QStringLiteral("/usr/share/mime")).isDir())
            QFile::link(QStringLiteral("/usr/share/mime"), xdg + "sysdata/mime");
        // The default list names gone.desktop first, which has no entry anywhere, so the lookup
        // must pass over it to reach schreiber.desktop.
        writeText(xdg + "config/mimeapps.list", "[Default Applications]\ntext/plain=gone.desktop;schreiber.desktop;\n");
        // The Exec line mixes a quoted path containing a blank, a doubled percent sign and the
        // field codes %U, %i and %c; the commands test expects it to split into kSchreiber.
        writeText(xdg + "data/applications/schreiber.desktop",
                  "[Desktop Entry]\nType=Application\nName=Schreiber\n"
                  "Exec=\"/opt/schreib programm/bin/schreiber\" --neu %U --titel=\"Text %%1\" %i %c\n");
        // Found only through the cache: spreadsheets.
        writeText(xdg + "sysdata/applications/rechner.desktop",
                  "[Desktop Entry]\nType=Application\nExec=rechner -n %F\n");
        // The cache also lists a missing entry before rechner.desktop. Since mimeapps.list names
        // no spreadsheet program, application/vnd.ms-excel can be served only from here.
        writeText(xdg + "sysdata/applications/mimeinfo.cache",
                  "[MIME Cache]\napplication/vnd.ms-excel=fehlt.desktop;rechner.desktop;\n");

        StandInProjectWindowTest::SetUp();
        // After the base setup, PM_TAB is registered under its class name with a factory that
        // builds it for the owning window.
        platform::gui::WindowClasses::Register(Symbol("PM_TAB"),
                                               [](platform::gui::Window *owner) { return new PM_TAB(owner); });
        QDir(root).mkpath(QStringLiteral("TEXTE"));
        // Six files of three bytes each: two texts whose extensions differ only in case, one .doc
        // and three spreadsheet names that the wildcard masks sort apart.
        for (const char *name : {"brief.txt", "Notiz.TXT", "bericht.doc", "tabelle.wk1", "TAB.WK3", "alt.wks"})
            write(texts + QString::fromUtf8(name), 3);

        // The real services are kept so that TearDown can put them back.
        saved = vandrel::services().desktop;
        vandrel::DesktopServices recording;
        // Every open is recorded and reported as successful, so pages never take the path for a
        // failed open.
        recording.open = [this](const QUrl &url, const QString &) {
            opened << url;
            return true;
        };
        // Each start is recorded as one list of program, folder, then arguments; tests read
        // element 1 as the working folder.
        recording.start = [this](const QString &program, const QString &folder, const QStringList &arguments) {
            started << (QStringList{program, folder} + arguments);
            return true;
        };
        vandrel::services().desktop = recording;
    }
    void TearDown() override
    {
        // The desktop services are restored before the base teardown and the environment after it,
        // the reverse of SetUp.
        vandrel::services().desktop = saved;
        StandInProjectWindowTest::TearDown();
        for (const auto &e : savedEnv)
            e.isSet ? qputenv(e.name, e.value) : qunsetenv(e.name);
    }
    // Writes size bytes of 'x'. A failed ASSERT_TRUE returns only from this helper, so the calling
    // test goes on running.
    static void write(const QString &file, int size)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    static void writeText(const QString &file, const char *text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A null window gives null, and so does a page under that name that is not a PM_TAB; the
    // default names the texts page.
    static PM_TAB *filePage(vandrel::WDTAPM *w, const char *tab = "TEXTE")
    {
        return w ? dynamic_cast<PM_TAB *>(w->page(Symbol(tab))) : nullptr;
    }
    // List items are numbered from 1 through ItemCount inclusive; the result holds the Name column
    // in list order.
    static QStringList names(const vexaclas::MyListView *list)
    {
        QStringList out;
        for (int i = 1; i <= list->ItemCount(); ++i)
            out << list->GetItem(i)->GetText(Symbol("Name"));
        return out;
    }
    // Sets the combo's text and then hands the page the selection event by hand, naming CB_TYP as
    // its source, just as a user's choice would.
    static void chooseType(PM_TAB *page, const QString &mask)
    {
        page->ui.CB_TYP->setCurrentText(mask);
        page->ListBoxSelect({page, page->ui.CB_TYP, Symbol("CB_TYP")});
    }
    // Builds a mouse event on LV_DATEIEN; a null item stands for a click on an empty part of the
    // list.
    static platform::gui::ListViewMouseEvent mouseOn(PM_TAB *page, platform::gui::ListViewItem *item)
    {
        platform::gui::ListViewMouseEvent e;
        e.window = page;
        e.control = page->ui.LV_DATEIEN;
        e.name = Symbol("LV_DATEIEN");
        e.item = item;
        return e;
    }
    static void click(PM_TAB *page, platform::gui::ListViewItem *item)
    {
        page->ListViewMouseButtonDown(mouseOn(page, item));
    }
    static void doubleClick(PM_TAB *page, platform::gui::ListViewItem *item)
    {
        page->ListViewMouseButtonDoubleClick(mouseOn(page, item));
    }
    // Returns the first item whose Name matches exactly, with case, or nullptr if there is none.
    static platform::gui::ListViewItem *itemNamed(PM_TAB *page, const QString &name)
    {
        const auto *list = page->ui.LV_DATEIEN;
        for (int i = 1; i <= list->ItemCount(); ++i)
            if (list->GetItem(i)->GetText(Symbol("Name")) == name)
                return list->GetItem(i);
        return nullptr;
    }
    // For example, "Dateityp" gives the registry root followed by \Projektmanager\Dateityp; the
    // value names under it are page names such as "Texte".
    static QString settingsKey(const char *sub)
    {
        return QString::fromLatin1(vandrel::kRegistryRoot) + QStringLiteral("\\Projektmanager\\") +
               QString::fromLatin1(sub);
    }
    static void store(const char *sub, const QString &name, const QString &value)
    {
        // "CU" selects the current user's hive, the same hive that unstore deletes from.
        vexaclas::RegistryWrite(Value(Symbol("CU")), settingsKey(sub), name, Value(value));
    }
    // Deletes the value, so the page then finds none at all rather than an empty string.
    static void unstore(const char *sub, const QString &name)
    {
        vexaclas::_Class_Registry r;
        r.hKey(platform::registry::HKEY_CURRENT_USER);
        r.DeleteValue(settingsKey(sub), name);
    }
    static QString stored(const char *sub, const QString &name)
    {
        return vexaclas::RegistryReadString(Value(Symbol("CU")), settingsKey(sub), name);
    }
    // Hidden and system files are counted too, so any file a command leaves behind changes the
    // count of six.
    QStringList folderEntries() const
    {
        return QDir(texts).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // One saved environment variable; isSet separates an unset variable from one set to an empty
    // value.
    struct SavedVar {
        const char *name;
        QByteArray value;
        bool isSet;
    };
    QList<SavedVar> savedEnv;
    QTemporaryDir dir;
    QString root, texts;
    vandrel::DesktopServices saved;
    // Filled by the recording desktop services installed in SetUp; tests clear them between steps.
    QList<QUrl> opened;
    QList<QStringList> started;
    // Records each message box shown and returns the answer that a test sets beforehand.
    platform::RecordingMessages messages;
};

}  // namespace filestest
