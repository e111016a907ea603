#include "dwgctrl.h"

#include "dwgpreview.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace vandrel {

DWGCTRL::DWGCTRL(QWidget *parent) : OleControl(QString::fromLatin1(kProgId), parent)
{
    backColor_ = palette().color(QPalette::Window);
}

bool DWGCTRL::SaveBitmap(const QString &fileName)
{
    if (preview_.isNull() || fileName.isEmpty())
        return false;
    return preview_.save(platform::resolvePath(fileName), "BMP");
}

void DWGCTRL::DisplayBitmap(qint64 hWnd)
{
    if (auto *label = qobject_cast<QLabel *>(QWidget::find(WId(hWnd))))
        label->setPixmap(QPixmap::fromImage(preview_));
}

void DWGCTRL::AboutBox()
{
    platform::infoBox(QStringLiteral("Zeichnungsvorschau"),
                      QStringLiteral("Vorschau der in Zeichnungsdateien (DWG) gespeicherten Bilder"), this);
}

void DWGCTRL::SetDwgName(const QString &name)
{
    dwgName_ = name;
    preview_ = name.isEmpty() ? QImage() : readDwgPreview(platform::resolvePath(name));
    update();
}

void DWGCTRL::SetBackColor(const QColor &color)
{
    backColor_ = color;
    update();
}

void DWGCTRL::SetForcePaletteBackground(bool on)
{
    forcePalette_ = on;
    update();
}

void DWGCTRL::SetAllowScale(bool on)
{
    allowScale_ = on;
    update();
}

void DWGCTRL::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), forcePalette_ || !backColor_.isValid() ? palette().color(QPalette::Window) : backColor_);
    if (preview_.isNull())
        return;
    QSize size = preview_.size();
    if (allowScale_)
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, preview_);
}

void DWGCTRL::mouseReleaseEvent(QMouseEvent *event)
{
    OleControl::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        fireEvent("CLICK");
}

}  // namespace vandrel
