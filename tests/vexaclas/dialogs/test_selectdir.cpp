// The folder dialog: lazy reading, placeholders, typed paths and results.
#include "tests/platform/gui/guitest.h"

#include "platform/gui/dialogunits.h"
#include "vexaclas/selectdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace platform;
using namespace platform::gui;
using namespace vexaclas;

namespace {

// Each test gets a new folder tree in its own temporary directory; root keeps a trailing slash
// because the dialog's paths and keys are compared in that form, as in root + "A/".
class FolderDialog : public GuiTest {
protected:
    // root/ A/B/, Files/ (one file only), Empty/, Plan/ and plan/, .hidden/
    void SetUp() override
    {
        // Without a valid temporary directory there is no root to build the tree in, so the test
        // stops here.
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + "/";
        QDir d(root);
        // "plan/X" gives plan a sub-folder while Plan stays empty, so two names that differ only
        // by case can be told apart by their markers; ".hidden/Y" is a folder with a child that
        // must still not be listed.
        for (const char *p : {"A/B", "Files", "Empty", "Plan", "plan/X", ".hidden/Y"})
            ASSERT_TRUE(d.mkpath(p));
        // Opening for writing creates the empty file, so Files holds a file but no folder.
        QFile f(root + "Files/text.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The loop starts from null when no item has that key, so an unknown path gives an empty list;
    // otherwise it collects the texts of the direct children in tree order.
    static QStringList children(const SelectDir &dlg, const QString &path)
    {
        QStringList out;
        TreeViewItem *item = dlg.ui.TVDIR->GetItem(SelectDir::dirKey(path));
        for (TreeViewItem *c = item ? dlg.ui.TVDIR->GetFirstChildItem(item) : nullptr; c;
             c = dlg.ui.TVDIR->GetNextSiblingItem(c))
            out << c->TextValue();
        return out;
    }
    // The tests count a folder as marked when an item keyed by its path with DUMMY appended exists
    // under the tree.
    static bool hasMarker(const SelectDir &dlg, const QString &path)
    {
        return dlg.ui.TVDIR->GetItem(SelectDir::dirKey(path + "DUMMY")) != nullptr;
    }

    QTemporaryDir dir;
    QString root;
};

}  // namespace

TEST_F(FolderDialog, KeysKeepTheCaseOfFolderNames)
{
    // Each pair must get two different keys: case is kept for plain letters and for umlauts, and
    // "^a" must not collide with "A". Equal paths must still give equal keys.
    EXPECT_NE(SelectDir::dirKey("/x/Plan/"), SelectDir::dirKey("/x/plan/"));
    EXPECT_NE(SelectDir::dirKey("/x/ÄRGER/"), SelectDir::dirKey("/x/ärger/"));
    EXPECT_NE(SelectDir::dirKey("/x/^a/"), SelectDir::dirKey("/x/A/"));
    EXPECT_EQ(SelectDir::dirKey("/x/Plan/"), SelectDir::dirKey("/x/Plan/"));
}

TEST_F(FolderDialog, TheStartFolderOpensLevelByLevelWithoutHiddenFolders)
{
    // Built with root, the dialog opens the tree from its single top item down to root and selects
    // root.
    SelectDir dlg(nullptr, root);
    EXPECT_EQ(dlg.Caption(), QStringLiteral("Verzeichnis wählen..."));
    ASSERT_EQ(dlg.ui.TVDIR->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.ui.TVDIR->GetFirstChildItem(nullptr)->TextValue(), QStringLiteral("/"));
    ASSERT_NE(dlg.ui.TVDIR->GetSelectedItem(), nullptr);
    EXPECT_EQ(SelectDir::itemPath(dlg.ui.TVDIR->GetSelectedItem()), root);
    EXPECT_EQ(dlg.DirName(), root);
    // .hidden is absent although it has a sub-folder.
    EXPECT_EQ(children(dlg, root), (QStringList{"A", "Empty", "Files", "Plan", "plan"}));  // names ignore case
    // Only folders with a sub-folder get an open marker.
    EXPECT_TRUE(hasMarker(dlg, root + "A/"));
    EXPECT_TRUE(hasMarker(dlg, root + "plan/"));
    EXPECT_FALSE(hasMarker(dlg, root + "Files/"));
    EXPECT_FALSE(hasMarker(dlg, root + "Empty/"));
    EXPECT_FALSE(hasMarker(dlg, root + "Plan/"));
    TreeViewItem *a = dlg.ui.TVDIR->GetItem(SelectDir::dirKey(root + "A/"));
    ASSERT_NE(a, nullptr);
    // Folder items show image 5, and image 6 when selected, from a list that holds six images.
    EXPECT_EQ(a->ImageIndex(), 5);
    EXPECT_EQ(a->SelectedImageIndex(), 6);
    EXPECT_EQ(dlg.ui.TVDIR->GetImageList()->Count(), 6);
}

TEST_F(FolderDialog, TurboMarksEveryFolderAndOpeningAFilesOnlyFolderShowsNothing)
{
    // The dialog starts at "/", and writing root into the edit opens the tree down to root as
    // typing would; with Turbo on, every folder gets a marker without its contents being checked
    // first.
    SelectDir dlg(nullptr, "/");
    dlg.Turbo(true);
    dlg.ui.SLEDIR->setText(root);
    EXPECT_TRUE(hasMarker(dlg, root + "Files/"));
    EXPECT_TRUE(hasMarker(dlg, root + "Empty/"));
    // Expanding Files reads it and finds only a file; children() would also list a remaining
    // placeholder, so an empty result means the placeholder is gone as well.
    ASSERT_TRUE(dlg.ui.TVDIR->Expand(SelectDir::dirKey(root + "Files/")));
    EXPECT_TRUE(children(dlg, root + "Files/").isEmpty());
}

TEST_F(FolderDialog, AFolderIsReadOnce)
{
    SelectDir dlg(nullptr, root);
    const Symbol a = SelectDir::dirKey(root + "A/");
    // The first Expand reads A; A/C is then made on disk, and collapsing and expanding again must
    // not read A a second time, so only B is listed.
    ASSERT_TRUE(dlg.ui.TVDIR->Expand(a));
    EXPECT_EQ(children(dlg, root + "A/"), QStringList{"B"});
    ASSERT_TRUE(QDir(root).mkpath("A/C"));
    dlg.ui.TVDIR->Collapse(a);
    dlg.ui.TVDIR->Expand(a);
    EXPECT_EQ(children(dlg, root + "A/"), QStringList{"B"});
}

TEST_F(FolderDialog, TypingAPathOpensEachLevelAndSelectsIt)
{
    SelectDir dlg(nullptr, "/");
    // The dialog is shown so the key clicks reach a visible edit; each character typed updates the
    // tree.
    dlg.show();
    dlg.ui.SLEDIR->clear();
    QTest::keyClicks(dlg.ui.SLEDIR, root + "A/B/");
    EXPECT_TRUE(dlg.ui.TVDIR->GetItem(SelectDir::dirKey(root + "A/"))->isExpanded());
    EXPECT_EQ(SelectDir::itemPath(dlg.ui.TVDIR->GetSelectedItem()), root + "A/B/");
    // After the dialog selects the item for the typed path, the cursor must still sit after the
    // last typed character.
    EXPECT_EQ(dlg.ui.SLEDIR->cursorPosition(), int((root + "A/B/").size()));

    // A path that names no folder opens what it can and selects nothing new.
    dlg.ui.SLEDIR->setText(root + "plan/Nichts/");
    // plan/ exists and opens; Nichts does not, so the selection stays on A/B/ while DirName
    // returns the typed text.
    EXPECT_TRUE(dlg.ui.TVDIR->GetItem(SelectDir::dirKey(root + "plan/"))->isExpanded());
    EXPECT_EQ(SelectDir::itemPath(dlg.ui.TVDIR->GetSelectedItem()), root + "A/B/");
    EXPECT_EQ(dlg.DirName(), root + "plan/Nichts/");
    // Names differ by case: PLAN/ is no folder here.
    dlg.ui.SLEDIR->setText(root + "PLAN/");
    // Only Plan and plan exist, so PLAN/ matches no item and the selection stays the same.
    EXPECT_EQ(SelectDir::itemPath(dlg.ui.TVDIR->GetSelectedItem()), root + "A/B/");
}

TEST_F(FolderDialog, SelectingTheRootPutsASlashIntoTheEdit)
{
    SelectDir dlg(nullptr, root);
    // The first top item is the "/" root, and DirName must read back exactly one slash.
    dlg.ui.TVDIR->setCurrentItem(dlg.ui.TVDIR->GetFirstChildItem(nullptr));
    EXPECT_EQ(dlg.DirName(), QStringLiteral("/"));
}

TEST_F(FolderDialog, DroppedFolderIsOpenedAndSelected)
{
    SelectDir dlg(nullptr, "/");
    dlg.Drop({root + "plan", root + "A"});  // Qt hands a real drop to Drop with its local files
    // Only the first dropped path is used, and it comes back with a trailing slash added.
    EXPECT_EQ(dlg.DirName(), root + "plan/");
    EXPECT_EQ(SelectDir::itemPath(dlg.ui.TVDIR->GetSelectedItem()), root + "plan/");
}

TEST_F(FolderDialog, OkGivesThePathCancelAndEscGiveNothing)
{
    enum class End { Ok, Cancel, Esc };
    struct Case {
        End end;
        int result;
        bool chosen;
    };
    // Each case runs its own modal dialog on A/: Ok gives result 1 and the folder, while Cancel
    // and Esc give 0 and an empty DirName.
    for (const Case &c : {Case{End::Ok, 1, true}, Case{End::Cancel, 0, false}, Case{End::Esc, 0, false}}) {
        SelectDir dlg(nullptr, root + "A/");
        // Show returns only when the dialog ends, so the input is queued with a zero timer and
        // runs inside the dialog's own event loop once the dialog is up.
        QTimer::singleShot(0, &dlg, [&dlg, &c] {
            if (c.end == End::Ok)
                QTest::mouseClick(dlg.ui.PBOK, Qt::LeftButton);
            else if (c.end == End::Cancel)
                QTest::mouseClick(dlg.ui.PBCANCEL, Qt::LeftButton);
            else
                QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        dlg.Show();
        EXPECT_EQ(dlg.Result(), c.result);
        EXPECT_EQ(dlg.DirName(), c.chosen ? root + "A/" : QString());
    }
}

TEST_F(FolderDialog, ResizingKeepsTheEditOnTopAndTheButtonsOnTheLowerEdge)
{
    SelectDir dlg(nullptr, root);
    dlg.show();
    dlg.resize(400, 500);
    // Lets the resize reach the dialog's layout before any geometry is read.
    QCoreApplication::processEvents();
    // Margins of 6 and 5 dialog units of the dialog's font.
    const QSize margins = platform::gui::convertSize(QSize(9, 8), dlg.font());
    // m is the side margin in pixels and b the bottom margin.
    const int m = margins.width(), b = margins.height();
    // The edit keeps its own top and height and spans the width between the margins; with m = 9 it
    // would start at x 9 and be 382 pixels wide.
    EXPECT_EQ(dlg.ui.SLEDIR->geometry(), QRect(m, dlg.ui.SLEDIR->y(), 400 - 2 * m, dlg.ui.SLEDIR->height()));
    EXPECT_EQ(dlg.ui.PBCANCEL->x(), m);
    // QRect::right() is x + width - 1, hence the - 1: OK ends m pixels from the right edge, and
    // from the bottom edge by b.
    EXPECT_EQ(dlg.ui.PBOK->geometry().right(), 400 - m - 1);
    EXPECT_EQ(dlg.ui.PBOK->geometry().bottom(), 500 - b - 1);
    EXPECT_EQ(dlg.ui.TVDIR->width(), 400 - 2 * m);
    // The tree lies between the edit and the buttons and overlaps neither.
    EXPECT_LT(dlg.ui.TVDIR->geometry().bottom(), dlg.ui.PBOK->y());
    EXPECT_GT(dlg.ui.TVDIR->y(), dlg.ui.SLEDIR->geometry().bottom());
}
