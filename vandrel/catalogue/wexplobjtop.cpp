#include "wexplobjtop.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/gui/treeview.h"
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

struct Kind {
    const char *prefix;
    const char *symbol;
    const char *caption;
    int image;
    const char *unit;  // nullptr: no size in the text
};

constexpr Kind kKinds[] = {
    {"FL_", "FLAECHEN", "Flächen", 2, "m²"},
    {"LI_", "LINIEN", "Linien", 3, "m"},
    {"ME_", "PUNKTE", "Punkte", 4, nullptr},
};

// The size as the field stores it: its decimals, no leading blanks.
QString sizeText(const Value &size, const platform::xbase::FieldDef *field)
{
    const double n = size.toNumber();
    return field ? platform::LTrim(platform::Str(n, field->length, field->decimals)) : platform::AllTrim(platform::Str(n));
}

// Adds the kind's item and one item per row with a key; false when the
// table is missing or holds no rows.
void addKind(platform::gui::TreeView &tree, const Kind &kind, const QString &file)
{
    if (!platform::fileExists(file))
        return;
    outside::vexaserv::MyServer table;
    // Read only and shared: a writer holding the table open does not stop us.
    if (!table.Init(file, true, true, QStringLiteral("DBFCDX")))
        return;
    table.SetOrder(0);
    if (table.RecCount() == 0) {
        table.Close();
        return;
    }
    const Symbol kindName(QString::fromLatin1(kind.symbol));
    tree.AddItem(kRoot, new TreeViewItem(kindName, QString::fromUtf8(kind.caption), {}, kind.image, kind.image, true));
    const platform::xbase::FieldDef *sizeField = nullptr;
    const int sizePos = table.FieldIndex(kSize);
    if (sizePos >= 0)
        sizeField = &table.Fields()[size_t(sizePos)];
    {
        platform::gui::SuspendedNotification quiet(table);
        for (table.GoTop(); !table.EoF(); table.Skip(1)) {
            const QString code = table.FieldGetTrim(kCode).toString();
            if (code.isEmpty())
                continue;
            const QString object = table.FieldGetTrim(kObject).toString();
            QString text = code + QLatin1Char(' ') + table.FieldGetTrim(kText).toString();
            if (kind.unit)
                text += QStringLiteral(" (") + sizeText(table.FieldGet(kSize), sizeField) +
                        QString::fromUtf8(kind.unit) + QLatin1Char(')');
            tree.AddItem(kindName, new TreeViewItem(Symbol(code + object), text, Value(object), kind.image,
                                                    kind.image, false));
        }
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
    for (const Kind &kind : kKinds)
        addKind(tree, kind,
                platform::joinPath(folder, QString::fromLatin1(kind.prefix) + drawing + QStringLiteral(".DBF")));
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
