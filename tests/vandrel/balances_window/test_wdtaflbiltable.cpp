// The table pages of the balance window on a small fixture of area, line and
// quantity tables, offscreen: list columns and texts, a click's object, the
// zoom sent to the in-process stand-in host and the clipboard text.

#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbiltable.h"

#include "platform/core/messages.h"
#include "tests/platform/bus/bustest.h"
#include "tests/platform/gui/guitest.h"
#include "tools/cadhost/hostobjects.h"
#include "vandrel/cadlink/acadhost.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"

#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QStyle>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace vandrel;
using platform::Symbol;
using platform::Value;
using tolvadb::balanceCreatedTablePath;
using tolvadb::CREATEOBJEKTDB;
using tolvadb::FLSERVER;

namespace {

// One fixture record, holding the values that makeTable writes to CODE_NR, BEZEICHN, FLAECHE,
// WERT1 to WERT3 and OBJ_ID. The value always goes to FLAECHE, so it is an area, a length or a
// count depending on the table it is written to.
struct Row {
    const char *code, *text;
    double value;
    int w1, w2, w3;
    const char *id;
};

// Appended in this order (record numbers 1, 2, ...); the pages show them in
// key order: "100" first, the two "99100" rows in record order.
const Row kAreaRows[] = {
    {"99100", "Wohngebiet", 1050, 1, 2, 3, "1E3"},      // 0.105 ha: a tie, shown 0.11
    {"99100", "Wohngebiet", -250.25, 0, 0, 0, "00017"},  // negative
    {"99200", "Grünfläche", 2500, 5, 0, -7, "100"},
    {"100", "Zahl", 0.5, 0, 0, 0, "42"},
};
// The two "7" rows cancel each other: they sum to 0.00 in the cumulated copy text. Each row on its
// own is 1.005 km, a tie that the list shows as 1.01 and -1.01.
const Row kLineRows[] = {
    {"7", "Baugrenze", 1005, 0, 0, 0, "A1"},  // 1.005 km: shown 1.01
    {"7", "Baugrenze", -1005, 0, 0, 0, "A2"},
    {"8", "Baulinie", 2500, 1, 1, 1, "1E5"},
};
// This table is created with "0" decimals, and the expected texts show its counts without decimal
// places, such as "2" and "-1".
const Row kQuantityRows[] = {
    {"3", "Baum", 2, 0, 0, 0, "B1"},
    {"3", "Baum", 3, 0, 0, 0, "B2"},
    {"3", "Baum", 5, 9, 0, 0, "B3"},
    {"4", "Strauch", -1, 0, 0, 0, "0"},
};

// Builds three tables named PLAN in a temporary SACHDATEN folder, plus the CAD host objects in
// process, a temporary registry and recorded message boxes. Every window a test opens is kept in
// windows so that TearDown can delete it.
class BalanceTablePageTest : public GuiTest {
protected:
    void SetUp() override
    {
        // The folder must exist before CREATEOBJEKTDB writes into it, and each test later opens
        // FL_PLAN.DBF from this same folder.
        ASSERT_TRUE(QDir().mkpath(folder()));
        // Areas and lines are created with "2" decimals and quantities with "0", which matches the
        // decimal places in the expected list texts.
        makeTable("FL", "2", kAreaRows);
        makeTable("LI", "2", kLineRows);
        makeTable("ME", "0", kQuantityRows);
        // The stand-in host in-process, its window functions through its
        // control object, so that its journal shows every host call.
        acadState().host = Value(application);
        acadState().version = QStringLiteral("15.0");
        // getActiveObject and createObject both return the same application. So whether the code
        // attaches to a host or starts one, it reaches the object whose state keeps the journal.
        AcadServices s;
        s.getActiveObject = [this](const QString &) { return Value(application); };
        s.createObject = s.getActiveObject;
        // The integer FindWindow returns is used as the window handle and handed back unchanged to
        // ShowWindow and SetForegroundWindow. The journal records these calls as "Fenster anzeigen
        // 3" and "Fenster nach vorn".
        s.findWindow = [this](const QString &title) {
            return quintptr(control->invoke(platform::bus::InvokeKind::Call, QStringLiteral("FindWindow"), {title}).toInteger());
        };
        s.showMaximized = [this](quintptr w) {
            control->invoke(platform::bus::InvokeKind::Call, QStringLiteral("ShowWindow"), {qint64(w), 3});
        };
        s.setForeground = [this](quintptr w) {
            control->invoke(platform::bus::InvokeKind::Call, QStringLiteral("SetForegroundWindow"), {qint64(w)});
        };
        setAcadServices(std::move(s));
    }
    void TearDown() override
    {
        // A QPointer reads as null once its window is destroyed, for example after EndWindow.
        // Deleting null does nothing, so windows that are already closed are skipped here.
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        settle();
        // The services installed in SetUp capture this fixture. Restoring the default services and
        // a fresh AcadState means a later test cannot reach host objects that die with this
        // fixture.
        acadState() = AcadState();
        setAcadServices(defaultAcadServices());
        vexaclas::AxitGlobal();
    }
    // The path ends in a slash because callers append file names to it directly, as open does with
    // FL_PLAN.DBF.
    QString folder() const { return dir.path() + QStringLiteral("/SACHDATEN/"); }
    template <size_t N>
    void makeTable(const char *kind, const char *decimals, const Row (&rows)[N])
    {
        ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("PLAN"), QLatin1String(decimals), QLatin1String(kind), folder()));
        FLSERVER t(balanceCreatedTablePath(QStringLiteral("PLAN"), QLatin1String(kind), folder()));
        ASSERT_TRUE(t.Used());
        for (const Row &r : rows) {
            ASSERT_TRUE(t.Append());
            t.FieldPut(Symbol("CODE_NR"), QString::fromUtf8(r.code));
            t.FieldPut(Symbol("BEZEICHN"), QString::fromUtf8(r.text));
            t.FieldPut(Symbol("FLAECHE"), Value(r.value));
            t.FieldPut(Symbol("WERT1"), Value(r.w1));
            t.FieldPut(Symbol("WERT2"), Value(r.w2));
            t.FieldPut(Symbol("WERT3"), Value(r.w3));
            t.FieldPut(Symbol("OBJ_ID"), QString::fromUtf8(r.id));
            ASSERT_TRUE(t.SaveRecord());
        }
    }
    WDTAFLBIL *open(bool onTop, bool quickZoom)
    {
        // The QuickZoom setting is written before the window opens. The click test relies on it,
        // together with onTop, to decide whether a click zooms.
        vexaclas::Class_HKCU().WriteString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom"),
                                           quickZoom ? QStringLiteral("1") : QStringLiteral("0"));
        WDTAFLBIL *w = openBalanceWindow(nullptr, folder() + QStringLiteral("FL_PLAN.DBF"), onTop);
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void. On failure the function returns null, and the caller's ASSERT_TRUE on
        // the page stops the test.
        EXPECT_TRUE(w);
        if (w)
            windows << w->widget();
        return w;
    }
    static WDTAFLBILTABLE *page(WDTAFLBIL *w, const char *name)
    {
        // indexOf gives -1 for an unknown name, which yields nullptr. The dynamic_cast also yields
        // nullptr when the page at that index is not a table page.
        const int at = int(w->pageNames().indexOf(Symbol(name)));
        return at < 0 ? nullptr : dynamic_cast<WDTAFLBILTABLE *>(w->pages()[at]);
    }
    // Every row's cell texts, column by column.
    static QList<QStringList> texts(const vexaclas::MyListView *lv)
    {
        QList<QStringList> out;
        // Items and columns are numbered from 1 here. Cells are read by each column's NameSym, so
        // the result follows the list's column order.
        for (int r = 1; r <= lv->ItemCount(); ++r) {
            QStringList row;
            for (int c = 1; c <= lv->ColumnCount(); ++c)
                row << lv->GetItem(r)->GetText(lv->GetColumn(c)->NameSym());
            out << row;
        }
        return out;
    }
    // A real mouse press on a row (0-based) of the shown page, or below the
    // last row for -1.
    static void click(WDTAFLBIL *w, WDTAFLBILTABLE *p, int row)
    {
        // The page is made current first, so the press goes to the viewport of the view being
        // shown.
        w->ui.TABFLBIL->setCurrentWidget(p->widget());
        QTreeView *view = p->list()->reportView();
        // The default point sits 5 px from the left and 3 px above the viewport's bottom edge. It
        // is meant to lie below the last row when the rows do not fill the view.
        QPoint at(5, view->viewport()->height() - 3);
        if (row >= 0)
            at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList hostCalls() const
    {
        QStringList out;
        // Only command and window entries are kept, so the expected lists can compare just the
        // zoom steps, in their journal order.
        for (const QString &e : state.journalEntries())
            if (e.startsWith(QLatin1String("SendCommand:")) || e.startsWith(QLatin1String("Fenster")))
                out << e;
        return out;
    }

    QTemporaryDir dir;
    bustest::TemporaryRegistry registry;
    platform::RecordingMessages boxes;
    QList<QPointer<QWidget>> windows;
    // state is declared before application and control, which take it in their initialisers.
    // Members are built in declaration order, so moving it below them would hand them an unbuilt
    // object.
    cadhost::HostState state{QStringLiteral("15")};
    // application and control share one state, so calls made through either one land in the same
    // journal that hostCalls reads.
    std::shared_ptr<cadhost::Application> application = std::make_shared<cadhost::Application>(state);
    std::shared_ptr<cadhost::Control> control = std::make_shared<cadhost::Control>(state, *application, [] {});
};

TEST_F(BalanceTablePageTest, ListsShowTheColumnsAndTextsOfTheirKind)
{
    WDTAFLBIL *w = open(false, false);
    // The rows are expected in key order, not record order. Hectares are m² / 10000: 1050 becomes
    // 0.105 and is shown as "0.11", -250.25 becomes -0.025025 and is shown as "-0.03", and 0.5 is
    // shown as "0.00". Each list ends with an empty column.
    const struct {
        const char *page;
        QStringList captions;
        QList<QStringList> rows;
    } cases[] = {
        {"FORM",
         {"Schlüssel", "Bezeichnung", "Fläche (m²)", "Fläche (ha)", "Objekt-ID", "Wert 1", "Wert 2", "Wert 3", ""},
         {
             {"100", "Zahl", "0.50", "0.00", "42", "0", "0", "0", ""},
             {"99100", "Wohngebiet", "1050.00", "0.11", "1E3", "1", "2", "3", ""},
             {"99100", "Wohngebiet", "-250.25", "-0.03", "00017", "0", "0", "0", ""},
             {"99200", "Grünfläche", "2500.00", "0.25", "100", "5", "0", "-7", ""},
         }},
        {"LINIE",
         {"Schlüssel", "Bezeichnung", "Länge (m)", "Länge (km)", "Objekt-ID", "Wert 1", "Wert 2", "Wert 3", ""},
         {
             {"7", "Baugrenze", "1005.00", "1.01", "A1", "0", "0", "0", ""},
             {"7", "Baugrenze", "-1005.00", "-1.01", "A2", "0", "0", "0", ""},
             {"8", "Baulinie", "2500.00", "2.50", "1E5", "1", "1", "1", ""},
         }},
        {"MENGE",
         {"Schlüssel", "Bezeichnung", "Anzahl", "Objekt-ID", "Wert 1", "Wert 2", "Wert 3", ""},
         {
             {"3", "Baum", "2", "B1", "0", "0", "0", ""},
             {"3", "Baum", "3", "B2", "0", "0", "0", ""},
             {"3", "Baum", "5", "B3", "9", "0", "0", ""},
             {"4", "Strauch", "-1", "0", "0", "0", "0", ""},
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        WDTAFLBILTABLE *p = page(w, c.page);
        ASSERT_TRUE(p);
        const vexaclas::MyListView *lv = p->list();
        EXPECT_EQ(lv->SavedCaptions(), c.captions);
        EXPECT_EQ(texts(lv), c.rows);
        // What the view itself shows is the cell text, numbers right-aligned.
        const QModelIndex value = lv->model()->index(0, 2);
        EXPECT_EQ(value.data().toString(), c.rows[0][2]);
        EXPECT_EQ(Qt::Alignment(value.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The cells hold the values themselves.
        EXPECT_TRUE(lv->GetItem(1)->GetValue(Symbol("AREA_M")).isNumeric());
        EXPECT_EQ(lv->CurrentView(), platform::gui::ListView::Mode::Report);
        EXPECT_EQ(lv->ExStyle(), 0x31u);
        EXPECT_FALSE(lv->reportView()->header()->sectionsClickable());
        EXPECT_TRUE(p->ui.PBEXCEL->isHidden());
        EXPECT_FALSE(p->ui.PBZEIGEN->isEnabled());
        EXPECT_TRUE(p->COBJID().isEmpty());
        // As opened, a column of n characters shows n digits and its heading whole.
        QTreeView *view = p->list()->reportView();
        // The margin counted on each side of the text: the style's focus frame margin plus one
        // pixel.
        const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QList<int> chars = {5, 30, 10, 10, 10, 5, 5, 5};
        for (int i = 0; i < lv->ColumnCount() - 1; ++i) {
            // The quantity page has no second unit column. From index 3 on it therefore uses the
            // next entry, so its Objekt-ID column gets chars[4] = 10 and its three value columns
            // get 5. The loop stops before the trailing empty column.
            const int n = chars.value(QString::fromUtf8(c.page) == QLatin1String("MENGE") && i >= 3 ? i + 1 : i);
            EXPECT_GE(view->columnWidth(i),
                      view->fontMetrics().horizontalAdvance(QString(n, u'0')) + 2 * textMargin) << i;
            EXPECT_GE(view->columnWidth(i), view->header()->sectionSizeHint(i)) << i;
        }
        // AUTOSIZE fits every column to its header and its widest cell.
        p->AUTOSIZE();
        for (int i = 0; i < lv->ColumnCount(); ++i) {
            EXPECT_GE(view->columnWidth(i), view->header()->sectionSizeHint(i)) << i;
            EXPECT_GE(view->columnWidth(i), static_cast<QAbstractItemView *>(view)->sizeHintForColumn(i)) << i;
        }
    }
    // The line and quantity tables were read to their end; the area table is
    // the window's own server.
    EXPECT_EQ(page(w, "FORM")->table(), w->areaTable());
    EXPECT_EQ(page(w, "LINIE")->table(), w->lineTable());

    // A second window is opened on top only to take the screenshot. TearDown deletes both windows.
    WDTAFLBIL *onTop = open(true, false);
    onTop->Show();
    screenshot(onTop->widget(), "balance-window-on-top");
}

TEST_F(BalanceTablePageTest, AClickSelectsTheRowsOwnObjectAndZoomsOnlyOnTopWithAutoZoom)
{
    // A click zooms only when the window is on top and QuickZoom is on. The Zeigen button is
    // enabled exactly when QuickZoom is off.
    const struct {
        bool onTop, quickZoom;
        bool zoomsOnClick, buttonEnabled;
    } cases[] = {
        {false, false, false, true},
        {true, false, false, true},
        {false, true, false, false},
        {true, true, true, false},
    };
    // One zoom appears as three journal entries in this order: the command with the row's object
    // id, then showing the window, then bringing it to the front.
    const QStringList zoom = {QStringLiteral("SendCommand: (C:OBJZEIG \"00017\") "),
                              QStringLiteral("Fenster anzeigen 3"), QStringLiteral("Fenster nach vorn")};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("on top %1, AutoZoom %2").arg(c.onTop).arg(c.quickZoom).toStdString());
        // The journal is cleared for each case, so every case compares only the calls it made
        // itself.
        state.clearJournal();
        WDTAFLBIL *w = open(c.onTop, c.quickZoom);
        w->Show();
        WDTAFLBILTABLE *p = page(w, "FORM");
        ASSERT_TRUE(p);
        // The second of two rows with one key: its own object; the table
        // stands on the first row with the key (record 1).
        click(w, p, 2);
        EXPECT_EQ(p->COBJID(), "00017");
        EXPECT_EQ(p->table()->RecNo(), 1);
        EXPECT_EQ(hostCalls(), c.zoomsOnClick ? zoom : QStringList());
        EXPECT_EQ(p->ui.PBZEIGEN->isEnabled(), c.buttonEnabled);

        // Below the rows: the selection stays.
        click(w, p, -1);
        EXPECT_EQ(p->COBJID(), "00017");
        EXPECT_EQ(p->ui.PBZEIGEN->isEnabled(), c.buttonEnabled);

        // "&Zeigen..." zooms on demand when it can be pressed.
        state.clearJournal();
        p->ui.PBZEIGEN->click();
        EXPECT_EQ(hostCalls(), c.buttonEnabled ? zoom : QStringList());
        // The window is closed so the next case opens a fresh one with its own settings. TearDown
        // then skips it, because its QPointer is null.
        w->EndWindow();
    }
    // No case, whether clicking or pressing the button, may show a message box.
    EXPECT_TRUE(boxes.entries().isEmpty());
}

TEST_F(BalanceTablePageTest, AKeyNoLongerInTheTableLeavesRecordAndSelection)
{
    WDTAFLBIL *w = open(false, false);
    w->Show();
    WDTAFLBILTABLE *p = page(w, "LINIE");
    ASSERT_TRUE(p);
    // Row 2 is the third line row, "8 Baulinie", record 3, with object "1E5".
    click(w, p, 2);
    ASSERT_EQ(p->COBJID(), "1E5");
    const long record = p->table()->RecNo();
    // A row whose key the table does not hold (as after the add-on rewrote
    // the table).
    p->list()->GetItem(1)->SetValue(Symbol("CODE_NR"), QStringLiteral("77"));
    click(w, p, 0);
    EXPECT_EQ(p->COBJID(), "1E5");
    EXPECT_EQ(p->table()->RecNo(), record);
    // "&Zeigen..." trims the object identifier it sends.
    state.clearJournal();
    p->PBZEIGEN();
    EXPECT_EQ(hostCalls().value(0), "SendCommand: (C:OBJZEIG \"1E5\") ");
}

TEST_F(BalanceTablePageTest, EachKindCopiesItsWholeTextToTheClipboard)
{
    WDTAFLBIL *w = open(false, false);
    // The detail section lists every row without the Objekt-ID column, and each of its lines ends
    // with a tab. The cumulated section sums by key: for 99100, 1050 + -250.25 = 799.75 m², which
    // is 0.079975 ha and is shown as "0.08".
    const QString area = QStringLiteral(
        "Plandora Vandrel-Flächenbilanz\r\n\r\n"
        "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
        "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\tWERT1\tWERT2\tWERT3\t\r\n"
        "100\tZahl\t0.50\t0.00\t0\t0\t0\t\r\n"
        "99100\tWohngebiet\t1050.00\t0.11\t1\t2\t3\t\r\n"
        "99100\tWohngebiet\t-250.25\t-0.03\t0\t0\t0\t\r\n"
        "99200\tGrünfläche\t2500.00\t0.25\t5\t0\t-7\t\r\n"
        "\r\n\r\n\r\n"
        "Kumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
        "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\t\r\n"
        "100\tZahl\t0.50\t0.00\r\n"
        "99100\tWohngebiet\t799.75\t0.08\r\n"
        "99200\tGrünfläche\t2500.00\t0.25\r\n");
    // The two "7" rows sum to 1005 + -1005, which is shown as 0.00 m and 0.00 km.
    const QString lines = QStringLiteral(
        "Plandora Vandrel-Längenbilanz\r\n\r\n"
        "Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n"
        "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\tWERT1\tWERT2\tWERT3\t\r\n"
        "7\tBaugrenze\t1005.00\t1.01\t0\t0\t0\t\r\n"
        "7\tBaugrenze\t-1005.00\t-1.01\t0\t0\t0\t\r\n"
        "8\tBaulinie\t2500.00\t2.50\t1\t1\t1\t\r\n"
        "\r\n\r\n\r\n"
        "Kumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n"
        "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\t\r\n"
        "7\tBaugrenze\t0.00\t0.00\r\n"
        "8\tBaulinie\t2500.00\t2.50\r\n");
    // The cumulated quantity section has only key and name, without any count column.
    const QString quantities = QStringLiteral(
        "Plandora Vandrel-Mengenbilanz\r\n\r\n"
        "Einzelnachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n"
        "SCHLÜSSEL\tBEZEICHNUNG\tANZAHL\tWERT1\tWERT2\tWERT3\t\r\n"
        "3\tBaum\t2\t0\t0\t0\t\r\n"
        "3\tBaum\t3\t0\t0\t0\t\r\n"
        "3\tBaum\t5\t9\t0\t0\t\r\n"
        "4\tStrauch\t-1\t0\t0\t0\t\r\n"
        "\r\n\r\n\r\n"
        "Kumulierter Nachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n"
        "SCHLÜSSEL\tBEZEICHNUNG\t\r\n"
        "3\tBaum\t\r\n"
        "4\tStrauch\t\r\n");
    const struct {
        const char *page;
        QString text;
        const char *caption;
        const char *box;
    } cases[] = {
        {"FORM", area, "Flächenbilanz", "Das Ergebnis für die Flächenbilanz wurde\nin die Windows-Zwischenablage kopiert!"},
        {"LINIE", lines, "Längenbilanz", "Das Ergebnis für die Längenbilanz wurde\nin die Windows-Zwischenablage kopiert!"},
        {"MENGE", quantities, "Mengenbilanz",
         "Das Ergebnis für die Mengenbilanz wurde\nin die Windows-Zwischenablage kopiert!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        boxes.clear();
        QGuiApplication::clipboard()->clear();
        WDTAFLBILTABLE *p = page(w, c.page);
        ASSERT_TRUE(p);
        // This moves the table off its current record, so the RecNo check below shows that the
        // copy repositioned it.
        p->table()->Skip(1);
        // The button: the text, then the box.
        p->ui.PBKOPIEREN->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
        ASSERT_EQ(boxes.entries().size(), 1);
        EXPECT_EQ(boxes.entries()[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(boxes.entries()[0].text, QString::fromUtf8(c.box));
        // Afterwards the table stands on its first row.
        EXPECT_EQ(p->table()->RecNo(), p == page(w, "FORM") ? 4 : 1);
        // Without confirmation: the same text, no box.
        QGuiApplication::clipboard()->clear();
        // Without confirmation the text is copied again, but the box count stays at the one from
        // the button.
        p->PBKOPIEREN(false);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
        EXPECT_EQ(boxes.entries().size(), 1);
    }
}

TEST_F(BalanceTablePageTest, SumsAreExactOverManyRows)
{
    // 1250 rows of 0.04 m² make 50.00 m², so 0.005 ha: a tie that rounds
    // away from zero to 0.01. Added up as binary fractions the rows give
    // 49.99999999999911 and would show 0.00.
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("VIEL"), QStringLiteral("2"), QStringLiteral("FL"), folder()));
    {
        // This writer goes out of scope at the closing brace, before the table is opened again
        // below for reading.
        FLSERVER t(balanceCreatedTablePath(QStringLiteral("VIEL"), QStringLiteral("FL"), folder()));
        for (int i = 0; i < 1250; ++i) {
            ASSERT_TRUE(t.Append());
            t.FieldPut(Symbol("CODE_NR"), QStringLiteral("1"));
            t.FieldPut(Symbol("FLAECHE"), Value(0.04));
        }
        ASSERT_TRUE(t.SaveRecord());
    }
    FLSERVER t(balanceCreatedTablePath(QStringLiteral("VIEL"), QStringLiteral("FL"), folder()));
    // clipboardText is static, so it builds the text straight from a table without any window.
    const QString text = WDTAFLBILTABLE::clipboardText(t, BalanceKind::Areas);
    // The name cell is empty because BEZEICHN was never written. 50.00 m² is 0.005 ha, which is
    // shown as 0.01.
    EXPECT_TRUE(text.endsWith(QStringLiteral("GROESSE ha\t\r\n1\t\t50.00\t0.01\r\n"))) << text.right(80).toStdString();
}

}  // namespace
