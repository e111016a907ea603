#pragma once
// The library's icons: the question mark of the input dialog and the pictures
// of the folder tree. Each is the desktop style's picture of its kind, so the
// dialogs match the rest of the desktop; a QApplication must exist.

#include <QIcon>

namespace vexaclas {

class ICOQUESTIONMARK : public QIcon {
public:
    ICOQUESTIONMARK();
};

// Drive kinds and folders of the directory tree, in the order of its image list.
class DISQUETTE : public QIcon {
public:
    DISQUETTE();
};
class FIXE : public QIcon {
public:
    FIXE();
};
class RESEAU : public QIcon {
public:
    RESEAU();
};
class CDROM : public QIcon {
public:
    CDROM();
};
class CLOSEDIR : public QIcon {
public:
    CLOSEDIR();
};
class OPENDIR : public QIcon {
public:
    OPENDIR();
};

}  // namespace vexaclas
