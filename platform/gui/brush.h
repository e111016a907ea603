#pragma once
// A brush for backgrounds and fills. Brushes stored as named globals belong
// to the globals registry, which destroys objects of exactly this class.

#include "platform/core/object.h"

#include <QBrush>
#include <QColor>

namespace platform::gui {

class Brush : public Object {
public:
    explicit Brush(const QColor &color, Qt::BrushStyle style = Qt::SolidPattern) : brush_(color, style) {}
    Symbol className() const override;

    const QBrush &qbrush() const { return brush_; }
    QColor Color() const { return brush_.color(); }

protected:
    void onDestroy() override { brush_ = QBrush(); }

private:
    QBrush brush_;
};

}  // namespace platform::gui
