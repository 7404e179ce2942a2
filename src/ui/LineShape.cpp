#include "ui/LineShape.h"

#include <QPainter>

#include "ui/Twips.h"

namespace zelvora {

LineShape::LineShape(QWidget* parent, QLineF twips, QColor colour, int widthPx, Pen pen)
    : QWidget(parent), colour_(colour), widthPx_(widthPx), pen_(pen)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    place(twips);
}

void LineShape::setLine(QLineF twips)
{
    // The status tick sets the progress mark 20 times a second, mostly to
    // where it already is.
    if (twips != line_)
        place(twips);
}

void LineShape::place(QLineF twips)
{
    line_ = twips;
    // The widget covers the line's bounding box, grown by the pen width so the
    // thick ends are not cut off.
    const QLineF px(line_.p1() / kTwipsPerPixel, line_.p2() / kTwipsPerPixel);
    const int pad = widthPx_;
    const QRect box = QRectF(px.p1(), px.p2()).normalized().toAlignedRect()
                          .adjusted(-pad, -pad, pad, pad);
    setGeometry(box);
    update();
}

void LineShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(colour_, widthPx_);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Qt paints a child over what its parent and lower siblings have just
    // drawn into the same buffer, so inverting here inverts what lies beneath.
    if (pen_ == Pen::Inverting)
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    const QPointF origin = pos();
    painter.drawLine(line_.p1() / kTwipsPerPixel - origin, line_.p2() / kTwipsPerPixel - origin);
}

} // namespace zelvora
