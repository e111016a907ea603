#include "icons.h"

#include <QApplication>
#include <QStyle>

namespace vexaclas {

namespace {
QIcon standard(QStyle::StandardPixmap kind)
{
    return QApplication::style()->standardIcon(kind);
}
}  // namespace

ICOQUESTIONMARK::ICOQUESTIONMARK() : QIcon(standard(QStyle::SP_MessageBoxQuestion)) {}
DISQUETTE::DISQUETTE() : QIcon(standard(QStyle::SP_DriveFDIcon)) {}
FIXE::FIXE() : QIcon(standard(QStyle::SP_DriveHDIcon)) {}
RESEAU::RESEAU() : QIcon(standard(QStyle::SP_DriveNetIcon)) {}
CDROM::CDROM() : QIcon(standard(QStyle::SP_DriveCDIcon)) {}
CLOSEDIR::CLOSEDIR() : QIcon(standard(QStyle::SP_DirClosedIcon)) {}
OPENDIR::OPENDIR() : QIcon(standard(QStyle::SP_DirOpenIcon)) {}

}  // namespace vexaclas
