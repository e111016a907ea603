#pragma once
// The catalogue's pictures: each class loads the picture of its resource
// name. They are drawn by the program on a black ground in the colours of a
// CAD drawing, so they need no files. A QGuiApplication must exist for the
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

// The kind buttons of the topology page: area, line, point.
VANDREL_OBJVERW_BITMAP(BMPOVFLAECHE1)
VANDREL_OBJVERW_BITMAP(BMPOBJVERWLINIE)
VANDREL_OBJVERW_ICON(ICOOBJVERWPUNKT)

#undef VANDREL_OBJVERW_BITMAP
#undef VANDREL_OBJVERW_ICON

}  // namespace vandrel
