#include "wdtaflbiltable.h"

#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "vandrel/balances/balanceoutput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>
#include <cmath>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ListViewItem;
using tolvadb::seekWholeKey;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

double number(const FLSERVER &t, int pos)
{
    return pos > 0 ? t.FieldGet(pos).toNumber() : 0.0;
}

QString text(const FLSERVER &t, int pos)
{
    return pos > 0 ? t.FieldGet(pos).toString() : QString();
}

// The field's text without the blanks that pad it to the field's width,
// cut off the string read rather than copied.
QString trimmedText(const FLSERVER &t, int pos)
{
    return rtrimmed(text(t, pos));
}

// A number in the program's format with dec decimals, rounded half away
// from zero; wide enough that no value turns into asterisks.
QString numberText(double n, int dec)
{
    return platform::Str(n, 40, dec).trimmed();
}

// Each cell followed by a tab, then the line break.
void appendCells(QString &out, const QStringList &cells)
{
    for (const QString &c : cells) {
        out += c;
        out += u'\t';
    }
    out += kCrLf;
}

}  // namespace

WDTAFLBILTABLE_VO::WDTAFLBILTABLE_VO(Window *owner, int) : MyDataWindow(owner, platform::gui::Placement::Embedded)
{
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    UseLayout(ui);
}

WDTAFLBILTABLE::WDTAFLBILTABLE(Window *owner, int controlId, FLSERVER *table, BalanceKind kind)
    : WDTAFLBILTABLE_VO(owner, controlId), table_(table)
{
    if (!table_ && host())
        table_ = host()->areaTable();
    vexaclas::MyListView *lv = ui.LVBILANZ;
    lv->setFrameShape(QFrame::StyledPanel);
    lv->reportView()->header()->setSectionsClickable(false);
    lv->ViewAs(platform::gui::ListView::Mode::Report);
    lv->AddExStyle(platform::gui::ListView::kExGridLines | platform::gui::ListView::kExHeaderDragDrop |
                   platform::gui::ListView::kExFullRowSelect);
    BUILDLISTVIEWCOLUMNS(kind);
    BUILDLISTVIEWITEMS(kind);
    ui.PBEXCEL->hide();
    CHKPBZEIGEN();
}

const platform::gui::Handlers &WDTAFLBILTABLE::handlers() const
{
    // The outputs are virtual: each kind's own runs from the one entry.
    static const platform::gui::Handlers table(
        WDTAFLBILTABLE_VO::handlers(),
        {
            VANDREL_HANDLER(WDTAFLBILTABLE, PBZEIGEN),
            {"PBKOPIEREN", [](platform::gui::Window &w) { static_cast<WDTAFLBILTABLE &>(w).PBKOPIEREN(); }},
            {"PBDRUCKEN", [](platform::gui::Window &w) { static_cast<WDTAFLBILTABLE &>(w).PBDRUCKEN(); }},
            {"PBEXCEL", [](platform::gui::Window &w) { static_cast<WDTAFLBILTABLE &>(w).PBEXCEL(); }},
        });
    return table;
}

void WDTAFLBILTABLE::printTable(BalanceKind kind)
{
    if (table_ && table_->Used())
        printBalance(widget(), table_->FileSpec(), kind, host() ? host()->DATEINAME() : table_->FileSpec());
}

void WDTAFLBILTABLE::exportTable(BalanceKind kind)
{
    // The window keeps one spreadsheet application for all its pages.
    BalanceHost *window = host();
    if (!window || !table_ || !table_->Used())
        return;
    exportBalance(*balanceApplication(*window), *table_, kind, window->DATEINAME(), widget());
}

void WDTAFLBILTABLE::BUILDLISTVIEWCOLUMNS(BalanceKind kind)
{
    const BalanceDescription &description = balanceDescription(kind);
    vexaclas::MyListView *lv = ui.LVBILANZ;
    lv->AddColumn(Symbol("CODE_NR"), QStringLiteral("Schlüssel"), 5);
    lv->AddColumn(Symbol("BEZEICHNUNG"), QStringLiteral("Bezeichnung"), 30, Qt::AlignLeft);
    lv->AddColumn(Symbol("AREA_M"), QString::fromUtf8(description.valueCaption), 10, Qt::AlignRight);
    if (description.divisor)
        lv->AddColumn(Symbol("AREA_HA"), QString::fromUtf8(description.convertedCaption), 10, Qt::AlignRight);
    lv->AddColumn(Symbol("OBJEKT_ID"), QStringLiteral("Objekt-ID"), 10, Qt::AlignRight);
    lv->AddColumn(Symbol("WERT1"), QStringLiteral("Wert 1"), 5, Qt::AlignRight);
    lv->AddColumn(Symbol("WERT2"), QStringLiteral("Wert 2"), 5, Qt::AlignRight);
    lv->AddColumn(Symbol("WERT3"), QStringLiteral("Wert 3"), 5, Qt::AlignRight);
    lv->AddColumn(Symbol("Dummy"), QString(), 1, Qt::AlignLeft);
    lv->SaveCaption();
}

void WDTAFLBILTABLE::BUILDLISTVIEWITEMS(BalanceKind kind)
{
    if (!table_ || !table_->Used())
        return;
    const double divisor = balanceDescription(kind).divisor;
    const BalanceFields f(*table_);
    const Symbol code("CODE_NR"), name("BEZEICHNUNG"), value("AREA_M"), converted("AREA_HA"), id("OBJEKT_ID");
    const Symbol extra[3] = {Symbol("WERT1"), Symbol("WERT2"), Symbol("WERT3")};
    vexaclas::MyListView *lv = ui.LVBILANZ;
    // Reading the rows must not update the windows bound to the table.
    platform::data::SuspendedNotification quiet(*table_);
    // The rows reach the list's views in one insertion.
    lv->BeginBatch();
    // The table runs by key: a text equal to the row before's shares its
    // string, so a long list does not hold one copy per row.
    RepeatedText codes(f.code), names(f.text);
    const int cells = divisor ? 8 : 7;  // the cells set below
    // Cells carry their value and show the program's number text with the
    // field's decimals (a quotient with two), made when a cell is shown.
    for (; !table_->EoF(); table_->Skip(1)) {
        auto *item = new ListViewItem(cells);
        // Texts without the blanks that pad them to the field's width: in a
        // narrow column those would push the text out of sight.
        item->SetValue(code, codes.read(*table_));
        item->SetValue(name, names.read(*table_));
        const double v = number(*table_, f.value);
        item->SetNumber(value, v, f.decimals);
        if (divisor)
            item->SetNumber(converted, v / divisor, 2);
        item->SetValue(id, trimmedText(*table_, f.id));
        for (int i = 0; i < 3; ++i)
            item->SetNumber(extra[i], number(*table_, f.extra[i]), f.extraDecimals[i]);
        lv->AddItem(item);
    }
    lv->EndBatch();
}

void WDTAFLBILTABLE::ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e)
{
    if (table_ && table_->Used() && e.item) {
        const long before = table_->RecNo();
        const QString key = platform::upperCp1252(e.item->GetText(Symbol("CODE_NR")));
        if (seekWholeKey(*table_, Symbol("CODE_NR"), key)) {
            // The clicked row's own object, also where rows share the key.
            cObjId_ = platform::RTrim(e.item->GetText(Symbol("OBJEKT_ID")));
            const BalanceHost *o = host();
            if (o && o->ONTOP() && o->QUICKZOOM())
                zoomHostTo(cObjId_);
        } else {
            table_->GoTo(before);
        }
    }
    CHKPBZEIGEN();
    WDTAFLBILTABLE_VO::ListViewMouseButtonDown(e);
}

void WDTAFLBILTABLE::CHKPBZEIGEN()
{
    const BalanceHost *o = host();
    ui.PBZEIGEN->setEnabled(!cObjId_.isEmpty() && !(o && o->QUICKZOOM()));
}

void WDTAFLBILTABLE::PBZEIGEN()
{
    if (!cObjId_.isEmpty())
        zoomHostTo(cObjId_.trimmed());
}

void WDTAFLBILTABLE::AUTOSIZE()
{
    ui.LVBILANZ->AutoSize();
}

QString WDTAFLBILTABLE::clipboardText(FLSERVER &table, BalanceKind balanceKind)
{
    const BalanceDescription &kind = balanceDescription(balanceKind);
    const QString balance = QString::fromUtf8(kind.name);
    const QString plural = QString::fromUtf8(kind.plural);
    const BalanceFields f(table);
    QString out;
    out.reserve(qsizetype(std::min<long>(table.RecCount(), 1L << 22)) * 96 + 512);
    out += QStringLiteral("Plandora Vandrel-") + balance + kCrLf + kCrLf;
    out += QStringLiteral("Einzelnachweis der ") + plural + QStringLiteral(" (aufgelistet nach Schlüsselnummer)") + kCrLf;
    appendCells(out, QString::fromUtf8(kind.clipboardDetailHeader).split(u'\t'));

    // One pass over the table gives the detail lines and the runs of equal
    // keys for the cumulated block: every row is read once.
    BalanceRuns runs;
    runs.decimals = f.decimals;
    QStringList cells;
    for (table.GoTop(); !table.EoF(); table.Skip(1)) {
        const QString key = platform::AllTrim(text(table, f.code));
        const QString designation = platform::AllTrim(text(table, f.text));
        const double v = number(table, f.value);
        cells.clear();
        cells << key << designation << numberText(v, f.decimals);
        if (kind.divisor)
            cells << numberText(v / kind.divisor, 2);
        for (int i = 0; i < 3; ++i)
            cells << numberText(number(table, f.extra[i]), f.extraDecimals[i]);
        appendCells(out, cells);
        runs.add(key, designation, balanceUnits(v, f.decimals));
    }

    out += kCrLf + kCrLf + kCrLf;
    out += QStringLiteral("Kumulierter Nachweis der ") + plural + QStringLiteral(" (aufgelistet nach Schlüsselnummer)") + kCrLf;
    appendCells(out, QString::fromUtf8(kind.clipboardRunHeader).split(u'\t'));
    for (const BalanceRun &r : runs.runs) {
        if (kind.divisor) {
            out += r.key + u'\t' + r.text + u'\t' + balanceUnitsText(r.units, f.decimals) + u'\t' +
                   numberText(runs.converted(r, kind.divisor), 2) + kCrLf;
        } else {
            out += r.key + u'\t' + r.text + u'\t' + kCrLf;
        }
    }
    table.GoTop();
    return out;
}

void WDTAFLBILTABLE::copyToClipboard(BalanceKind kind, bool confirm)
{
    if (!table_ || !table_->Used())
        return;
    const QString text = clipboardText(*table_, kind);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    if (confirm) {
        const QString balance = balanceName(kind);
        platform::infoBox(balance,
                          QStringLiteral("Das Ergebnis für die ") + balance +
                              QStringLiteral(" wurde\nin die Windows-Zwischenablage kopiert!"),
                          widget());
    }
}

void WDTAFLBILTABLE::PBKOPIEREN(bool confirm)
{
    copyToClipboard(BalanceKind::Areas, confirm);
}

void WDTAFLBILTABLE::PBDRUCKEN()
{
    printTable(BalanceKind::Areas);
}

void WDTAFLBILTABLE::PBEXCEL()
{
    exportTable(BalanceKind::Areas);
}

void WDTALINEBILTABLE::PBKOPIEREN(bool confirm)
{
    copyToClipboard(BalanceKind::Lines, confirm);
}

void WDTALINEBILTABLE::PBDRUCKEN()
{
    printTable(BalanceKind::Lines);
}

void WDTALINEBILTABLE::PBEXCEL()
{
    exportTable(BalanceKind::Lines);
}

void WDTAMENGBILTABLE::PBKOPIEREN(bool confirm)
{
    copyToClipboard(BalanceKind::Quantities, confirm);
}

void WDTAMENGBILTABLE::PBDRUCKEN()
{
    printTable(BalanceKind::Quantities);
}

void WDTAMENGBILTABLE::PBEXCEL()
{
    exportTable(BalanceKind::Quantities);
}

}  // namespace vandrel
