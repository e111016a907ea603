#pragma once
// The catalogue's pictures, one family for the catalogue window and its
// representation pages: each class loads the picture of its resource name.
// They are drawn by the program on a black ground in the colours of a CAD
// drawing (the copy arrow on light grey), so they need no files. A QGuiApplication must exist for the
// classes; objVerwPictureImage needs none.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace vandrel {

// The picture of a resource by name, without regard to case; a null image
// for an unknown name.
QImage objVerwPictureImage(const QString &name);
QPixmap objVerwPicture(const QString &name);
bool hasObjVerwPicture(const QString &name);

class ObjVerwBitmap : public QPixmap {
protected:
    explicit ObjVerwBitmap(const char *resource) : QPixmap(objVerwPicture(QString::fromLatin1(resource))) {}
};
class ObjVerwIcon : public QIcon {
protected:
    explicit ObjVerwIcon(const char *resource) : QIcon(objVerwPicture(QString::fromLatin1(resource))) {}
};

#define VANDREL_OBJVERW_BITMAP(Class)                                                                                  \
    class Class : public ObjVerwBitmap {                                                                               \
    public:                                                                                                            \
        Class() : ObjVerwBitmap(#Class) {}                                                                             \
    };
#define VANDREL_OBJVERW_ICON(Class)                                                                                    \
    class Class : public ObjVerwIcon {                                                                                 \
    public:                                                                                                            \
        Class() : ObjVerwIcon(#Class) {}                                                                               \
    };

// The catalogue window's kinds and the edge signature page's corners and
// copy buttons; the topology page shows BMPOVFLAECHE1, BMPOBJVERWLINIE and
// ICOOBJVERWPUNKT. BMPOBJVERWFLAECHE and BMPOVFLAECHE1 are the same picture.
VANDREL_OBJVERW_BITMAP(BMPOBJVERWPUNKT)
VANDREL_OBJVERW_ICON(ICOOBJVERWPUNKT)
VANDREL_OBJVERW_ICON(ICOOBJVERWLINIE)
VANDREL_OBJVERW_ICON(ICOOBJVERWFLAECHE)
VANDREL_OBJVERW_BITMAP(BMPOBJVERWFLAECHE)
VANDREL_OBJVERW_BITMAP(BMPOBJVERWLINIE)
VANDREL_OBJVERW_BITMAP(BMPOVFLAECHE1)
VANDREL_OBJVERW_BITMAP(BMPOVSYMGESCHL)
VANDREL_OBJVERW_BITMAP(BMPOVSYMOFFECK)
VANDREL_OBJVERW_BITMAP(BMPOVSYMOFFOHNEECK)
VANDREL_OBJVERW_BITMAP(BMPARROWDOWN)
// The line page's modes.
VANDREL_OBJVERW_BITMAP(BMPOVDARSTDOPPPOLY)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTLINIE)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTPOLYBLOCK)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTDOPPPOLYLI)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTLINIEBLOCK)
// The area page's codes FL, HA, RS, PO, BS, US, UM, PS.
VANDREL_OBJVERW_BITMAP(BMPOVDARSTFLFUELL)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTFLSCHRAFF)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTFLBLOCK)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTFLVPOLY)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTFLBRSCHM)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTFLBRUMSIG)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTFLBRUMGRENZ)
VANDREL_OBJVERW_BITMAP(BMPOVDARSTFLBRRSPOLY)

#undef VANDREL_OBJVERW_BITMAP
#undef VANDREL_OBJVERW_ICON

}  // namespace vandrel
