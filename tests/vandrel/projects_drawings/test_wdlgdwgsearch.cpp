// The drawing search dialog: the support path given directly and read from
// the stand-in CAD host, listing, choosing, the preview and its results.

#include "commandsfixture.h"

#include "tests/platform/gui/guitest.h"
#include "tests/vandrel/support/dwgfixture.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/projects/register.h"
#include "vandrel/projects/wdlgdwgsearch.h"
#include "vandrel/projects/wsdta_vorschau.h"
#include "vexaclas/core/globals.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using namespace commandstest;
using vandrel::WDLGDWGSEARCH;

// Row texts from top to bottom, so whole lists compare in one expectation.
QStringList items(const platform::gui::ListBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->item(i)->text();
    return out;
}

class DwgSearchTest : public CommandsTest {
protected:
    // Folder a holds three drawings with differently cased extensions plus a .txt and a .dwg.bak
    // that must not be listed, b holds two drawings, and leer only a text file.
    void SetUp() override
    {
        CommandsTest::SetUp();
        a = root + QStringLiteral("a");
        b = root + QStringLiteral("b");
        empty = root + QStringLiteral("leer");
        for (const QString &f : {a, b, empty})
            QDir().mkpath(f);
        // Every drawing gets the same bytes with a preview, so any chosen file has a picture to
        // show.
        const QByteArray dwg = dwgfixture::dwgWithPreview();
        for (const char *name : {"zeta.DWG", "Alpha.dwg", "mitte.Dwg"})
            mainwindowtest::writeFile(a + u'/' + QString::fromLatin1(name), dwg);
        mainwindowtest::writeFile(a + QStringLiteral("/notiz.txt"), "x");
        mainwindowtest::writeFile(a + QStringLiteral("/plan.dwg.bak"), "x");
        mainwindowtest::writeFile(b + QStringLiteral("/Bestand.DWG"), dwg);
        mainwindowtest::writeFile(b + QStringLiteral("/anbau.dwg"), dwg);
        mainwindowtest::writeFile(empty + QStringLiteral("/liesmich.txt"), "x");
    }
    void TearDown() override
    {
        // Empties the global OACAD before the base teardown, so the next test does not start with
        // it.
        vexaclas::SetGlobal(Symbol("OACAD"), Value());
        CommandsTest::TearDown();
    }
    static void choose(platform::gui::ListBox *box, int row)
    {
        // Going through setCurrentRow lets the box report the change itself, so the dialog reacts
        // through the same path as a user's choice.
        box->setCurrentRow(row);  // as the user: the box reports the selection
    }
    QString a, b, empty;
};

TEST_F(DwgSearchTest, SupportPathFillsFoldersInOrderAndDrawingsSorted)
{
    // The path is split at ';' and the folders are listed in its order; only the first folder's
    // drawings show, sorted without regard to case ("anbau.dwg" before "Bestand.DWG"), and the
    // first is selected and previewed. A missing folder is still listed and keeps OK enabled; an
    // empty path or an empty first entry such as ";a" lists no folder at all and disables OK.
    const struct {
        const char *name;
        QString path;
        QStringList folders, drawings;
        QString fileName, preview;
        bool ok;
    } cases[] = {
        {"two folders", b + u';' + a, {b, a}, {"anbau.dwg", "Bestand.DWG"}, "anbau.dwg", b + "/anbau.dwg", true},
        {"drawings of the first folder", a + u';' + b, {a, b}, {"Alpha.dwg", "mitte.Dwg", "zeta.DWG"}, "Alpha.dwg",
         a + "/Alpha.dwg", true},
        {"folder without drawings", empty, {empty}, {}, "", "", true},
        {"missing folder", root + "fehlt", {root + "fehlt"}, {}, "", "", true},
        {"no path", "", {}, {}, "", "", false},
        {"empty first entry", u';' + a, {}, {}, "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WDLGDWGSEARCH d(nullptr, QStringLiteral("Titel"), c.path);
        EXPECT_EQ(d.Caption(), "Titel");
        EXPECT_EQ(items(d.ui.LSTSUPPORT), c.folders);
        EXPECT_EQ(items(d.ui.LSTDWG), c.drawings);
        EXPECT_EQ(d.ui.LSTDWG->CurrentItem(), c.fileName);
        EXPECT_EQ(d.FILENAME(), c.fileName);
        ASSERT_TRUE(d.preview());
        EXPECT_EQ(d.preview()->DwgName(), c.preview);
        // The picture is null exactly when no drawing is previewed.
        EXPECT_EQ(d.preview()->Preview().isNull(), c.preview.isEmpty());
        EXPECT_TRUE(d.preview()->AllowScale());
        EXPECT_EQ(d.ui.PBOK->isEnabled(), c.ok);
    }
}

TEST_F(DwgSearchTest, AnotherFolderSelectsAndPreviewsItsFirstDrawing)
{
    WDLGDWGSEARCH d(nullptr, QStringLiteral("x"), a + u';' + b + u';' + empty);
    // Choosing folder b relists and selects its first drawing; choosing leer empties the list, the
    // file name and the preview.
    choose(d.ui.LSTSUPPORT, 1);
    EXPECT_EQ(items(d.ui.LSTDWG), (QStringList{"anbau.dwg", "Bestand.DWG"}));
    EXPECT_EQ(d.FILENAME(), "anbau.dwg");
    EXPECT_EQ(d.preview()->DwgName(), b + "/anbau.dwg");
    choose(d.ui.LSTDWG, 1);
    EXPECT_EQ(d.FILENAME(), "Bestand.DWG");
    EXPECT_EQ(d.preview()->DwgName(), b + "/Bestand.DWG");
    choose(d.ui.LSTSUPPORT, 2);
    EXPECT_TRUE(items(d.ui.LSTDWG).isEmpty());
    EXPECT_EQ(d.FILENAME(), "");
    EXPECT_EQ(d.preview()->DwgName(), "");
}

TEST_F(DwgSearchTest, ShownWithThePreviewFillingItsPlaceAndTheDrawingsFocused)
{
    WDLGDWGSEARCH d(nullptr, QStringLiteral("AutoCAD-Zeichnungen im Supportpfad"), a + u';' + b + u';' + empty);
    runModal(d, [&] {
        EXPECT_TRUE(d.preview()->isVisible());
        // The preview fills the OCXPREVIEW placeholder from its top-left corner at the
        // placeholder's size.
        EXPECT_EQ(d.preview()->geometry(), d.ui.OCXPREVIEW->rect());
        EXPECT_FALSE(d.preview()->Preview().isNull());
        EXPECT_EQ(d.ui.LSTDWG->window()->focusWidget(), d.ui.LSTDWG);
        screenshot(d.widget(), "dwgsearch");
    });
}

TEST_F(DwgSearchTest, VanishedDrawingPreviewsNothing)
{
    WDLGDWGSEARCH d(nullptr, QStringLiteral("x"), a);
    // The list was filled in the constructor, so the deleted file is still a row: choosing it sets
    // the name, but the preview gets neither file nor picture.
    ASSERT_TRUE(QFile::remove(a + "/mitte.Dwg"));
    choose(d.ui.LSTDWG, 1);
    EXPECT_EQ(d.FILENAME(), "mitte.Dwg");
    EXPECT_EQ(d.preview()->DwgName(), "");
    EXPECT_TRUE(d.preview()->Preview().isNull());
}

TEST_F(DwgSearchTest, ResultsOfOkCancelEscapeAndDoubleClick)
{
    // OK cuts the extension whatever its case, so "zeta.DWG" gives "zeta"; with no drawings OK
    // still returns 1 with an empty name; a double click acts as OK; Abbrechen and escape both
    // return 2 and leave the name empty.
    const struct {
        const char *how;
        QString path;
        int row;
        int result;
        const char *fileName;
    } cases[] = {
        {"ok", a, 2, 1, "zeta"},           // ".DWG" cut
        {"ok", a, 1, 1, "mitte"},          // in any case
        {"ok", empty, -1, 1, ""},          // no drawings: empty name, still 1
        {"double click", b, 1, 1, "Bestand"},
        {"abbrechen", a, 1, 2, ""},
        {"esc", a, 1, 2, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.path.toStdString());
        WDLGDWGSEARCH d(nullptr, QStringLiteral("x"), c.path);
        runModal(d, [&] {
            // Row -1 keeps the first drawing the dialog selected itself.
            if (c.row >= 0)
                choose(d.ui.LSTDWG, c.row);
            if (c.how == std::string("ok"))
                d.ui.PBOK->click();
            else if (c.how == std::string("double click"))
                emit d.ui.LSTDWG->itemDoubleClicked(d.ui.LSTDWG->currentItem());
            else if (c.how == std::string("abbrechen"))
                d.ui.PBABBRUCH->click();
            else
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        EXPECT_EQ(d.Result(), c.result);
        EXPECT_EQ(d.FILENAME(), QString::fromUtf8(c.fileName));
    }
}

TEST_F(DwgSearchTest, DestroyClearsAndDropsThePreview)
{
    // Created on the heap so Destroy can run before the delete; the QPointer shows whether the
    // preview object itself was deleted, not only unlinked from the dialog.
    auto *d = new WDLGDWGSEARCH(nullptr, QStringLiteral("x"), a);
    QPointer<vandrel::DWGCTRL> preview = d->preview();
    ASSERT_TRUE(preview);
    d->Destroy();
    EXPECT_FALSE(d->preview());
    EXPECT_FALSE(preview);
    delete d;
}

// With a host started as "14", the SUPPORTPATH set on it is what the default-constructed dialog
// lists, and the dialog then selects that path's first drawing.
TEST_F(DwgSearchTest, SupportPathComesFromTheHost)
{
    // No host: nothing to list.
    EXPECT_TRUE(vandrel::preferencesSupportPath().isEmpty());
    startHost("14");
    vandrel::ACADSETPROPERTY(Symbol("SUPPORTPATH"), Value(a + u';' + b));
    {
        WDLGDWGSEARCH d(nullptr);
        EXPECT_EQ(d.Caption(), "AutoCAD-Zeichnungen im Supportpfad");
        EXPECT_EQ(items(d.ui.LSTSUPPORT), (QStringList{a, b}));
        EXPECT_EQ(d.FILENAME(), "Alpha.dwg");
    }
    // An empty property gives no folders and leaves OK disabled.
    vandrel::ACADSETPROPERTY(Symbol("SUPPORTPATH"), Value(QString()));
    WDLGDWGSEARCH none(nullptr);
    EXPECT_TRUE(items(none.ui.LSTSUPPORT).isEmpty());
    EXPECT_FALSE(none.ui.PBOK->isEnabled());
}

TEST_F(DwgSearchTest, Release2000AnswersNoSupportPathThere)
{
    // With a host started as "15" the support path read for the dialog is empty, so the dialog
    // lists neither folders nor drawings.
    startHost("15");
    vandrel::ACADSETPROPERTY(Symbol("SUPPORTPATH"), Value(a));  // kept under Preferences.Files
    EXPECT_TRUE(vandrel::preferencesSupportPath().isEmpty());
    WDLGDWGSEARCH d(nullptr);
    EXPECT_TRUE(items(d.ui.LSTSUPPORT).isEmpty());
    EXPECT_TRUE(items(d.ui.LSTDWG).isEmpty());
    EXPECT_FALSE(d.ui.PBOK->isEnabled());
}

TEST_F(DwgSearchTest, RegisteredByName)
{
    // Registered first so that both names resolve when Create is called.
    vandrel::registerProjects(vandrel::services());
    std::unique_ptr<platform::gui::Window> w(platform::gui::WindowClasses::Create(Symbol("WDLGDWGSEARCH"), nullptr));
    EXPECT_TRUE(dynamic_cast<WDLGDWGSEARCH *>(w.get()));
    // Created without an owner, so the test deletes it itself.
    auto *preview = platform::gui::WindowClasses::Create(Symbol("WSDTA_VORSCHAU"), nullptr);
    EXPECT_TRUE(dynamic_cast<vandrel::WSDTA_VORSCHAU *>(preview));
    delete preview;
}

// An owner that counts the calls of its method PB_BEARBEITEN.
class EditingOwner : public platform::gui::DataWindow {
public:
    EditingOwner() : DataWindow(nullptr) {}
    // Joins DataWindow's handlers with PB_BEARBEITEN, so the preview can reach that method by name
    // on its owner; the function-local static is built once and shared by all instances.
    const platform::gui::Handlers &handlers() const override
    {
        static const platform::gui::Handlers table(DataWindow::handlers(),
                                                   {VANDREL_HANDLER(EditingOwner, PB_BEARBEITEN)});
        return table;
    }
    void PB_BEARBEITEN() { ++calls; }
    int calls = 0;
};

TEST(PreviewWindowTest, DoubleClickAsksTheOwnerToOpenTheDrawing)
{
    EditingOwner owner;
    auto *w = new vandrel::WSDTA_VORSCHAU(&owner);
    EXPECT_EQ(w->Caption(), "DataWindow Caption");
    EXPECT_EQ(w->FT_NOBITMAP()->text(), "Bitte Zeichnung auswählen!");
    w->setFT_NOBITMAPTEXT(QStringLiteral("anders"));
    EXPECT_EQ(w->FT_NOBITMAP()->text(), "anders");
    // A double click on the label and on the surface each count once.
    QTest::mouseDClick(w->FT_NOBITMAP(), Qt::LeftButton);
    EXPECT_EQ(owner.calls, 1);
    QTest::mouseDClick(w->Surface(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(owner.calls, 2);
    QTest::mouseClick(w->Surface(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(owner.calls, 2);  // a single click is not a request

    // Owners without the method, and none at all: nothing happens.
    platform::gui::DataWindow plain(nullptr);
    // A plain DataWindow has no PB_BEARBEITEN handler, and the preview built with no owner has
    // none to ask; neither double click may change owner.calls.
    auto *orphaned = new vandrel::WSDTA_VORSCHAU(&plain);
    QTest::mouseDClick(orphaned->FT_NOBITMAP(), Qt::LeftButton);
    vandrel::WSDTA_VORSCHAU alone(nullptr);
    QTest::mouseDClick(alone.FT_NOBITMAP(), Qt::LeftButton);
    EXPECT_EQ(owner.calls, 2);
}

}  // namespace
