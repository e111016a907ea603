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
// The project explorer and the project dialogs.
VANDREL_PROJECT_ICON(ICOPM_EXPLORER)
VANDREL_PROJECT_ICON(ICOPROJEKTCLOSED)
VANDREL_PROJECT_ICON(ICOZEICHNUNGENOFFEN)
VANDREL_PROJECT_ICON(ICOZEICHNUNGENGESCHLOSSEN)
VANDREL_PROJECT_ICON(ICORASTEROFFEN)
VANDREL_PROJECT_ICON(ICORASTERGESCHLOSSEN)
VANDREL_PROJECT_ICON(ICOTEXTEOFFEN)
VANDREL_PROJECT_ICON(ICOTEXTEGESCHLOSSEN)
VANDREL_PROJECT_ICON(ICOTABELLENOFFEN)
VANDREL_PROJECT_ICON(ICOTABELLENGESCHLOSSEN)
VANDREL_PROJECT_ICON(ICOSACHDATOFFEN)
VANDREL_PROJECT_ICON(ICOSACHDATGESCHLOSSEN)
VANDREL_PROJECT_ICON(ICOMMOFFEN)
VANDREL_PROJECT_ICON(ICOMMGESCHLOSSEN)
VANDREL_PROJECT_ICON(ICOZEICHNUNG)
VANDREL_PROJECT_ICON(ICORASTER)
VANDREL_PROJECT_ICON(ICOTEXTE)
VANDREL_PROJECT_ICON(ICOTABELLEN)
VANDREL_PROJECT_ICON(ICOSACHDAT)
VANDREL_PROJECT_ICON(ICOMM)

#undef VANDREL_PROJECT_ICON

}  // namespace vandrel
