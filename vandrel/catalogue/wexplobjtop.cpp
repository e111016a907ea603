#include "wexplobjtop.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/gui/treeview.h"
#include "platform/xbase/dbf.h"
#include "tolvadb/balancetables.h"
#include "vandrel/base/balanceicons.h"
#include "vandrel/cadlink/addoncommands.h"
#include "vandrel/cadlink/hostcommands.h"

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::TreeViewItem;

namespace {

const Symbol kRoot("ZEMTROOT");
const Symbol kCode("CODE_NR");
const Symbol kText("BEZEICHN");
const Symbol kSize("FLAECHE");
const Symbol kObject("OBJ_ID");

// How the tree shows a kind of balance table: the name and text of its
// item, its image and the unit of an object's size in the object's text.
struct KindItem {
    const char *symbol;
    const char *caption;
    int image;
    const char *unit;  // nullptr: no size in the text
};

KindItem kindItem(tolvadb::BalanceKind kind)
{
    switch (kind) {
    case tolvadb::BalanceKind::Areas:
        return {"FLAECHEN", "Flächen", 2, "m²"};
    case tolvadb::BalanceKind::Lines:
        return {"LINIEN", "Linien", 3, "m"};
    case tolvadb::BalanceKind::Quantities:
        break;
    }
    return {"PUNKTE", "Punkte", 4, nullptr};
}

// A field's place in the record bytes; none when the table lacks it.
struct Column {
    const platform::xbase::FieldDef *def = nullptr;
    int offset = 0;
};

Column column(const platform::xbase::Table &table, Symbol name)
{
    // The table finds the name without regard to case, as symbols compare.
    const int index = table.fieldIndex(name.name());
    if (index < 0)
        return {};
    return {&table.field(index), table.fieldOffset(index)};
}

// Text fields trimmed; a number with the field's decimals, without leading
// blanks (a blank field reads as 0).
QString cellText(const Column &c, const char *record)
{
    if (!c.def)
        return {};
    const Value v = platform::xbase::decodeField(*c.def, record + c.offset);
    if (c.def->type == 'N')
        return platform::LTrim(platform::Str(v.toNumber(), c.def->length, c.def->decimals));
    return platform::AllTrim(v.toString());
}

// Adds the kind's item and one item per row with a key; nothing when the
// table is missing or holds no rows.
void addKind(platform::gui::TreeView &tree, const KindItem &kind, const QString &file)
{
    if (!platform::fileExists(file))
        return;
    outside::vexaserv::MyServer table;
    // Read only and shared: a writer holding the table open does not stop us.
    if (!table.Init(file, true, true, QStringLiteral("DBFCDX")))
        return;
    if (table.RecCount() == 0) {
        table.Close();
        return;
    }
    const Symbol kindName(QString::fromLatin1(kind.symbol));
    tree.AddItem(kRoot, new TreeViewItem(kindName, QString::fromUtf8(kind.caption), {}, kind.image, kind.image, true));
    const platform::xbase::Table &fields = table.table();
    const Column code = column(fields, kCode), text = column(fields, kText), size = column(fields, kSize),
                 object = column(fields, kObject);
    const QString unit = kind.unit ? QString::fromUtf8(kind.unit) + QLatin1Char(')') : QString();
    const bool hideDeleted = table.DeletedHidden();
    {
        platform::data::SuspendedNotification quiet(table);
        // Fast reading: the rows in record order, in blocks.
        table.table().scanRecords([&](std::int64_t, const char *record) {
            if (hideDeleted && record[0] == '*')
                return true;
            const QString key = cellText(code, record);
            if (key.isEmpty())
                return true;
            const QString id = cellText(object, record);
            QString caption = key + QLatin1Char(' ') + cellText(text, record);
            if (kind.unit)
                caption += QStringLiteral(" (") + cellText(size, record) + unit;
            tree.AddItem(kindName, new TreeViewItem(Symbol(key + id), caption, Value(id), kind.image, kind.image, false));
            return true;
        });
    }
    table.Close();
}

}  // namespace

WEXPLOBJTOP::WEXPLOBJTOP(platform::gui::Window *owner, const QString &folder, const QString &drawing)
    : ExplorerWindow(owner, false, {}, {}, platform::gui::Placement::Tool)
{
    SetOrigin(QPoint(10, 10));
    position_ = Origin();
    SetSize(QSize(300, 500));
    SetCaption(QStringLiteral("Plandora-Objekte"));
    INITTREEVIEW();
    INITDATA(folder, drawing);
}

void WEXPLOBJTOP::INITTREEVIEW()
{
    TreeView()->SetLabelEditing(false);
    auto images = std::make_shared<platform::gui::ImageList>(QSize(16, 16));
    images->Add(ICOFLPULI());
    images->Add(ICOFLAECHE());
    images->Add(ICOLINIE());
    images->Add(ICOPUNKT());
    TreeView()->SetImageList(images);
}

void WEXPLOBJTOP::INITDATA(const QString &folder, const QString &drawing)
{
    platform::gui::TreeView &tree = *TreeView();
    current_ = nullptr;
    tree.DeleteAll();
    tree.AddItem(Symbol(), new TreeViewItem(kRoot, QStringLiteral("Plandora-Objekte"), {}, 1, 1, true));
    for (const tolvadb::BalanceKind kind : tolvadb::kBalanceKinds)
        addKind(tree, kindItem(kind), tolvadb::balanceTablePath(folder, drawing, kind));
    tree.Expand(kRoot);
}

void WEXPLOBJTOP::Show(platform::gui::ShowState)
{
    SHOW();
}

void WEXPLOBJTOP::SHOW()
{
    const QSize size = widget()->size();
    ExplorerWindow::Show();
    wanted_ = true;
    // The tree takes the whole window; the list pane gets no room.
    SetPaneSize(size, 1);
    SetTopMost(true);
    SetOrigin(position_);
    widget()->resize(size);
    widget()->raise();
    widget()->activateWindow();
}

void WEXPLOBJTOP::HIDE()
{
    position_ = Origin();
    Hide();
}

void WEXPLOBJTOP::AUSBLENDEN()
{
    HIDE();
    wanted_ = false;
}

void WEXPLOBJTOP::TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e)
{
    if (!e.newItem)
        return;
    current_ = e.newItem;
    ExplorerWindow::TreeViewSelectionChanged(e);
    const QString object = current_->GetValue().toString();
    if (object.isEmpty())
        return;
    sendToHost(addon::showObject(object));
    showHost();
}

void WEXPLOBJTOP::TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e)
{
    if (e.item)
        ExplorerWindow::TreeViewMouseButtonDoubleClick(e);
}

void WEXPLOBJTOP::Destroy()
{
    SetCaption(QString());
    current_ = nullptr;
    ExplorerWindow::Destroy();
}

}  // namespace vandrel
