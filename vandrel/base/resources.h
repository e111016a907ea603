#pragma once
// The program's icons and bitmaps. Each class loads the picture of its
// resource name; the pictures are drawn by the program itself, so they need no
// files. A QGuiApplication must exist.

#include "platform/gui/menu.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace vandrel {

// The picture of a resource by name, without regard to case; a null pixmap
// for an unknown name. Icons are 32 x 32; "BMPTB" and "BMPTOOLBAR_VO" are
// strips of 135 images of 16 x 16 (2160 x 16), "ICODRAG" is 32 x 32.
QPixmap shellResource(const QString &name);
bool hasShellResource(const QString &name);
// Number of images in a tool-bar strip and their size.
inline constexpr int kStripImages = 135;
inline constexpr int kStripImageSize = 16;

// The tool-bar images of the main menu (the strip BMPTB) and the standard
// images of the record menus (the strip BMPTOOLBAR_VO).
platform::gui::ImageListRef mainToolBarImages();
platform::gui::ImageListRef standardToolBarImages();

// The program's icon (resource 101 of the windows).
QIcon programIcon();
// The same picture at size x size pixels; needs no QGuiApplication.
QImage programIconImage(int size);

class ShellIcon : public QIcon {
protected:
    explicit ShellIcon(const char *resource) : QIcon(shellResource(QString::fromLatin1(resource))) {}
};
class ShellBitmap : public QPixmap {
protected:
    explicit ShellBitmap(const char *resource) : QPixmap(shellResource(QString::fromLatin1(resource))) {}
};

#define VANDREL_SHELL_ICON(Class, resource)                                                                            \
    class Class : public ShellIcon {                                                                                   \
    public:                                                                                                            \
        Class() : ShellIcon(resource) {}                                                                               \
    };
#define VANDREL_SHELL_BITMAP(Class, resource)                                                                          \
    class Class : public ShellBitmap {                                                                                 \
    public:                                                                                                            \
        Class() : ShellBitmap(resource) {}                                                                             \
    };

VANDREL_SHELL_ICON(AAAAPPICO, "AAAAppIco")
VANDREL_SHELL_ICON(ICOINFO, "ICOINFO")
VANDREL_SHELL_ICON(ICOQUESTION, "ICOQUESTION")
VANDREL_SHELL_ICON(ICONEU_VO, "ICONEU_VO")
VANDREL_SHELL_BITMAP(BMPTB, "BMPTB")
VANDREL_SHELL_BITMAP(BMPTOOLBAR_VO, "BMPTOOLBAR_VO")
VANDREL_SHELL_ICON(MYICON, "ICON")
VANDREL_SHELL_ICON(AICOPLANDORA, "AICOPLANDORA")
VANDREL_SHELL_ICON(ICOLAYER, "ICOLAYER")
VANDREL_SHELL_ICON(ICOLAYER1, "ICOLAYER1")
VANDREL_SHELL_ICON(ICOLAYER2, "ICOLAYER2")
VANDREL_SHELL_ICON(ICODIRSEL, "ICODIRSEL")
VANDREL_SHELL_BITMAP(ICODRAG, "ICODRAG")

#undef VANDREL_SHELL_ICON
#undef VANDREL_SHELL_BITMAP

}  // namespace vandrel
