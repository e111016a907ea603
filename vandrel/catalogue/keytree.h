#pragma once
// The key-number tree of a catalogue: groups ("..000") under the root,
// sub-groups ("...00") under their group, designations under the sub-group
// or group before them. The designation tool window and the catalogue window
// build their trees with buildKeyTree.

#include "platform/gui/controls.h"

#include <QString>
#include <functional>

namespace outside::vexaserv {
class MyServer;
}
namespace platform::gui {
class TreeView;
}

namespace vandrel {

// Level of a trimmed key: 2 group, 1 sub-group, 0 designation.
int keyLevel(const QString &key);
// Tree image of a key: the number of its first two characters plus one when
// that is 1 to 16, else 17; a pair that is no number counts as 0.
int keyImage(const QString &key);
// The tree's 17 images: the root's, the fifteen groups', the undefined one.
platform::gui::ImageListRef keyTreeImages();
// The root item's name symbol.
platform::Symbol keyTreeRoot();

// Rebuilds the tree from the server's records in its current order: the root
// "Festsetzungen", then one item per record with a key. The walk processes no
// events, so nothing can move the server in between; the server's
// notifications are held meanwhile and it is left on its first record.
// progress, when given, hears each record done out of the record count.
void buildKeyTree(platform::gui::TreeView &tree, outside::vexaserv::MyServer &server,
                  const std::function<void(long done, long total)> &progress = {});

}  // namespace vandrel
