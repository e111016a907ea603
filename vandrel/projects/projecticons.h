#pragma once
// The icons of the project windows. Each class loads the picture of its
// resource name; the pictures are drawn by the program itself (32 x 32, on a
// 16 x 16 grid like the shell's), so they need no files. A QGuiApplication
// must exist.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vandrel {

// The picture of a project resource by name, without regard to case; a null
// pixmap for an unknown name.
QPixmap projectResource(const QString &name);

class ProjectIcon : public QIcon {
protected:
    explicit ProjectIcon(const char *resource) : QIcon(projectResource(QString::fromLatin1(resource))) {}
};

#define VANDREL_PROJECT_ICON(Class)                                                                                    \
    class Class : public ProjectIcon {                                                                                 \
    public:                                                                                                            \
        Class() : ProjectIcon(#Class) {}                                                                               \
    };

VANDREL_PROJECT_ICON(ICOPROJEKTOPEN)
VANDREL_PROJECT_ICON(ICOPROJEKTLADEN_VO)
VANDREL_PROJECT_ICON(ICOACADMAP)
VANDREL_PROJECT_ICON(ICOPM_TEXTE)
VANDREL_PROJECT_ICON(ICOPM_TABELLEN)
VANDREL_PROJECT_ICON(ICOPM_SACHDATEN)
VANDREL_PROJECT_ICON(ICOPM_MULTIMEDIA)
VANDREL_PROJECT_ICON(ICOPM_RASTER)

#undef VANDREL_PROJECT_ICON

}  // namespace vandrel
