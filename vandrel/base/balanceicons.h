#pragma once
// The icons of the balance tables' kinds: areas, lines and points, and the
// three together. Drawn by the program at 16 x 16 pixels, the size of the
// tree and list images that show them, so they need no files. The object
// list window and the balance windows use the same classes. A
// QGuiApplication must exist.

#include <QIcon>

namespace vandrel {

// The balance schema trees: the top and the groups (coloured blocks) and the
// areas (a sheet with a folded corner).
class ICOFLBILGRUPPE : public QIcon {
public:
    ICOFLBILGRUPPE();
};

class ICOFLBILFLAECHE : public QIcon {
public:
    ICOFLBILFLAECHE();
};

// Areas, lines and points together: the root of a drawing's objects.
class ICOFLPULI : public QIcon {
public:
    ICOFLPULI();
};

class ICOFLAECHE : public QIcon {
public:
    ICOFLAECHE();
};

class ICOLINIE : public QIcon {
public:
    ICOLINIE();
};

class ICOPUNKT : public QIcon {
public:
    ICOPUNKT();
};

}  // namespace vandrel
