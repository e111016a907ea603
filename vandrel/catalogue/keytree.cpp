/*
 * Works out a key's tree level and image from fixed character positions, draws the tree's images
 * and rebuilds a tree view from a server's records. buildKeyTree calls keyLevel and keyImage for
 * each record and remembers the last group and sub-group it added, so a record's parent depends on
 * the records before it in the server's order.
 */
#include "keytree.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/xbstring.h"
#include "platform/gui/treeview.h"

#include <QPainter>
#include <QPixmap>
#include <array>

namespace vandrel {

using platform::Symbol;

int keyLevel(const QString &key)
{
    // Characters three to five, counted from one: "12000" is a group.
    if (platform::SubStr(key, 3, 3) == u"000")
        return 2;
    // Only characters four and five: "12300" is a sub-group, "12345" a designation.
    if (platform::SubStr(key, 4, 2) == u"00")
        return 1;
    return 0;
}

int keyImage(const QString &key)
{
    const QString pair = platform::Left(key, 2);
    int group = 0;
    // Digits are read up to the first non-digit, so "7A" gives 7 and "A7" gives 0.
    for (QChar c : pair) {
        if (!c.isDigit())
            break;
        group = group * 10 + c.digitValue();
    }
    // Example: "07" gives 8, "15" gives 16, while "16" and "20" both give 17.
    return group + 1 >= 1 && group + 1 <= 16 ? group + 1 : 17;
}

Symbol keyTreeRoot()
{
    static const Symbol root("ZEMTROOT");
    return root;
}

// Small squares drawn here: the root's, one colour per group of the
// planning symbols, a grey one for keys outside them.
platform::gui::ImageListRef keyTreeImages()
{
    static const std::array<QColor, 17> colours = {
        QColor(0, 0, 128),     QColor(220, 0, 0),    QColor(230, 120, 0), QColor(0, 0, 200),
        QColor(160, 0, 160),   QColor(255, 200, 0),  QColor(240, 240, 0), QColor(120, 60, 0),
        QColor(0, 160, 220),   QColor(0, 150, 0),    QColor(0, 90, 200),  QColor(140, 140, 0),
        QColor(60, 200, 60),   QColor(200, 0, 100),  QColor(0, 120, 120), QColor(90, 90, 90),
        QColor(190, 190, 190),
    };
    // Only the colours are static; each call draws a new list.
    auto images = std::make_shared<platform::gui::ImageList>(QSize(16, 16));
    for (const QColor &colour : colours) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Qt::black);
        painter.setBrush(colour);
        painter.drawRect(2, 2, 11, 11);
        painter.end();
        images->Add(QIcon(pixmap));
    }
    return images;
}

void buildKeyTree(platform::gui::TreeView &tree, outside::vexaserv::MyServer &server,
                  const std::function<void(long done, long total)> &progress)
{
    using platform::gui::TreeViewItem;
    // Slot 0 the last sub-group, 1 the last group, 2 the root.
    std::array<Symbol, 3> parents;
    tree.DeleteAll();
    tree.AddItem(Symbol(), new TreeViewItem(keyTreeRoot(), QStringLiteral("Festsetzungen"), {}, 1, 1, true));
    parents[2] = keyTreeRoot();

    platform::data::SuspendedNotification quiet(server);
    const long total = server.RecCount();
    long done = 0;
    for (server.GoTop(); !server.EoF(); server.Skip(1)) {
        if (progress)
            progress(++done, total);
        const QString key = platform::AllTrim(server.FieldGet(Symbol("CODE_NR")).toString());
        if (key.isEmpty())
            continue;
        const int level = keyLevel(key);
        const Symbol name(key);
        const int image = keyImage(key);
        const QString text = key + u' ' + platform::AllTrim(server.FieldGet(Symbol("TYPUS")).toString());
        // The search starts at the record's own level: a group looks only at the root, a sub-group
        // first at the last group, a designation first at the last sub-group. A remembered item
        // the tree does not hold is passed over for the next slot up.
        Symbol parent = keyTreeRoot();
        for (int slot = level; slot < 3; ++slot) {
            if (parents[slot] != Symbol() && tree.GetItem(parents[slot])) {
                parent = parents[slot];
                break;
            }
        }
        tree.AddItem(parent, new TreeViewItem(name, text, {}, image, image, false));
        if (level > 0)
            parents[level - 1] = name;
        // A new group forgets the sub-group of the group before it: for 12000, 12300, 13000, 13001
        // the last goes under 13000, not 12300.
        if (level == 2)
            parents[0] = Symbol();
    }
    server.GoTop();
    tree.Expand(keyTreeRoot());
}

}  // namespace vandrel
