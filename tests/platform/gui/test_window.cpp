#include "beispiel.h"
#include "guitest.h"

#include "platform/gui/dialogwindow.h"
#include "platform/gui/explorerwindow.h"
#include "platform/gui/menu.h"
#include "platform/gui/shellwindow.h"
#include "tests/platform/testtime.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>

using namespace platform;
using namespace platform::gui;

namespace {
QStringList journal;

class Base : public DataWindow {
public:
    using DataWindow::DataWindow;
    const Handlers &handlers() const override
    {
        static const Handlers table(DataWindow::handlers(), {
                                                                VANDREL_HANDLER(Base, Foo),
                                                                VANDREL_HANDLER(Base, Bar),
                                                            });
        return table;
    }
    void Foo() { journal << "Base::Foo"; }
    void Bar() { journal << "Base::Bar"; }
};

class Derived : public Base {
public:
    using Base::Base;
    const Handlers &handlers() const override
    {
        static const Handlers table(Base::handlers(), {VANDREL_HANDLER(Derived, Foo)});
        return table;
    }
    void Foo() { journal << "Derived::Foo"; }
};

// Logs its close sequence; refuses to close while keepOpen is set.
class Logged : public DataWindow {
public:
    Logged(Window *owner, QString name) : DataWindow(owner), name_(std::move(name)) {}
    bool QueryClose() override
    {
        journal << name_ + " QueryClose";
        return !keepOpen;
    }
    void Close() override { journal << name_ + " Close"; }
    void Destroy() override
    {
        journal << name_ + " Destroy";
        DataWindow::Destroy();
    }
    bool keepOpen = false;

private:
    QString name_;
};

class WindowTest : public GuiTest {
protected:
    void SetUp() override { journal.clear(); }
    void TearDown() override { settle(); }
};
}  // namespace

TEST_F(WindowTest, MethodsAreFoundByNameThroughTheClassChain)
{
    auto *w = new Derived(nullptr);
    EXPECT_TRUE(w->callMethod(Symbol("foo")));
    EXPECT_TRUE(w->callMethod(Symbol("BAR")));
    EXPECT_TRUE(w->hasMethod(Symbol("ViewTable")));  // from DataWindow
    EXPECT_FALSE(w->callMethod(Symbol("Baz")));
    EXPECT_EQ(journal, (QStringList{"Derived::Foo", "Base::Bar"}));
    delete w;
}

TEST_F(WindowTest, MenuCommandRunsTheMethodElseCreatesTheClassOfThatName)
{
    QPointer<DataWindow> created;
    Window *createdOwner = nullptr;
    WindowClasses::Register(Symbol("WDTATESTFENSTER"), [&](Window *owner) {
        createdOwner = owner;
        auto *w = new DataWindow(owner);
        created = w;
        return w;
    });

    auto *w = new Base(nullptr);
    w->Show();
    auto *menu = new Menu;
    QMenu *popup = menu->AddPopup(100, "&Datei");
    menu->AddItem(popup, 101, "&Foo", "FOO");
    menu->AddItem(popup, 102, "&Fenster", "wdtaTestFenster");
    menu->AddItem(popup, 103, "&Nichts", "NICHTS");
    w->SetMenu(menu);

    menu->GetItem(101)->trigger();
    EXPECT_EQ(journal, QStringList{"Base::Foo"});
    menu->GetItem(102)->trigger();
    ASSERT_TRUE(created);
    EXPECT_EQ(createdOwner, w);
    EXPECT_EQ(created->Owner(), w);
    EXPECT_TRUE(created->isVisible());
    menu->GetItem(103)->trigger();  // neither method nor class: nothing happens
    EXPECT_EQ(journal, QStringList{"Base::Foo"});
    EXPECT_FALSE(w->DispatchCommand(Symbol("NICHTS")));
    delete w;
    EXPECT_TRUE(created.isNull());  // owned windows go with their owner

    WindowClasses::Unregister(Symbol("WDTATESTFENSTER"));
    EXPECT_FALSE(WindowClasses::Has(Symbol("wdtaTestFenster")));
    EXPECT_EQ(WindowClasses::Create(Symbol("WDTATESTFENSTER"), nullptr), nullptr);
}

TEST_F(WindowTest, CloseAsksQueryCloseThenClosesAndDestroysOwnedWindows)
{
    auto *owner = new Logged(nullptr, "owner");
    auto *child = new Logged(owner, "child");
    QPointer<Logged> o(owner), c(child);
    owner->Show();
    owner->keepOpen = true;
    EXPECT_FALSE(owner->EndWindow());
    EXPECT_EQ(journal, QStringList{"owner QueryClose"});
    settle();
    ASSERT_TRUE(o);

    journal.clear();
    owner->keepOpen = false;
    EXPECT_TRUE(owner->EndWindow());
    // The owner's own Destroy runs first; the base part destroys what it owns.
    EXPECT_EQ(journal, (QStringList{"owner QueryClose", "owner Close", "owner Destroy", "child Destroy"}));
    settle();
    EXPECT_TRUE(o.isNull());
    EXPECT_TRUE(c.isNull());
}

TEST_F(WindowTest, PlacementFollowsTheOwner)
{
    auto *shell = new ShellWindow;
    auto *mdiChild = new Logged(shell, "mdi");
    auto *page = new DataWindow(mdiChild);
    auto *free = new DataWindow(nullptr);
    auto *tool = new DataWindow(mdiChild, Placement::Tool);

    ASSERT_NE(mdiChild->mdiFrame(), nullptr);
    EXPECT_TRUE(shell->MdiArea()->subWindowList().contains(mdiChild->mdiFrame()));
    EXPECT_EQ(page->parentWidget(), mdiChild->Surface());
    EXPECT_FALSE(page->isWindow());
    EXPECT_TRUE(free->isWindow());
    EXPECT_TRUE(tool->isWindow());
    EXPECT_TRUE(tool->IsTopMost());

    shell->Show();
    mdiChild->SetCaption("Projekt A");
    mdiChild->Show();
    EXPECT_EQ(shell->Children(), QList<Window *>{mdiChild});

    // The window menu lists the children below its own items.
    auto *menu = new Menu;
    QMenu *fenster = menu->AddPopup(26508, "&Fenster");
    menu->AddItem(fenster, 26509, "&Überlappend", "WINDOWCASCADE");
    menu->SetWindowMenu(fenster);
    shell->SetMenu(menu);
    emit fenster->aboutToShow();
    emit fenster->aboutToShow();  // listed once, however often it opens
    QStringList texts;
    for (QAction *a : fenster->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"&Überlappend", "", "&1 Projekt A"}));

    EXPECT_TRUE(shell->DispatchCommand(Symbol("WINDOWTILE")));
    shell->EndWindow();
    EXPECT_EQ(journal, (QStringList{"mdi Destroy"}));  // the shell's children are destroyed, not asked
    delete free;
}

TEST_F(WindowTest, FramesAreSiblingsOfWhatTheyFrame)
{
    // Two frames with two radio buttons each, built as a layout would.
    auto *w = new DataWindow(nullptr);
    QWidget *form = w->Surface();
    auto *edit = new QLineEdit(form);
    edit->setObjectName("EINGABE");
    QRadioButton *radios[4];
    QGroupBox *frames[2];
    for (int g = 0; g < 2; ++g) {
        frames[g] = new QGroupBox(form);
        frames[g]->setObjectName(QString("RAHMEN%1").arg(g));
        frames[g]->setGeometry(10, 40 + 80 * g, 200, 70);
        for (int r = 0; r < 2; ++r) {
            auto *b = new QRadioButton(frames[g]);
            b->setObjectName(QString("RDB%1%2").arg(g).arg(r));
            b->move(10, 20 + 24 * r);
            radios[2 * g + r] = b;
        }
    }
    // A choice group holds a button group of its own besides its buttons.
    auto *choice = new RadioButtonGroup(form);
    choice->setObjectName("WAHL");
    choice->setGeometry(220, 40, 100, 100);
    QList<QRadioButton *> options;
    for (int r = 0; r < 3; ++r) {
        options << new QRadioButton(choice);
        options.back()->setObjectName(QString("OPT%1").arg(r));
    }
    w->ControlsCreated();
    for (QRadioButton *b : options) {
        EXPECT_EQ(b->parentWidget(), form) << b->objectName().toStdString();
        EXPECT_FALSE(b->isHidden());
    }
    EXPECT_EQ(choice->Buttons().size(), 3);

    EXPECT_EQ(radios[1]->parentWidget(), form);
    EXPECT_EQ(radios[3]->pos(), QPoint(20, 40 + 80 + 44));
    frames[0]->setEnabled(false);
    EXPECT_TRUE(radios[0]->isEnabled());
    // Each frame's buttons still form one choice.
    radios[0]->click();
    radios[2]->click();
    EXPECT_TRUE(radios[0]->isChecked());
    radios[1]->click();
    EXPECT_FALSE(radios[0]->isChecked());
    EXPECT_TRUE(radios[2]->isChecked());
    // Tab order stays as created.
    EXPECT_EQ(edit->nextInFocusChain(), frames[0]);
    EXPECT_EQ(w->Controls().size(), 11);
    EXPECT_EQ(w->Controls().front(), edit);
    EXPECT_EQ(w->GetControl(Symbol("rdb11")), radios[3]);
    delete w;
}

TEST_F(WindowTest, EscInADialogIsTheCancelCommandAndEndsNothingByItself)
{
    class Dlg : public DialogWindow {
    public:
        using DialogWindow::DialogWindow;
        bool Dispatch(QEvent *e) override
        {
            if (e->type() == CommandEvent::eventType())
                commands.push_back(static_cast<CommandEvent *>(e)->id());
            return DialogWindow::Dispatch(e);
        }
        std::vector<int> commands;
    };
    Dlg dlg(nullptr, true);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    dlg.close();  // the close box sends the same command
    EXPECT_EQ(dlg.commands, (std::vector<int>{kCancelCommand, kCancelCommand}));
    EXPECT_TRUE(dlg.isVisible());
    dlg.EndDialog(7);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.Result(), 7);
}

TEST_F(WindowTest, CentringOnTheOwnerAndTopMost)
{
    auto *owner = new DataWindow(nullptr);
    owner->resize(600, 400);
    owner->Show();
    auto *w = new DataWindow(owner, Placement::TopLevel);
    w->resize(200, 100);
    w->Show();
    w->CenterOnOwner();
    const QSize size = w->Size();  // with the frame, where there is one
    EXPECT_EQ(w->Origin(), QPoint((600 - size.width()) / 2, (400 - size.height()) / 2));
    w->SetTopMost(true);
    EXPECT_TRUE(w->IsTopMost());
    EXPECT_TRUE(w->isVisible());
    delete owner;
}

TEST_F(WindowTest, ModelessDialogsEndAndGo)
{
    auto *owner = new DataWindow(nullptr);
    QPointer<DialogWindow> dlg = new DialogWindow(owner, false);
    dlg->Show();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    dlg->EndDialog(99);
    EXPECT_EQ(dlg->Result(), 99);
    settle();
    EXPECT_TRUE(dlg.isNull());
    delete owner;
}

TEST_F(WindowTest, ExplorerPanesReportToTheWindow)
{
    class Explorer : public ExplorerWindow {
    public:
        Explorer() : ExplorerWindow(nullptr, true) {}
        void TreeViewSelectionChanged(const TreeViewSelectionEvent &e) override
        {
            journal << "select " + (e.newItem ? e.newItem->TextValue() : QString()) + " in " + e.NameSym().name();
        }
        void ListViewColumnClick(const ListViewColumnClickEvent &e) override
        {
            journal << "column " + e.column.name() + " in " + e.NameSym().name();
        }
    };
    Explorer x;
    x.TreeView()->AddItem({}, new TreeViewItem(Symbol("PROJEKT"), "Plandora Vandrel-Projekte"));
    x.ListView()->AddColumn(Symbol("Name"), "Name");
    x.TreeView()->SelectItem(Symbol("PROJEKT"));
    emit x.ListView()->reportView()->header()->sectionClicked(0);
    EXPECT_EQ(journal, (QStringList{"select Plandora Vandrel-Projekte in TREEVIEW", "column NAME in LISTVIEW"}));

    x.resize(600, 300);
    x.Show();
    x.SetPaneSize(QSize(200, 0), 1);
    EXPECT_EQ(x.GetPaneSize(1).width(), 200);
    x.SetLabelText(2, "Alle Projekte");
}

TEST_F(WindowTest, ExposeGetsAPainterOnTheForm)
{
    class Painted : public DataWindow {
    public:
        Painted() : DataWindow(nullptr) {}
        void Expose(const ExposeEvent &e) override
        {
            e.painter->fillRect(QRect(0, 0, 10, 10), Qt::red);
            ++exposed;
        }
        int exposed = 0;
    };
    Painted w;
    w.resize(100, 100);
    const QImage image = w.grab().toImage();
    EXPECT_GT(w.exposed, 0);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(WindowTest, CascadeGoesOnFromTheLastPlaceAndBackToTheTopLeft)
{
    const QSize area(800, 600);
    const struct {
        const char *what;
        std::optional<QPoint> last;
        QSize child;
        QPoint expected;
    } cases[] = {
        {"the first child", std::nullopt, {300, 200}, {0, 0}},
        {"one step on", QPoint(0, 0), {300, 200}, {24, 24}},
        {"on from a later place", QPoint(96, 96), {300, 200}, {120, 120}},
        {"reaching the right edge exactly", QPoint(476, 0), {300, 200}, {500, 24}},
        {"past the right edge", QPoint(477, 0), {300, 200}, {0, 0}},
        {"reaching the bottom edge exactly", QPoint(0, 376), {300, 200}, {24, 400}},
        {"past the bottom edge", QPoint(0, 377), {300, 200}, {0, 0}},
        {"wider than the area", QPoint(0, 0), {801, 200}, {0, 0}},
        {"higher than the area", std::nullopt, {300, 601}, {0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cascadePosition(c.last, c.child, area, 24), c.expected) << c.what;
}

namespace {
// An MDI child whose form was designed at the given size; its controls come
// after it joined the area, as a layout's do: with okButton an "Ok" button
// ("PBOK") at the form's bottom right corner.
DataWindow *designedChild(ShellWindow *shell, QSize design, bool okButton = false)
{
    auto *w = new DataWindow(shell);
    w->Surface()->resize(design);
    if (okButton) {
        auto *ok = new QPushButton(QStringLiteral("Ok"), w->Surface());
        ok->setObjectName(QStringLiteral("PBOK"));
        ok->setGeometry(design.width() - 90, design.height() - 35, 80, 25);
    }
    w->ControlsCreated();
    return w;
}
}  // namespace

TEST_F(WindowTest, MdiChildrenOpenCascadedAtTheirLayoutsSizeUnlessPlaced)
{
    auto *shell = new ShellWindow;
    shell->resize(1000, 700);
    shell->Show();
    const QSize area = shell->MdiArea()->viewport()->size();
    QList<DataWindow *> cascaded;
    for (int i = 0; i < 3; ++i) {
        cascaded << designedChild(shell, QSize(300, 200));
        cascaded.back()->Show();
    }
    const int step = cascaded[1]->Origin().x();
    EXPECT_GT(step, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cascaded[i]->Origin(), QPoint(i * step, i * step)) << i;
        EXPECT_GE(cascaded[i]->widget()->width(), 300) << i;
        EXPECT_GE(cascaded[i]->widget()->height(), 200) << i;
    }
    // Too large for the next step: back to the top left.
    DataWindow *large = designedChild(shell, area - QSize(step, step));
    large->Show();
    EXPECT_EQ(large->Origin(), QPoint(0, 0));

    // A given origin is kept; a centred window is centred at the size it
    // opens at; neither moves the cascade on.
    DataWindow *placed = designedChild(shell, QSize(300, 200));
    placed->SetOrigin(QPoint(5, 7));
    placed->Show();
    EXPECT_EQ(placed->Origin(), QPoint(5, 7));
    DataWindow *centred = designedChild(shell, QSize(300, 200));
    centred->CenterOnOwner();
    centred->Show();
    const QSize size = centred->Size();
    EXPECT_EQ(centred->Origin(), QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2));
    DataWindow *next = designedChild(shell, QSize(300, 200));
    next->Show();
    EXPECT_EQ(next->Origin(), QPoint(step, step));
    shell->EndWindow();
}

// A child that closes hands the activation to the one below it, as the
// user last had it, not to the next one opened.
TEST_F(WindowTest, AClosedChildLeavesTheOneBelowItActive)
{
    auto *shell = new ShellWindow;
    shell->resize(1000, 700);
    shell->Show();
    QList<DataWindow *> children;
    for (int i = 0; i < 4; ++i) {
        children << designedChild(shell, QSize(300, 200));
        children.back()->Show();
    }
    const auto frame = [](DataWindow *w) { return qobject_cast<QMdiSubWindow *>(w->frame()); };
    QMdiArea *area = shell->MdiArea();
    area->setActiveSubWindow(frame(children[1]));
    area->setActiveSubWindow(frame(children[2]));
    children[2]->EndWindow();
    EXPECT_EQ(area->activeSubWindow(), frame(children[1]));
    children[1]->EndWindow();
    EXPECT_EQ(area->activeSubWindow(), frame(children[3]));
    shell->EndWindow();
}

// The area maximises a child that comes up while the active one is
// maximised; restored, it has its layout's size and its cascade place.
TEST_F(WindowTest, MdiChildOpenedOverAMaximisedOneIsRestoredToItsLayoutsSize)
{
    auto *shell = new ShellWindow;
    shell->resize(1000, 700);
    shell->Show();
    DataWindow *first = designedChild(shell, QSize(400, 300));
    first->Show(ShowState::Maximized);
    DataWindow *second = designedChild(shell, QSize(500, 350));
    second->Show();
    ASSERT_TRUE(second->mdiFrame()->isMaximized());
    second->ShowNormal();
    EXPECT_GE(second->widget()->width(), 500);
    EXPECT_GE(second->widget()->height(), 350);
    const QPoint at = second->Origin();
    EXPECT_GT(at.x(), 0);
    EXPECT_EQ(at.x(), at.y());
    shell->EndWindow();
}

namespace {
// Where an arrangement places children of the given sizes in an area.
struct PlacesCase {
    const char *what;
    QList<QSize> sizes;
    QSize area;
    QList<QRect> expected;
};
}  // namespace

TEST_F(WindowTest, TileGivesEachChildItsCellOrItsMinimumInsideTheArea)
{
    const QSize small(100, 80);
    const PlacesCase cases[] = {
        {"one child takes the area", {small}, {1200, 800}, {{0, 0, 1200, 800}}},
        {"four in two rows of two", {small, small, small, small}, {1200, 800},
         {{0, 0, 600, 400}, {600, 0, 600, 400}, {0, 400, 600, 400}, {600, 400, 600, 400}}},
        {"three: the first takes both rows of its column", {small, small, small}, {1200, 800},
         {{0, 0, 600, 800}, {600, 0, 600, 400}, {600, 400, 600, 400}}},
        {"an area that does not divide evenly", {small, small, small}, {1001, 801},
         {{0, 0, 500, 801}, {500, 0, 501, 400}, {500, 400, 501, 401}}},
        {"larger minimums move left and up and overlap", {{700, 500}, {700, 500}, {700, 500}, {700, 500}},
         {1200, 800}, {{0, 0, 700, 500}, {500, 0, 700, 500}, {0, 300, 700, 500}, {500, 300, 700, 500}}},
        {"only where needed", {small, {650, 300}, {300, 450}, small}, {1200, 800},
         {{0, 0, 600, 400}, {550, 0, 650, 400}, {0, 350, 600, 450}, {600, 400, 600, 400}}},
        {"larger than the area: at its top left", {{1300, 900}, small}, {1200, 800},
         {{0, 0, 1300, 900}, {600, 0, 600, 800}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tilePlaces(c.sizes, c.area, 24), c.expected) << c.what;
}

TEST_F(WindowTest, CascadeKeepsEachChildThatFitsInsideTheArea)
{
    const QSize small(300, 200);
    const QSize area(1200, 800);
    const PlacesCase cases[] = {
        {"a step down and right each", {small, small, small}, area,
         {{0, 0, 300, 200}, {24, 24, 300, 200}, {48, 48, 300, 200}}},
        {"one past the right edge goes below the captions, the next one step on from there",
         {small, small, {1160, 400}, small}, area,
         {{0, 0, 300, 200}, {24, 24, 300, 200}, {0, 48, 1160, 400}, {24, 72, 300, 200}}},
        {"reaching the right edge exactly", {small, {1176, 400}}, area, {{0, 0, 300, 200}, {24, 24, 1176, 400}}},
        {"one past the bottom edge starts a round at the top, right of the captions", {small, small, {300, 753}},
         area, {{0, 0, 300, 200}, {24, 24, 300, 200}, {48, 0, 300, 753}}},
        {"larger than the area: at its top left, the next one step on", {{1300, 900}, small}, area,
         {{0, 0, 1300, 900}, {24, 24, 300, 200}}},
        {"no room for a place of its own: back to the top left", {{1200, 800}, {1200, 800}}, area,
         {{0, 0, 1200, 800}, {0, 0, 1200, 800}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cascadePlaces(c.sizes, c.area, 24), c.expected) << c.what;
}

namespace {
// Each place inside the area and of its own, none covering the head of an
// earlier one's caption (a step square at its top left: the later ones lie
// on top).
void expectOwnPlacesWithCaptionsInSight(const QList<QRect> &places, QSize area, int step, const char *what)
{
    for (qsizetype i = 0; i < places.size(); ++i) {
        EXPECT_TRUE(QRect(QPoint(), area).contains(places[i])) << what << ", child " << i;
        for (qsizetype j = i + 1; j < places.size(); ++j) {
            EXPECT_NE(places[i].topLeft(), places[j].topLeft()) << what << ", children " << i << ", " << j;
            EXPECT_FALSE(places[j].intersects(QRect(places[i].topLeft(), QSize(step, step))))
                << what << ": child " << j << " covers the caption of " << i;
        }
    }
}

// No two children of the shell at one place, and the head of every title bar
// in sight: what lies on top at its icon is its window.
void expectEveryTitleBarInSight(ShellWindow *shell, const QList<DataWindow *> &children)
{
    QWidget *viewport = shell->MdiArea()->viewport();
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QMdiSubWindow *frame = children[i]->mdiFrame();
        for (qsizetype j = i + 1; j < children.size(); ++j)
            EXPECT_NE(frame->pos(), children[j]->mdiFrame()->pos()) << "children " << i << ", " << j;
        const int step = captionHeight(frame);
        QWidget *top = viewport->childAt(frame->pos() + QPoint(step / 2, step / 2));
        while (top && !qobject_cast<QMdiSubWindow *>(top))
            top = top->parentWidget();
        EXPECT_EQ(top, frame) << "child " << i << " at " << frame->x() << "," << frame->y();
    }
}
}  // namespace

// Wherever the steps wrap, each child that fits gets a place of its own, and
// no child covers the head of an earlier one's caption (the later ones lie
// on top), while the area has room.
TEST_F(WindowTest, CascadeGivesEachChildAPlaceOfItsOwnWithItsCaptionInSight)
{
    const QSize area(1200, 800);
    const int step = 24;
    const struct {
        const char *what;
        QList<QSize> sizes;
    } cases[] = {
        {"thirty alike: a second round", QList<QSize>(30, QSize(300, 200))},
        {"large ones between small ones",
         {{520, 240}, {600, 400}, {1150, 600}, {640, 480}, {700, 520}, {1000, 500}, {300, 200}}},
        {"tall ones", {{300, 780}, {300, 700}, {300, 790}, {400, 760}, {200, 200}}},
        {"wide ones", {{1180, 300}, {1100, 300}, {1190, 200}, {1150, 400}, {200, 200}}},
    };
    for (const auto &c : cases) {
        const QList<QRect> places = cascadePlaces(c.sizes, area, step);
        ASSERT_EQ(places.size(), c.sizes.size()) << c.what;
        expectOwnPlacesWithCaptionsInSight(places, area, step, c.what);
    }
}

// "Cascade" of windows as the program opens them, in a shell of 1200 x 900
// where two are too large for a further step: no two share a place, and the
// head of every title bar shows (what lies on top at its icon is its window).
TEST_F(WindowTest, CascadeShowsEveryTitleBar)
{
    auto *shell = new ShellWindow;
    shell->resize(1200, 900);
    shell->Show();
    QList<DataWindow *> children;
    for (const QSize &design : QList<QSize>{{500, 230}, {700, 520}, {1180, 600}, {640, 480}, {600, 400}, {1100, 560}}) {
        children << designedChild(shell, design);
        children.back()->Show();
    }
    shell->WindowCascade();
    expectEveryTitleBarInSight(shell, children);
    shell->EndWindow();
}

// Tiled windows that must overlap keep, as cascaded ones, a place of their
// own, the head of each caption in sight (the later ones lie on top) and
// each inside the area, while the area has room.
TEST_F(WindowTest, TileGivesEachChildAPlaceOfItsOwnWithItsCaptionInSight)
{
    const QSize area(1200, 800);
    const int step = 24;
    const struct {
        const char *what;
        QList<QSize> minimums;
    } cases[] = {
        {"nine of the program's windows",
         {{152, 114}, {1192, 532}, {589, 364}, {619, 474}, {120, 148}, {834, 450}, {834, 450}, {834, 450}, {834, 450}}},
        {"the same, the last opened first",
         {{834, 450}, {834, 450}, {834, 450}, {834, 450}, {120, 148}, {619, 474}, {589, 364}, {1192, 532}, {152, 114}}},
        {"nine alike, too large for their cells", QList<QSize>(9, QSize(700, 520))},
        {"nine that fill the area's width", QList<QSize>(9, QSize(1100, 500))},
        {"sixteen small and large", {{300, 200}, {700, 520}, {300, 200}, {1150, 600}, {300, 200}, {640, 480},
                                     {300, 200}, {300, 780}, {300, 200}, {1190, 200}, {300, 200}, {500, 300},
                                     {300, 200}, {300, 200}, {300, 200}, {600, 400}}},
    };
    for (const auto &c : cases) {
        const QList<QRect> places = tilePlaces(c.minimums, area, step);
        ASSERT_EQ(places.size(), c.minimums.size()) << c.what;
        expectOwnPlacesWithCaptionsInSight(places, area, step, c.what);
        for (qsizetype i = 0; i < places.size(); ++i) {
            EXPECT_GE(places[i].width(), c.minimums[i].width()) << c.what << ", child " << i;
            EXPECT_GE(places[i].height(), c.minimums[i].height()) << c.what << ", child " << i;
        }
    }
}

// "Tile" of nine windows of the program's sizes in a shell of 1200 x 900,
// none of which fits its cell: no two share a place, the head of every
// title bar shows, and each window lies inside the area with its button.
TEST_F(WindowTest, TileShowsEveryTitleBar)
{
    auto *shell = new ShellWindow;
    shell->resize(1200, 900);
    shell->Show();
    // The project explorer, the catalogue window, the profiles, the balance
    // schemas, the designations and four project windows.
    const QList<QSize> designs{{144, 84},   {1184, 502}, {581, 334}, {611, 444}, {112, 118},
                               {826, 420}, {826, 420},  {826, 420}, {826, 420}};
    QList<DataWindow *> children;
    for (const QSize &design : designs) {
        children << designedChild(shell, design, true);
        children.back()->Show();
    }
    shell->WindowTile();
    screenshot(shell, "tiled");
    expectEveryTitleBarInSight(shell, children);
    QWidget *viewport = shell->MdiArea()->viewport();
    for (qsizetype i = 0; i < children.size(); ++i) {
        EXPECT_TRUE(viewport->rect().contains(children[i]->mdiFrame()->geometry())) << "child " << i;
        const QWidget *ok = children[i]->GetControl(Symbol("PBOK"));
        EXPECT_TRUE(viewport->rect().contains(QRect(ok->mapTo(viewport, QPoint(0, 0)), ok->size()))) << "child " << i;
    }
    shell->EndWindow();
}

// A dialog whose code names no opener opens from the window in use: the
// window around it is its parent while it runs, and afterwards that window
// is the active one again (in the main window, the MDI child that had the
// focus), whatever was made active meanwhile; a dialog opened from a running
// dialog opens from that one.
TEST_F(WindowTest, ADialogWithoutParentOpensFromTheWindowInUse)
{
    auto *shell = new ShellWindow;
    shell->resize(1000, 700);
    shell->Show();
    QWidget *main = shell->widget();
    DataWindow *first = designedChild(shell, QSize(300, 200), true);
    first->Show();
    DataWindow *second = designedChild(shell, QSize(300, 200), true);
    second->Show();
    auto *own = new DialogWindow(shell, false);
    own->resize(200, 100);
    own->Show();
    // Runs a dialog without parent from the window in use; while it runs,
    // the second child and the main window are made active.
    const auto run = [&](QWidget *meanwhile) {
        QDialog dialog;
        QWidget *parent = nullptr;
        QTimer::singleShot(0, &dialog, [&] {
            parent = dialog.parentWidget();
            shell->MdiArea()->setActiveSubWindow(second->mdiFrame());
            meanwhile->activateWindow();
            dialog.reject();
        });
        execModal(dialog);
        EXPECT_FALSE(dialog.parentWidget());
        return parent;
    };
    const auto activate = [](QWidget *window) {
        window->activateWindow();
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    };

    ASSERT_TRUE(activate(main));
    shell->MdiArea()->setActiveSubWindow(first->mdiFrame());
    first->GetControl(Symbol("PBOK"))->setFocus();
    EXPECT_EQ(dialogParent(), first->widget());
    EXPECT_EQ(run(own), main);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }));
    EXPECT_EQ(shell->ActiveChild(), first);

    ASSERT_TRUE(activate(own));
    EXPECT_EQ(dialogParent(), own);
    EXPECT_EQ(run(main), own);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == own; }));

    QDialog outer(main);
    QWidget *innerParent = nullptr;
    bool outerActiveAgain = false;
    QTimer::singleShot(0, &outer, [&] {
        innerParent = run(main);
        outerActiveAgain = QTest::qWaitFor([&] { return QApplication::activeWindow() == &outer; });
        outer.reject();
    });
    execModal(outer);
    EXPECT_EQ(innerParent, &outer);
    EXPECT_TRUE(outerActiveAgain);
    shell->EndWindow();
}

TEST_F(WindowTest, AWindowOfItsOwnIsFittedIntoTheScreen)
{
    // A screen whose desktop keeps a panel of 50 pixels on the left and one
    // of 30 on top free.
    const QRect area(50, 30, 1230, 994);
    const QSize minimum(640, 480);
    const struct {
        const char *what;
        QRect window;
        QRect area;
        QRect expected;
    } cases[] = {
        {"inside: kept", {100, 50, 700, 500}, area, {100, 50, 700, 500}},
        {"off to the right: moved left", {900, 50, 700, 500}, area, {580, 50, 700, 500}},
        {"below the bottom: moved up", {100, 800, 700, 500}, area, {100, 524, 700, 500}},
        {"under the panels: moved right and down", {0, 0, 700, 500}, area, {50, 30, 700, 500}},
        {"too wide: as wide as the area", {200, 50, 1400, 500}, area, {50, 50, 1230, 500}},
        {"too high: as high as the area", {100, 100, 700, 1100}, area, {100, 30, 700, 994}},
        {"the screen's size with a frame's offset", {2, 21, 1200, 900}, {0, 0, 1200, 900}, {0, 0, 1200, 900}},
        {"a screen smaller than the minimum: the minimum at its top left", {10, 10, 700, 500}, {50, 30, 600, 400},
         {50, 30, 640, 480}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fitIntoArea(c.window, c.area, minimum), c.expected) << c.what;
}

// A window of its own keeps the outer rectangle of its normal state while it
// is maximised: the one it was given before it was first shown maximised, and
// then the one it had in its normal state, also where the maximised geometry
// comes before the maximised state (as a window manager sends them).
TEST_F(WindowTest, AWindowOfItsOwnKeepsItsNormalRectangleWhileMaximised)
{
    const QRect given(60, 40, 500, 400);
    auto *shell = new ShellWindow;
    QWidget *w = shell->widget();
    shell->SetOrigin(given.topLeft());
    shell->SetSize(given.size());
    shell->Show(ShowState::Maximized);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testtime::ms(5000)));
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(shell->NormalRect(), given);
    w->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry() == given; }, testtime::ms(5000)));
    EXPECT_EQ(shell->NormalRect(), given);

    const QRect moved(QPoint(100, 80), given.size());
    w->move(moved.topLeft());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry() == moved; }, testtime::ms(5000)));
    QThread::msleep(200);
    w->setGeometry(w->screen()->availableGeometry());
    w->showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMaximized() && w->frameGeometry() != moved; }, testtime::ms(5000)));
    EXPECT_EQ(shell->NormalRect(), moved);
    shell->EndWindow();
}

// Tiling, cascading and the user's resizing never make a child smaller than
// its layout: where the area is too small the tiled children overlap, each
// inside the area with its buttons.
TEST_F(WindowTest, NoArrangementMakesAChildSmallerThanItsLayout)
{
    auto *shell = new ShellWindow;
    shell->resize(1200, 900);
    shell->Show();
    const QList<QSize> designs{{640, 480}, {700, 520}, {500, 300}, {300, 200}};
    QList<DataWindow *> children;
    for (const QSize &design : designs) {
        children << designedChild(shell, design, true);
        children.back()->Show();
    }
    QWidget *viewport = shell->MdiArea()->viewport();
    const auto check = [&](const char *after) {
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QWidget *surface = children[i]->Surface();
            EXPECT_GE(surface->width(), designs[i].width()) << after << ", child " << i;
            EXPECT_GE(surface->height(), designs[i].height()) << after << ", child " << i;
            const QWidget *ok = children[i]->GetControl(Symbol("PBOK"));
            const QRect button(ok->mapTo(viewport, QPoint(0, 0)), ok->size());
            EXPECT_TRUE(children[i]->mdiFrame()->geometry().contains(button)) << after << ", child " << i;
            EXPECT_TRUE(viewport->rect().contains(button)) << after << ", child " << i;
        }
    };
    shell->WindowTile();
    check("tiled");
    shell->WindowCascade();
    check("cascaded");
    for (DataWindow *child : children)
        child->mdiFrame()->resize(100, 60);
    for (qsizetype i = 0; i < children.size(); ++i) {
        EXPECT_GE(children[i]->Surface()->width(), designs[i].width()) << "resized, child " << i;
        EXPECT_GE(children[i]->Surface()->height(), designs[i].height()) << "resized, child " << i;
    }
    shell->EndWindow();
}
