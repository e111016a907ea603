#include "tests/platform/gui/guitest.h"

#include "tests/platform/testtime.h"
#include "vexaclas/mydatawindow.h"
#include "vexaclas/slestandard.h"

#include "platform/gui/menu.h"
#include "platform/gui/shellwindow.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using namespace platform;
using namespace platform::gui;
using namespace vexaclas;

namespace {
class MyDataWindowTest : public GuiTest {
protected:
    void TearDown() override { settle(); }
};

// A window with a sortable list of three files.
struct Listing {
    explicit Listing(int style = 0, bool save = true)
    {
        w = new MyDataWindow(nullptr);
        lv = new MyListView(w->Surface());
        lv->setObjectName("LVDATEIEN");
        lv->AddColumn(Symbol("Name"), "Name");
        lv->AddColumn(Symbol("Groesse"), "Größe");
        if (save)
            lv->SaveCaption();
        lv->SetSortStyle(style);
        for (auto [n, size] : std::vector<std::pair<const char *, int>>{{"b", 3}, {"a", 1}, {"c", 2}}) {
            auto *item = new ListViewItem;
            item->SetValue(Symbol("Name"), n);
            item->SetValue(Symbol("Groesse"), size);
            lv->AddItem(item);
        }
        w->ControlsCreated();
    }
    ~Listing() { delete w; }
    // A click on the header of the column (1-based), as the user makes it.
    void click(int column) { emit lv->reportView()->header()->sectionClicked(column - 1); }
    QString order() const
    {
        QString s;
        for (int i = 1; i <= lv->ItemCount(); ++i)
            s += lv->GetItem(i)->GetText(Symbol("Name"));
        return s;
    }
    QString captions() const { return lv->GetColumn(1)->Caption() + "|" + lv->GetColumn(2)->Caption(); }
    MyDataWindow *w;
    MyListView *lv;
};
}  // namespace

TEST_F(MyDataWindowTest, ColumnClicksFollowTheStyleBitSequence)
{
    struct Step {
        int column;
        const char *order;
        const char *captions;
    };
    struct Case {
        const char *what;
        int style;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"layout without sort bits",
         0,
         {{2, "bca", "Name|Größe >"},
          {2, "bca", "Name|Größe <"},
          {2, "acb", "Name|Größe >"},
          {2, "bca", "Name|Größe <"}}},
        {"layout with the ascending bit",
         ListView::kSortAscending,
         {{2, "bca", "Name|Größe <"}, {2, "acb", "Name|Größe >"}, {2, "bca", "Name|Größe <"}}},
        // The state is the list's, not the column's: another column goes on from it.
        {"another column continues", 0, {{2, "bca", "Name|Größe >"}, {1, "cba", "Name <|Größe"}, {1, "abc", "Name >|Größe"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Listing l(c.style);
        int n = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(++n);
            l.click(s.column);
            EXPECT_EQ(l.order(), s.order);
            EXPECT_EQ(l.captions(), s.captions);
            EXPECT_EQ(l.w->symLVClicked(), l.lv->GetColumn(s.column)->NameSym());
        }
    }
}

TEST_F(MyDataWindowTest, RestoreCaptionPutsBackOnlyWhatWasSaved)
{
    {
        Listing never(0, false);
        EXPECT_TRUE(never.lv->SavedCaptions().isEmpty());
        never.click(2);
        never.click(2);
        EXPECT_EQ(never.captions(), "Name|Größe > <");  // nothing to restore: the markers pile up
    }
    Listing l;
    l.lv->DeleteAllColumns();
    l.lv->AddColumn(Symbol("Name"), "Datei");
    l.lv->AddColumn(Symbol("Groesse"), "Größe");
    l.lv->AddColumn(Symbol("Datum"), "Geändert am");
    l.click(3);
    l.click(3);
    // Two captions were saved before the rebuild: the third column is never restored.
    EXPECT_EQ(l.lv->GetColumn(1)->Caption(), "Name");
    EXPECT_EQ(l.lv->GetColumn(3)->Caption(), "Geändert am > <");
    l.lv->SaveCaption();
    EXPECT_EQ(l.lv->SavedCaptions().size(), 3);
}

TEST_F(MyDataWindowTest, ModalAmongSiblingsUntilClosed)
{
    auto *shell = new ShellWindow;
    auto *a = new MyDataWindow(shell);
    auto *b = new MyDataWindow(shell);
    auto *modal = new MyDataWindow(shell);
    shell->Show();
    for (MyDataWindow *w : {a, b, modal})
        w->Show();
    EXPECT_FALSE(modal->IsModal());
    modal->SetModal(true);
    EXPECT_TRUE(modal->IsModal());
    EXPECT_FALSE(a->mdiFrame()->isEnabled());
    EXPECT_FALSE(b->mdiFrame()->isEnabled());
    EXPECT_TRUE(modal->mdiFrame()->isEnabled());
    modal->SetModal(false);
    EXPECT_FALSE(modal->IsModal());
    EXPECT_TRUE(a->mdiFrame()->isEnabled());

    modal->SetModal(true);
    EXPECT_TRUE(modal->EndWindow());
    EXPECT_TRUE(a->mdiFrame()->isEnabled());
    EXPECT_TRUE(b->mdiFrame()->isEnabled());
    delete shell;
}

TEST_F(MyDataWindowTest, NonResizeFixesTheSizeByDefault)
{
    auto *w = new MyDataWindow(nullptr);
    w->resize(300, 200);
    w->Show();
    w->SetNonResize();
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->isVisible());
    w->SetNonResize(false);
    EXPECT_NE(w->minimumSize(), w->maximumSize());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    delete w;
}

TEST_F(MyDataWindowTest, CentresBelowTheOwnersToolBar)
{
    auto *owner = new MyDataWindow(nullptr);
    auto *menu = new Menu;
    menu->AddItem(menu->AddPopup(1, "&Datei"), 2, "&Schliessen", "ENDWINDOW");
    menu->AddToolBarButton(1, 2, "Datei beenden");
    owner->SetMenu(menu);
    owner->findChild<QToolBar *>()->setFixedHeight(30);
    owner->resize(800, 630);
    owner->Show();
    ASSERT_EQ(owner->ToolBarHeight(), 30);
    const int canvas = owner->CanvasSize().height();
    auto *w = new MyDataWindow(owner, Placement::TopLevel);
    w->resize(200, 100);
    w->Show();
    w->Center();
    const QSize s = w->Size();
    EXPECT_EQ(w->Origin(), QPoint((800 - s.width()) / 2, (canvas - 30 - s.height()) / 2));
    delete owner;
}

TEST_F(MyDataWindowTest, TheFirstEditOpensWithItsTextSelected)
{
    auto *w = new MyDataWindow(nullptr);
    auto *first = new sleStandard(w->Surface());
    first->setObjectName("TYPUS");
    auto *second = new QLineEdit(w->Surface());
    second->setObjectName("CODE_NR");
    w->ControlsCreated();
    first->setText("Wohngebiet");
    w->Show();
    ASSERT_TRUE(QTest::qWaitFor([first] { return first->hasFocus(); }, testtime::ms(5000)));
    settle();
    EXPECT_EQ(first->selectedText(), "Wohngebiet");
    delete w;
}
