/*
 * Fixture for the real drawings page TAB_ZEICHN inside a project window over a temporary
 * directory. The constructor points the first project at the directory root and the second at its
 * beta subfolder. SetUp makes the window build its page through the virtual makePage, then fills
 * CAD with files of several types and sizes. Tests get the page with drawings(), drive it with
 * click, doubleClick, press and chooseType, which hand ready-made events to the page's handlers,
 * and read the outcome with names and registerRows.
 */
#pragma once
// The drawings page as the project window builds it, over a temporary
// program directory: the folders of project Alpha hold a few files of each
// type; helpers click, press and read the register as the user and a second
// program would.

#include "tests/vandrel/projects_window/projectpages.h"

#include "platform/gui/listview.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "tolvadb/dbzeichn.h"
#include "vandrel/projects/tab_zeichn.h"
#include "vexaclas/mylistview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace drawingstest {

using platform::Symbol;
using platform::gui::ListView;
using vandrel::TAB_ZEICHN;

class DrawingsPageTest : public projecttest::StandInProjectWindowTest {
protected:
    DrawingsPageTest()
    {
        // An absolute path with a trailing slash, so subfolder names can be appended directly.
        root = QDir(dir.path()).absolutePath() + u'/';
        projects[0].folder = root;
        projects[1].folder = root + QStringLiteral("beta/");
    }
    void SetUp() override
    {
        // The base SetUp runs first. The factory registered next captures this, so a derived test
        // can return its own page from makePage.
        StandInProjectWindowTest::SetUp();
        // The fixture stands in for the pages; this test wants the real one.
        platform::gui::WindowClasses::Register(Symbol("TAB_ZEICHN"),
                                               [this](platform::gui::Window *owner) { return makePage(owner); });
        QDir(root).mkpath(QStringLiteral("CAD"));
        QDir(root).mkpath(QStringLiteral("SACHDATEN"));
        // Covers upper- and lower-case extensions, a name with spaces, a .txt file and a name
        // starting with a dot. Each file is three bytes long.
        for (const char *name : {"plan.dwg", "B-Plan 12.DWG", "alt.dxf", "skizze.tcd", "liesmich.txt", ".versteckt.dwg"})
            write(root + QStringLiteral("CAD/") + QString::fromUtf8(name), 3);
        // WriteOnly truncates, so plan.dwg ends up 1234 bytes while every other file stays at 3.
        write(root + QStringLiteral("CAD/plan.dwg"), 1234);
    }
    // The page the project window makes; a test may record its commands.
    virtual TAB_ZEICHN *makePage(platform::gui::Window *owner) { return new TAB_ZEICHN(owner); }
    // On an open failure the ASSERT returns only from this helper; the caller carries on.
    static void write(const QString &file, int size)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // Returns null for a null window or for a page that is not a TAB_ZEICHN.
    TAB_ZEICHN *drawings(vandrel::WDTAPM *w)
    {
        return w ? dynamic_cast<TAB_ZEICHN *>(w->page(Symbol("ZEICHNUNGEN"))) : nullptr;
    }
    static QStringList names(const vexaclas::MyListView *list)
    {
        QStringList out;
        // List items are numbered from 1 to ItemCount.
        for (int i = 1; i <= list->ItemCount(); ++i)
            out << list->GetItem(i)->GetText(Symbol("Name"));
        return out;
    }
    // Picks a type in the combo box as the user does.
    static void chooseType(TAB_ZEICHN *page, const QString &mask)
    {
        page->CB_TYP->setCurrentText(mask);
        // The page's own selection handler is called directly, with an event naming CB_TYP.
        page->ListBoxSelect({page, page->CB_TYP, Symbol("CB_TYP")});
    }

    // The register rows, in record order: "P_NR|Z_NAME|D_BEARB|T_BEARB".
    static QStringList registerRows()
    {
        // A fresh register object; ClearIndex makes GoTop and Skip walk in record order instead of
        // index order.
        tolvadb::dbZeichn reg;
        EXPECT_TRUE(reg.Init());
        reg.ClearIndex();
        QStringList rows;
        // Each row gives the project number, the trimmed drawing name, the date as yyyyMMdd and
        // the trimmed time, separated by '|'.
        for (reg.GoTop(); !reg.EoF(); reg.Skip())
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(reg.FieldGet(Symbol("P_NR")).toInteger())
                        .arg(reg.FieldGetTrim(Symbol("Z_NAME")).toString(),
                             reg.FieldGet(Symbol("D_BEARB")).toDate().date.toString(QStringLiteral("yyyyMMdd")),
                             reg.FieldGetTrim(Symbol("T_BEARB")).toString());
        return rows;
    }
    // Only the modification time is changed; setFileTime needs the file open, hence ReadWrite.
    static void setDate(const QString &file, const QDateTime &when)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    // The event names the list by its objectName, the way the page's handlers tell the lists
    // apart.
    static platform::gui::ListViewMouseEvent mouseOn(TAB_ZEICHN *page, vexaclas::MyListView *list,
                                                     platform::gui::ListViewItem *item)
    {
        platform::gui::ListViewMouseEvent e;
        e.window = page;
        e.control = list;
        e.name = Symbol(list->objectName());
        e.item = item;
        return e;
    }
    static void click(TAB_ZEICHN *page, vexaclas::MyListView *list, platform::gui::ListViewItem *item)
    {
        page->ListViewMouseButtonDown(mouseOn(page, list, item));
    }
    static void doubleClick(TAB_ZEICHN *page, vexaclas::MyListView *list, platform::gui::ListViewItem *item)
    {
        page->ListViewMouseButtonDoubleClick(mouseOn(page, list, item));
    }
    static platform::gui::ListViewItem *itemNamed(const vexaclas::MyListView *list, const QString &name)
    {
        for (int i = 1; i <= list->ItemCount(); ++i)
            if (list->GetItem(i)->GetText(Symbol("Name")) == name)
                return list->GetItem(i);
        return nullptr;
    }
    // Checks the button first, so a check box or radio button already reads as chosen when
    // ButtonClick runs.
    static void press(TAB_ZEICHN *page, QAbstractButton *button)
    {
        button->setChecked(true);
        page->ButtonClick({page, button, Symbol(button->objectName())});
    }

    QTemporaryDir dir;
    QString root;
};

}  // namespace drawingstest
