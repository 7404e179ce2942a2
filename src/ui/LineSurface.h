#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

namespace zelvora {

// Something the effects draw on: straight lines in a colour and a clear, in
// the surface's own units (twips), x to the right and y downwards.
class LineSurface {
public:
    virtual ~LineSurface() = default;

    // The drawing area's inner width and height in its units.
    virtual QSizeF scaleSize() const = 0;
    // A one-pixel solid line; whatever falls outside the area is cut off.
    virtual void Line(QPointF from, QPointF to, QColor colour) = 0;
    // Fills the whole area with its background colour.
    virtual void Cls() = 0;

protected:
    LineSurface() = default;
    LineSurface(const LineSurface&) = default;
    LineSurface& operator=(const LineSurface&) = default;
};

} // namespace zelvora
