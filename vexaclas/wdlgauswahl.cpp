#include "wdlgauswahl.h"

#include "vexaclas/strarr.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/binding.h"
#include "platform/gui/listview.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace vexaclas {

using platform::Symbol;
using platform::gui::ControlEvent;
using platform::gui::displayText;
using platform::gui::formatField;
using platform::gui::Handlers;

namespace {

const Symbol kEdit("SLEAUSWAHL");
const Symbol kList("LSTAUSWAHL");
const Symbol kSort("CHKSORT");

long recnoOf(const Value &v)
{
    return v.isNumeric() ? long(v.toInteger()) : 0;
}

}  // namespace

void wdlgAuswahl::build(const QString &title)
{
    UseLayout(ui);
    setFixedSize(size());
    Titel(title);
}

wdlgAuswahl::wdlgAuswahl(Window *owner, const QString &title, const Value &choices, const Value &fieldNames)
    : MyDialogWindow(owner)
{
    build(title);
    if (choices.isObject())
        useFieldNames(choices.objectAs<dbGeneralDBServer>().get(), fieldNames);
    Auswahl(choices);
}

wdlgAuswahl::wdlgAuswahl(Window *owner, const QString &title, dbGeneralDBServer &server, const Value &fieldNames)
    : MyDialogWindow(owner)
{
    build(title);
    useFieldNames(&server, fieldNames);
    Auswahl(server);
}

const Handlers &wdlgAuswahl::handlers() const
{
    static const Handlers table(MyDialogWindow::handlers(), {
        VANDREL_HANDLER(wdlgAuswahl, PBOk),
        VANDREL_HANDLER(wdlgAuswahl, PBAbbruch),
    });
    return table;
}

void wdlgAuswahl::useFieldNames(dbGeneralDBServer *server, const Value &fieldNames)
{
    if (fieldNames.isArray()) {
        fieldNames_.clear();
        for (const Value &name : *fieldNames.toArray())
            fieldNames_ << name.toString();
        return;
    }
    if (!server || !fieldNames.isString())
        return;
    const QString name = fieldNames.toString();
    if (server->FieldPos(Symbol(name)) > 0) {
        fieldNames_ = QStringList{name};
        return;
    }
    const QString first = server->FieldName(1);
    fieldNames_ = QStringList{first};
    platform::infoBox(QStringLiteral("Datenbankauswahl"),
                      QStringLiteral("Feld >") + name + QStringLiteral("< nicht in Datenbank gefunden!\r\n") +
                          QStringLiteral("Verwende Feld >") + first + QStringLiteral("<!"),
                      this);
}

void wdlgAuswahl::Auswahl(const Value &choices)
{
    std::vector<Line> lines;
    if (choices.isArray()) {
        for (const Value &c : *choices.toArray()) {
            if (c.isArray()) {
                const platform::Array &pair = *c.toArray();
                lines.emplace_back(pair.empty() ? QString() : displayText(pair[0]), pair.size() > 1 ? pair[1] : Value());
            } else {
                lines.emplace_back(displayText(c), Value());
            }
        }
    } else if (choices.isString()) {
        const StrArr parts(choices.toString());
        for (const QString &part : parts.AStrings())
            lines.emplace_back(part, Value());
    } else if (auto server = choices.objectAs<dbGeneralDBServer>()) {
        Auswahl(*server);
        return;
    } else {
        return;
    }
    fill(lines);
}

void wdlgAuswahl::Auswahl(dbGeneralDBServer &server)
{
    platform::xbase::Table &table = server.table();
    // The fill reads the table below the server, so the bound windows hear
    // nothing of its moves; deleted records stay out whatever the setting.
    platform::data::SuspendedNotification quiet(server);
    const std::optional<bool> deletedSetting = table.deletedHiddenSetting();
    table.setDeletedHidden(true);

    startRecord_ = server.RecNo();
    server.GoTop();
    std::vector<int> positions;
    for (const QString &name : fieldNames_)
        positions.push_back(server.FieldPos(Symbol(name)));
    const platform::xbase::FieldList &defs = server.Fields();

    // The list grows with what is read: another workstation may append
    // records while the fill runs.
    std::vector<Line> lines;
    lines.reserve(size_t(std::max(0L, server.RecCount())));
    for (table.GoTop(); !table.EoF(); table.Skip(1)) {
        QString line;
        // The fields are meant to hold text; others show as an edit shows them.
        for (int pos : positions) {
            if (pos > 0 && size_t(pos) <= defs.size())
                line += formatField(table.FieldGet(pos), defs[size_t(pos - 1)]);
            line += QLatin1Char(' ');
        }
        line = platform::RTrim(line);
        if (!line.isEmpty())
            lines.emplace_back(line, Value(long(table.RecNo())));
    }
    fill(lines);

    if (server.IndexOrd() > 0) {
        // The lines come in the order's sequence: no sorting; the list
        // reaches down to the lower edge of the hidden check box.
        QRect list = ui.LSTAUSWAHL->geometry();
        list.setBottom(ui.CHKSORT->geometry().bottom());
        ui.CHKSORT->hide();
        ui.LSTAUSWAHL->setGeometry(list);
    }
    server.GoTo(startRecord_);
    table.setDeletedHidden(deletedSetting);
}

void wdlgAuswahl::fill(const std::vector<Line> &lines)
{
    ui.LSTAUSWAHL->FillUsing(lines);
    // New lines: the orders of the check box are built again at its next click.
    fillOrder_.clear();
    sortedOrder_.clear();
}

void wdlgAuswahl::Titel(const QString &title)
{
    title_ = title;
    SetCaption(title);
}

int wdlgAuswahl::nAuswahl() const
{
    return ui.LSTAUSWAHL->CurrentItemNo();
}

int wdlgAuswahl::search(const QString &text)
{
    const int found = ui.LSTAUSWAHL->FindItem(text);
    if (found > 0) {
        ui.LSTAUSWAHL->SetCurrentItemNo(found);
        takeCurrentRecno();
    }
    return found;
}

void wdlgAuswahl::takeCurrentRecno()
{
    recno_ = recnoOf(ui.LSTAUSWAHL->CurrentValue());
}

void wdlgAuswahl::EditChange(const ControlEvent &e)
{
    MyDialogWindow::EditChange(e);
    if (e.NameSym() != kEdit || selecting_)
        return;
    if (search(ui.SLEAUSWAHL->text()) == 0)
        platform::beep();
}

void wdlgAuswahl::ListBoxSelect(const ControlEvent &e)
{
    MyDialogWindow::ListBoxSelect(e);
    if (e.NameSym() != kList)
        return;
    selecting_ = true;
    chosen_ = ui.LSTAUSWAHL->CurrentItem();
    ui.SLEAUSWAHL->setText(chosen_);
    selecting_ = false;
    takeCurrentRecno();
}

void wdlgAuswahl::ListBoxClick(const ControlEvent &e)
{
    MyDialogWindow::ListBoxClick(e);
    if (e.NameSym() != kList)
        return;
    chosen_ = ui.LSTAUSWAHL->CurrentItem();
    takeCurrentRecno();
    PBOk();
}

void wdlgAuswahl::ButtonClick(const ControlEvent &e)
{
    MyDialogWindow::ButtonClick(e);
    if (e.NameSym() == kSort) {
        if (sortedOrder_.empty()) {
            // Built once from the list as it is; the lines keep their values,
            // so a server line keeps its record number in either order.
            for (int i = 1; i <= ui.LSTAUSWAHL->ItemCount(); ++i)
                fillOrder_.emplace_back(ui.LSTAUSWAHL->item(i - 1)->text(), ui.LSTAUSWAHL->GetItemValue(i));
            // Positions are sorted, so each line is copied once and never moved.
            std::vector<std::size_t> positions(fillOrder_.size());
            std::iota(positions.begin(), positions.end(), std::size_t{0});
            std::stable_sort(positions.begin(), positions.end(), [this](std::size_t a, std::size_t b) {
                return platform::CompareCp1252(fillOrder_[a].first, fillOrder_[b].first) < 0;
            });
            sortedOrder_.reserve(positions.size());
            for (std::size_t at : positions)
                sortedOrder_.push_back(fillOrder_[at]);
        }
        // Refilling keeps the orders (fill would drop them).
        ui.LSTAUSWAHL->FillUsing(ui.CHKSORT->isChecked() ? sortedOrder_ : fillOrder_);
    }
    if (search(ui.SLEAUSWAHL->text()) == 0)
        ui.LSTAUSWAHL->SetCurrentItemNo(0);
}

void wdlgAuswahl::PBOk()
{
    chosen_ = ui.LSTAUSWAHL->CurrentItem();
    // The number goes with the line chosen, whatever selected it.
    takeCurrentRecno();
    EndDialog(1);
}

void wdlgAuswahl::PBAbbruch()
{
    chosen_.clear();
    recno_ = 0;
    EndDialog(2);
}

}  // namespace vexaclas
