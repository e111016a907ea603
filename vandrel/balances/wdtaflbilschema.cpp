#include "wdtaflbilschema.h"

#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/application.h"
#include "platform/data/dataserver.h"
#include "platform/report/rpreport.h"
#include "platform/sheet/workbook.h"
#include "platform/xbase/table.h"
#include "tolvadb/balancetables.h"
#include "vandrel/balances/balanceoutput.h"
#include "vandrel/base/balanceicons.h"
#include "vandrel/base/openedwindow.h"

#include <QAbstractItemView>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QStringBuilder>
#include <QTemporaryDir>
#include <vector>

namespace vandrel {

using platform::Symbol;
using tolvadb::dbFlBil;
using platform::Value;

namespace {

struct SchemaRow {
    QString parent;  // name key of the parent
};

// The rows of one schema: its areas by whole code (when a code stands in
// several rows, the one with the smallest parent name) and its groups and
// top by name.
struct Schema {
    QHash<QString, SchemaRow> areas;
    QHash<QString, SchemaRow> groups;
};

Schema readSchema(tolvadb::dbFlBilDef &def, int bilNr)
{
    Schema s;
    def.SetOrder(QStringLiteral("CODE"));
    const QString key = dbFlBil::schemaKey(bilNr);
    def.Seek(Value(key), true);
    const int nrPos = def.FieldPos(Symbol("BIL_NR"));
    const int artPos = def.FieldPos(Symbol("ART"));
    const int namePos = def.FieldPos(Symbol("NAME"));
    const int codePos = def.FieldPos(Symbol("CODE_NR"));
    const int parentPos = def.FieldPos(Symbol("PARENTNAME"));
    // A table without one of them reads as no schema: a missing BIL_NR would
    // read 0 and so match every row of schema 0.
    if (!nrPos || !artPos || !namePos || !codePos || !parentPos)
        return s;
    // The order runs by code, then parent name: the first row of a code wins.
    for (; !def.EoF() && int(def.FieldGet(nrPos).toNumber()) == bilNr; def.Skip(1)) {
        const SchemaRow row{dbFlBil::nameKey(def.FieldGet(parentPos).toString())};
        if (int(def.FieldGet(artPos).toNumber()) == 1) {
            const QString code = platform::AllTrim(def.FieldGet(codePos).toString()).toUpper();
            if (!code.isEmpty() && !s.areas.contains(code))
                s.areas.insert(code, row);
        } else {
            const QString name = dbFlBil::nameKey(def.FieldGet(namePos).toString());
            if (!name.isEmpty() && !s.groups.contains(name))
                s.groups.insert(name, row);
        }
    }
    return s;
}

// Whether a chain of groups from name reaches a row under "ROOT"; a name no
// group bears or a chain that runs in a circle does not. Answers are kept.
bool reachesTop(const Schema &s, const QString &name, QHash<QString, bool> &known)
{
    QStringList path;
    QString at = name;
    bool result = false;
    for (;;) {
        if (const auto k = known.constFind(at); k != known.cend()) {
            result = *k;
            break;
        }
        const auto g = s.groups.constFind(at);
        if (g == s.groups.cend() || path.contains(at))
            break;
        path << at;
        if (g->parent == dbFlBil::kRoot) {
            result = true;
            break;
        }
        at = g->parent;
    }
    for (const QString &p : path)
        known.insert(p, result);
    return result;
}

}  // namespace

WDTAFLBILSCHEMA_VO::WDTAFLBILSCHEMA_VO(Window *owner, int) : MyDataWindow(owner, platform::gui::Placement::Embedded)
{
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    UseLayout(ui);
    ui.CMBSCHEMA->SetSorted(true);
    ui.CMBSCHEMA->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

WDTAFLBILSCHEMA::WDTAFLBILSCHEMA(Window *owner, int controlId) : WDTAFLBILSCHEMA_VO(owner, controlId)
{
    const platform::gui::WaitCursor wait;
    if (BalanceHost *w = host())
        area_ = w->areaTable();
    if (area_)
        decimals_ = BalanceFields(*area_).decimals;
    oFlBil_ = std::make_unique<tolvadb::dbFlBil>();
    oFlBilDef_ = std::make_unique<tolvadb::dbFlBilDef>();
    // Without its schemas the page would count every area as missing from an
    // empty schema: it says why, and the balance window goes without it.
    if (!tolvadb::openSchemaTables(*oFlBil_, *oFlBilDef_, owner ? owner->widget() : nullptr))
        return;
    // The schema first shown is the table's first stored record, whatever
    // order the index bag opens with.
    oFlBil_->SetOrder(0);
    oFlBil_->GoTop();
    const long opened = oFlBil_->RecNo();
    oFlBil_->SetOrder(QStringLiteral("FlBilN"));
    oFlBil_->GoTo(opened);
    aItems_.clear();
    ui.FT_FEHLER->setText(QString());
    FILLSCHEMATA();
    auto images = std::make_shared<platform::gui::ImageList>(QSize(16, 16));
    images->Add(ICOFLBILGRUPPE());
    images->Add(ICOFLBILFLAECHE());
    ui.TRVSCHEMA->SetImageList(images);
    ui.TRVSCHEMA->SetLabelEditing(false);
    BUILDTREEVIEWITEMS();
}

WDTAFLBILSCHEMA::~WDTAFLBILSCHEMA() = default;

const platform::gui::Handlers &WDTAFLBILSCHEMA::handlers() const
{
    static const platform::gui::Handlers table(WDTAFLBILSCHEMA_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAFLBILSCHEMA, PBDRUCKEN),
                                                   VANDREL_HANDLER(WDTAFLBILSCHEMA, PBEXCEL),
                                               });
    return table;
}

void WDTAFLBILSCHEMA::FILLSCHEMATA()
{
    platform::gui::ComboBox *box = ui.CMBSCHEMA;
    box->FillUsing(oFlBil_->choices());
    if (box->ItemCount() == 0)
        return;
    int at = 1;
    if (!oFlBil_->EoF()) {
        const int found = box->FindItem(platform::RTrim(oFlBil_->FieldGet(Symbol("NAME")).toString()));
        if (found > 0)
            at = found;
    }
    box->SetCurrentItemNo(at);
}

void WDTAFLBILSCHEMA::ListBoxSelect(const platform::gui::ControlEvent &e)
{
    WDTAFLBILSCHEMA_VO::ListBoxSelect(e);
    if (e.name != Symbol("CMBSCHEMA") || !oFlBil_->Used())
        return;
    // The whole stored name, so that "A" never stands on "AB".
    oFlBil_->SeekName(ui.CMBSCHEMA->CurrentItem());
    BUILDTREEVIEWITEMS();
}

QString WDTAFLBILSCHEMA::areaText(const SchemaNode &node) const
{
    return balanceUnitsText(node.units, decimals_);
}

QString WDTAFLBILSCHEMA::itemText(const SchemaNode &node) const
{
    return platform::RTrim(node.name) % QStringLiteral("    (") % areaText(node) % QStringLiteral(" m²)");
}

void WDTAFLBILSCHEMA::BUILDTREEVIEWITEMS()
{
    const platform::gui::WaitCursor wait;
    platform::gui::TreeView *tree = ui.TRVSCHEMA;
    tree->DeleteAll();
    aItems_.clear();
    parentOf_.clear();
    texts_.clear();
    const int bilNr =
        oFlBil_->Used() && !oFlBil_->EoF() ? int(oFlBil_->FieldGet(Symbol("BIL_NR")).toNumber()) : 0;
    const Schema schema = oFlBilDef_->Used() ? readSchema(*oFlBilDef_, bilNr) : Schema();

    // The balance rows whose code an area of the schema bears, whole, and
    // whose chain of groups reaches the top; every other row is missing.
    int counted = 0;
    int missing = 0;
    QHash<QString, bool> reaches;
    if (area_ && area_->Used()) {
        // Walking the table updates no window bound to it.
        const platform::data::SuspendedNotification quiet(*area_);
        const BalanceFields f(*area_);
        aItems_.reserve(area_->RecCount() + 1);
        // The table runs by code: a text equal to the row before's shares
        // its string, so the nodes do not hold one copy per row, and the
        // code is looked up once per run of equal codes.
        RepeatedText codes(f.code), names(f.text);
        const SchemaRow *row = nullptr;
        for (area_->GoTop(); !area_->EoF(); area_->Skip(1)) {
            ++counted;
            const QString &stored = codes.read(*area_);
            if (codes.changed()) {
                const QString key = platform::AllTrim(stored).toUpper();
                const auto found = schema.areas.constFind(key);
                row = key.isEmpty() || found == schema.areas.cend() || !reachesTop(schema, found->parent, reaches)
                          ? nullptr
                          : &*found;
            }
            if (!row) {
                ++missing;
                continue;
            }
            aItems_.append({names.read(*area_), stored, 1, row->parent,
                            balanceUnits(area_->FieldGet(f.value).toNumber(), decimals_),
                            area_->FieldGet(f.id).toString()});
        }
        area_->GoTop();
    }
    QString info = QString::number(counted) + QStringLiteral(" Flächen vorhanden");
    if (missing > 0)
        info += QStringLiteral(", ") + QString::number(missing) + QStringLiteral(" Flächen nicht im Schema enthalten!");
    ui.FT_FEHLER->setText(info);
    if (oFlBilDef_->Used())
        oFlBilDef_->GoTop();
    if (aItems_.isEmpty())
        return;

    // Groups: only groups are parents, found by whole name; each is appended
    // once, when the first of its members is walked.
    const qsizetype areas = aItems_.size();
    QHash<QString, qsizetype> groupAt;
    QString topName;
    for (qsizetype i = 0; i < aItems_.size(); ++i) {
        const QString parent = aItems_[i].parent;
        const SchemaRow &row = schema.groups[parent];
        if (row.parent == dbFlBil::kRoot)
            topName = parent;
        else if (!groupAt.contains(parent)) {
            groupAt.insert(parent, aItems_.size());
            aItems_.append({parent, QString(), 0, row.parent, 0, QString()});
        }
    }
    const qsizetype top = aItems_.size();
    aItems_.append({topName, QString(), 0, dbFlBil::kRoot, 0, QString()});

    // Each node's parent node; the sums run up the chain to the top.
    QList<qsizetype> &up = parentOf_;
    up.fill(-1, aItems_.size());
    for (qsizetype i = 0; i < top; ++i)
        up[i] = groupAt.value(aItems_[i].parent, top);
    for (qsizetype i = 0; i < areas; ++i)
        for (qsizetype p = up[i]; p >= 0; p = up[p])
            aItems_[p].units += aItems_[i].units;

    // The texts are made once; the items and the print list share them.
    texts_.reserve(aItems_.size());
    for (const SchemaNode &n : std::as_const(aItems_))
        texts_ << itemText(n);

    // The tree: parents before their children. A node shows its subgroups,
    // the one appended last first, then its areas in descending order of
    // code; all groups exist before any area, so a designation spelled like
    // a group never takes that group's place.
    const auto item = [this](qsizetype i, int image, bool bold) {
        const SchemaNode &n = aItems_[i];
        return new platform::gui::TreeViewItem(platform::RTrim(n.name) + n.objectId.trimmed(), texts_[i],
                                               Value(n.objectId), image, image, bold);
    };
    QHash<qsizetype, platform::gui::TreeViewItem *> items;
    items.insert(top, item(top, 1, true));
    tree->AddChild(nullptr, items[top]);
    QList<qsizetype> pending{top};
    while (!pending.isEmpty()) {
        const qsizetype parent = pending.takeFirst();
        for (qsizetype i = top - 1; i >= areas; --i) {
            if (up[i] != parent)
                continue;
            items.insert(i, item(i, 1, false));
            tree->AddChild(items[parent], items[i]);
            pending << i;
        }
    }
    // A parent's areas are made when it is first expanded (or the tree is
    // walked below it): a large balance opens with its top and groups alone
    // and keeps no item for an area nobody looked at. They come in the same
    // order as one by one.
    QList<bool> hasAreas(top + 1, false);
    for (qsizetype i = 0; i < areas; ++i)
        hasAreas[up[i]] = true;
    for (qsizetype p = areas; p <= top; ++p) {
        if (!hasAreas[p])
            continue;
        tree->AddChildrenLater(items[p], [this, item, p, areas] {
            QList<platform::gui::TreeViewItem *> members;
            for (qsizetype i = areas - 1; i >= 0; --i)
                if (parentOf_[i] == p)
                    members << item(i, aItems_[i].kind + 1, false);
            return members;
        });
    }
}

void WDTAFLBILSCHEMA::TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e)
{
    WDTAFLBILSCHEMA_VO::TreeViewSelectionChanged(e);
    const BalanceHost *w = host();
    if (!w || !w->ONTOP() || !w->QUICKZOOM() || !e.newItem)
        return;
    const QString id = platform::RTrim(e.newItem->GetValue().toString());
    if (!id.isEmpty())
        zoomHostTo(id);
}

QList<SchemaPrintEntry> WDTAFLBILSCHEMA::GETPRINTARRAY() const
{
    QList<SchemaPrintEntry> out;
    if (aItems_.isEmpty())
        return out;
    // The members of each node in reverse node order, as the tree shows them.
    const qsizetype top = aItems_.size() - 1;
    QList<QList<qsizetype>> members(aItems_.size());
    for (qsizetype i = top - 1; i >= 0; --i)
        if (parentOf_[i] >= 0)
            members[parentOf_[i]] << i;
    out.reserve(aItems_.size());
    struct At {
        qsizetype node;
        int level;
    };
    std::vector<At> stack{{top, 1}};
    while (!stack.empty()) {
        const At at = stack.back();
        stack.pop_back();
        const SchemaNode &n = aItems_[at.node];
        out.append({texts_[at.node], n.name, at.level});
        const QList<qsizetype> &m = members[at.node];
        for (auto it = m.crbegin(); it != m.crend(); ++it)
            stack.push_back({*it, at.level + 1});
    }
    return out;
}

bool WDTAFLBILSCHEMA::PBDRUCKEN()
{
    // The work table lies in a folder of this print alone: two prints at
    // once, in one program or two, never write into each other's table,
    // and a table that cannot be written is never printed.
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vandrel-flpr-XXXXXX"));
    const QString path = folder.isValid() ? folder.filePath(QStringLiteral("FLPR.DBF")) : QString();
    const auto written = [&] {
        if (path.isEmpty() ||
            !platform::xbase::Table::Create(path, {{QStringLiteral("F"), 'C', 250, 0}}, QStringLiteral("DBFCDX")))
            return false;
        platform::xbase::Table table;
        if (!table.Open(path, false, false, QStringLiteral("DBFCDX")))
            return false;
        const int f = table.FieldPos(QStringLiteral("F"));
        for (const SchemaPrintEntry &e : GETPRINTARRAY())
            if (!table.Append() || !table.FieldPut(f, Value(QString(e.level - 1, u'\t') + e.text)) ||
                !table.SaveRecord())
                return false;
        return table.Close();
    };
    if (!written()) {
        platform::beep();
        return false;
    }
    platform::report::RpReport report(widget(), QStringLiteral("FlBilSch.rpt"), path);
    const QString schema = oFlBil_->Used() && !oFlBil_->EoF()
                               ? platform::AllTrim(oFlBil_->FieldGet(Symbol("NAME")).toString())
                               : QString();
    const BalanceHost *w = host();
    report.SetSubject(QStringLiteral("Schema: ") + schema +
                      (w ? QStringLiteral("    ") + balanceSubject(w->DATEINAME()) : QString()));
    const bool shown = report.IsValid() && report.PrintPreview(QStringLiteral("Flächenbilanz"),
                                                               QStringLiteral("Flächenbilanz.prn"),
                                                               QStringLiteral("Drucken"),
                                                               QStringLiteral("Drucke Flächenbilanz..."));
    report.Close();
    return shown;
}

void WDTAFLBILSCHEMA::PBEXCEL()
{
    const QList<SchemaPrintEntry> entries = GETPRINTARRAY();
    BalanceHost *window = host();
    if (entries.isEmpty() || !window)
        return;
    // The window keeps one spreadsheet application for all its pages.
    platform::sheet::Workbook &book = balanceWorkbook(*balanceApplication(*window));
    while (book.Count() < 4)
        book.Add();
    platform::sheet::Worksheet *sheet = book.Item(4);
    const QString name = QStringLiteral("Flächenbilanzschema");
    sheet->setName(name);
    sheet->setCell(1, 1, name + QStringLiteral(" für ") + tolvadb::balanceTableStem(window->DATEINAME()));
    std::int64_t row = 5;
    for (const SchemaPrintEntry &e : entries)
        sheet->setCell(row++, e.level, e.text);
    warnRowsLeftOut(*sheet, QStringLiteral("Flächenbilanz"), widget());
}

void WDTAFLBILSCHEMA::Destroy()
{
    if (oFlBilDef_)
        oFlBilDef_->Close();
    if (oFlBil_)
        oFlBil_->Close();
    WDTAFLBILSCHEMA_VO::Destroy();
}

void registerBalanceSchemaPage()
{
    registerOpenedWindow<WDTAFLBILSCHEMA>("WDTAFLBILSCHEMA", 0);
}

}  // namespace vandrel
