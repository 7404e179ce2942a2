#pragma once

#include <QColor>
#include <QLineF>
#include <QList>

#include "ui/LineSurface.h"

namespace zelvora::fakes {

// A surface that keeps every line and clear in order instead of pixels.
class RecordingSurface final : public LineSurface {
public:
    struct Stroke {
        QLineF line;   // empty for a clear
        QColor colour; // invalid for a clear
        bool isClear() const { return !colour.isValid(); }
    };

    explicit RecordingSurface(QSizeF size = QSizeF(4575, 3735)) : size_(size) {}

    QSizeF scaleSize() const override { return size_; }
    void Line(QPointF from, QPointF to, QColor colour) override
    {
        strokes.append({QLineF(from, to), colour});
    }
    void Cls() override { strokes.append({QLineF(), QColor()}); }

    QList<Stroke> strokes;

private:
    QSizeF size_;
};

} // namespace zelvora::fakes
