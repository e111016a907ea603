// Every window and dialog of the started program shows its texts whole at the
// default font: no label, button, check box, radio button or frame title is
// wider or taller than its control, a word-wrapped text needs no more height
// than its label has, and column heads and the top items of trees fit their
// columns. The program is started as the process entry starts it, every menu
// item is chosen, every tab page selected, the new-project wizard walked
// through all pages, and the windows that only other windows open are opened
// directly; a window shown on the way is checked while it is shown.

#include "startfixture.h"

#include "outside/tolvaextr/wdlgextras.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogunits.h"
#include "platform/gui/menu.h"
#include "platform/gui/window.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/utilities.h"
#include "vandrel/catalogue/wdlganimation.h"
#include "vandrel/catalogue/wdlgneuesprofil.h"
#include "vandrel/catalogue/wdlgupdateobjektdbs.h"
#include "tolvadb/balancetables.h"
#include "vandrel/projects/wdlgacadstart.h"
#include "vandrel/projects/wdlgdwgsearch.h"
#include "vandrel/projects/wdtaprojektneu.h"
#include "vandrel/projects/wsdta_vorschau.h"
#include "vandrel/representation/wdlgdwgchoice.h"
#include "vexaclas/selectdir.h"
#include "vexaclas/wdlgauswahl.h"
#include "vexaclas/wdlgeingabe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <set>

using namespace starttest;
using platform::gui::Menu;
using platform::gui::Window;
using tolvadb::balanceCreatedTablePath;
using tolvadb::CREATEOBJEKTDB;
using tolvadb::FLSERVER;

namespace {

QString nameOf(const QWidget *w)
{
    QStringList path;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty())
            path.prepend(p->objectName());
        if (p->isWindow())
            break;
    }
    return path.join(u'/');
}

// What a button's text needs: the text without its mnemonic marks, and the
// icon beside it.
QSize buttonTextNeed(const QAbstractButton *b)
{
    QSize need = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    if (!b->icon().isNull())
        need.rwidth() += b->iconSize().width() + 4;
    return need;
}

// Why the texts of one control do not fit; empty when they do.
QStringList misfits(QWidget *w)
{
    QStringList out;
    auto say = [&](const QString &what, const QString &text, QSize need, QSize have) {
        out << QStringLiteral("%1: %2 \"%3\" needs %4x%5, has %6x%7")
                   .arg(nameOf(w), what, text)
                   .arg(need.width())
                   .arg(need.height())
                   .arg(have.width())
                   .arg(have.height());
    };
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return out;
        const QSize have = label->size();
        if (label->wordWrap()) {
            const int need = label->heightForWidth(have.width());
            if (need > have.height())
                say(QStringLiteral("text"), label->text(), QSize(have.width(), need), have);
        } else {
            const int m = label->margin();
            const QSize room = label->contentsRect().adjusted(m, m, -m, -m).size();
            const QSize need = label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
            if (need.width() > room.width() || need.height() > room.height())
                say(QStringLiteral("text"), label->text(), need, room);
        }
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        if (box->title().isEmpty())
            return out;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (box->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const QSize need = box->fontMetrics().size(Qt::TextShowMnemonic, box->title());
        if (label.right() >= box->width() || label.width() < need.width())
            say(QStringLiteral("title"), box->title(), QSize(label.right() + 1, need.height()), box->size());
    } else if (auto *wrapped = qobject_cast<platform::gui::MultiLineCheckBox *>(w)) {
        if (wrapped->sizeHint().height() > wrapped->height())
            say(QStringLiteral("wrapped text"), wrapped->text(), wrapped->sizeHint(), wrapped->size());
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (button->text().isEmpty())
            return out;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox *>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton *>(button))
            contents = QStyle::SE_RadioButtonContents;
        else if (!qobject_cast<QPushButton *>(button))
            return out;  // tool buttons show icons
        const QRect have = button->style()->subElementRect(contents, &option, button);
        const QSize need = buttonTextNeed(button);
        // The contents rectangle of a check box starts after the indicator
        // but is as wide as the button's remainder.
        const int room = std::min(have.right(), button->width() - 1) - have.left() + 1;
        if (need.width() > room || need.height() > button->height())
            say(QStringLiteral("text"), button->text(), need, QSize(room, button->height()));
    } else if (auto *view = qobject_cast<QTreeView *>(w)) {
        QHeaderView *header = view->header();
        QAbstractItemModel *model = view->model();
        if (!model)
            return out;
        const int margin = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        if (!header->isHidden()) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString text = model->headerData(c, Qt::Horizontal).toString();
                // A column set to no width is hidden on purpose.
                if (text.isEmpty() || header->isSectionHidden(c) || header->sectionSize(c) == 0)
                    continue;
                const int need = header->fontMetrics().horizontalAdvance(text) + margin;
                if (need > header->sectionSize(c))
                    say(QStringLiteral("column head"), text, QSize(need, 0), QSize(header->sectionSize(c), 0));
            }
        }
        // The top items of trees; a list's rows are data, not its texts.
        if (!qobject_cast<QTreeWidget *>(view))
            return out;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r) {
            const QModelIndex index = model->index(r, 0, root);
            const QString text = index.data().toString();
            if (text.isEmpty())
                continue;
            const QRect rect = view->visualRect(index);
            const int need = view->sizeHintForIndex(index).width();
            // Cut short with "..." when the column is narrower, cut off at
            // the edge when the view is.
            const int room = std::min(rect.right(), view->viewport()->width() - 1) - rect.left() + 1;
            if (need > room)
                say(QStringLiteral("top item"), text, QSize(need, 0), QSize(room, 0));
        }
    }
    return out;
}

// The misfits of every control that the window shows.
QStringList misfitsIn(QWidget *window)
{
    QStringList out;
    QList<QWidget *> all = window->findChildren<QWidget *>();
    all.prepend(window);
    for (QWidget *w : all)
        if (w->isVisibleTo(window) && (w == window || !w->isWindow()))
            out << misfits(w);
    return out;
}

// Collects the windows of the program while they are shown.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    // Checks every window shown now, each tab page of it in turn.
    void checkAll()
    {
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                checkTree(w);
    }
    void checkTree(QWidget *top)
    {
        note(top);
        for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
            if (!tabs->isVisibleTo(top))
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                note(top);
            }
            tabs->setCurrentIndex(was);
        }
        // Windows opened by showing a page.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !checked_.contains(w))
                note(w);
    }

    std::set<QString> seen;
    std::set<QString> faults;

private:
    void note(QWidget *top)
    {
        checked_ << top;
        // VANDREL_LABEL_SHOTS=folder keeps a picture of each state checked,
        // for comparing by eye.
        if (const QString shots = qEnvironmentVariable("VANDREL_LABEL_SHOTS"); !shots.isEmpty()) {
            QString name = top->objectName().isEmpty() ? QStringLiteral("window") : top->objectName();
            if (auto *tabs = top->findChild<QTabWidget *>(); tabs && tabs->isVisibleTo(top))
                name += u'-' + QString::number(tabs->currentIndex());
            top->grab().save(QStringLiteral("%1/%2-%3.png").arg(shots).arg(++shot_, 3, 10, QLatin1Char('0')).arg(name));
        }
        for (QWidget *w : top->findChildren<QWidget *>())
            if (Window *window = Window::of(w); window && window->widget() == w && w->isVisible())
                seen.insert(formOf(window));
        if (Window *window = Window::of(top))
            seen.insert(formOf(window));
        for (const QString &fault : misfitsIn(top))
            faults.insert(fault);
    }
    static QString formOf(Window *window)
    {
        const QString form = window->Surface()->objectName();
        return form.isEmpty() ? window->widget()->objectName() : form;
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
                QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(w)] {
                    if (p && p->isVisible())
                        checkTree(p);
                });
        return false;
    }
    QList<QPointer<QWidget>> checked_;
    int shot_ = 0;
};

class LabelTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        shown = std::make_unique<ShownWindows>();
    }
    void TearDown() override
    {
        app.reset();
        shown.reset();
        StartedProgramTest::TearDown();
    }
    // Chooses the item; a modal dialog it runs is checked, then cancelled.
    void choose(Menu *menu, int id)
    {
        QObject scope;
        QTimer::singleShot(0, &scope, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                shown->checkTree(w);
                w->close();
            }
        });
        menu->RunCommand(id);
        shown->checkAll();
    }

    // Shows a window that only another window opens (a modal dialog without
    // running it), checks it and closes it again.
    void openDirectly(Window *window)
    {
        ASSERT_TRUE(window);
        if (window->isModalDialog())
            window->widget()->show();
        else
            window->Show();
        QCoreApplication::processEvents();
        if (!window->isDestroyed() && window->widget()->isVisible())
            shown->checkTree(window->widget()->window());
        if (!window->isDestroyed())
            window->EndWindow();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The form of every layout of the program.
    static QStringList layoutForms()
    {
        QStringList forms;
        static const QRegularExpression formClass(QStringLiteral("<widget class=\"[^\"]*\" name=\"([^\"]+)\""));
        for (const char *dir : {"vandrel", "vexaclas", "outside"}) {
            QDirIterator it(QStringLiteral(VANDREL_SOURCE_DIR "/") + QLatin1String(dir), {QStringLiteral("*.ui")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly))
                    if (const auto m = formClass.match(QString::fromUtf8(file.readAll())); m.hasMatch())
                        forms << m.captured(1);
            }
        }
        return forms;
    }

    std::unique_ptr<ShownWindows> shown;
};

}  // namespace

TEST_F(LabelTest, TheDefaultDialogFontIsTheOneTheLayoutsAreConvertedFor)
{
    // The check below measures with the font the program shows; a machine
    // without it would measure another one.
    const QFont font = QApplication::font();
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    const QSize base = platform::gui::dialogBaseUnits(font);
    EXPECT_GT(base.width(), 0);
    EXPECT_GT(base.height(), 0);
}

TEST_F(LabelTest, EveryTextOfEveryWindowFitsItsControl)
{
    ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/Alpha/CAD")));
    MYSHELLWINDOW *shell = start(tmp.path() + QStringLiteral("/Alpha/CAD/"));
    ASSERT_TRUE(shell);
    shown->checkAll();

    // The items of the main window that open windows or dialogs (the others
    // run programs or end the session).
    const char *const items[] = {"DATEIPROJEKTEXPLORER", "WDLGPROJEKTLOESCHEN", "OPENPROJECT1",
                                 "EXTRASFESTSETZUNGEN",  "EXTRASOBJEKTVERWALTUNG", "OBJEKTPROFILE",
                                 "EXTRASVOREINSTELLUNGEN", "EXTRASFLBIL", "SHOWLIZENZ", "Vexa_INFO"};
    for (const char *item : items) {
        const int id = MENUGETID(*shell->menu(), QString::fromLatin1(item));
        ASSERT_NE(id, 0) << item;
        choose(shell->menu(), id);
    }

    // The wizard on each of its pages.
    shell->DATEIPROJEKTNEU();
    QCoreApplication::processEvents();
    WDTAPROJEKTNEU *wizard = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *found = dynamic_cast<WDTAPROJEKTNEU *>(w); found && !found->isDestroyed() && found->isVisible())
            wizard = found;
    ASSERT_TRUE(wizard);
    wizard->ui.SLE_NEU->setText(QStringLiteral("Nord"));
    for (int page = 1; page <= 8; ++page) {
        EXPECT_EQ(wizard->page(), page);
        shown->checkTree(wizard);
        if (page < 8)
            wizard->PB_WEITER();
    }

    // The windows and dialogs that other windows open.
    const QString folder = tmp.path() + QStringLiteral("/Alpha/SACHDAT/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("PLAN"), QStringLiteral("2"), QStringLiteral("FL"), folder));
    {
        FLSERVER table(balanceCreatedTablePath(QStringLiteral("PLAN"), QStringLiteral("FL"), folder));
        ASSERT_TRUE(table.Used() && table.Append());
        table.FieldPut(Symbol("CODE_NR"), QStringLiteral("01110"));
        table.FieldPut(Symbol("BEZEICHN"), QStringLiteral("Kleinsiedlungsgebiete (WS)"));
        table.FieldPut(Symbol("FLAECHE"), Value(1250.0));
        table.Commit();
    }
    WDTAFLBIL *balance = openBalanceWindow(shell, folder + QStringLiteral("FL_PLAN.DBF"));
    ASSERT_TRUE(balance);
    openDirectly(balance);
    openDirectly(new WDLGACADSTART(shell));
    openDirectly(new WDLGDWGSEARCH(shell));
    openDirectly(new WSDTA_VORSCHAU(shell));
    openDirectly(new WDLGANIMATION(shell));
    openDirectly(new WDLGNEUESPROFIL(shell, 1));
    openDirectly(new WDLGUPDATEOBJEKTDBS(shell));
    openDirectly(new WDLGDWGCHOICE(shell, {tmp.path()}));
    openDirectly(new vexaclas::SelectDir(shell, tmp.path()));
    openDirectly(new vexaclas::wdlgAuswahl(shell, QStringLiteral("Auswahl"),
                                           Value(QStringLiteral("Eins|Zwei"))));
    openDirectly(new vexaclas::wdlgEingabe(shell));
    openDirectly(new outside::tolvaextr::wdlgExtras(shell, QString::fromLatin1(kRegistryRoot)));

    for (const QString &fault : shown->faults)
        ADD_FAILURE() << fault.toStdString();
    // Every layout was shown on the way; a new one needs a way to it above.
    // (A window may rename its form, dropping the layout's "_VO".)
    auto key = [](QString name) { return name.toUpper().remove(QRegularExpression(QStringLiteral("_VO$"))); };
    std::set<QString> seen;
    for (const QString &name : shown->seen)
        seen.insert(key(name));
    for (const QString &form : layoutForms())
        EXPECT_TRUE(seen.count(key(form))) << form.toStdString();
}
