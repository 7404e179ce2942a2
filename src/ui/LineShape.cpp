#include "ui/LineShape.h"

#include <QBitmap>
#include <QImage>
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
    pixels_ = coveredPixels(px.translated(-box.topLeft()), box.size());
    update();
}

// The line is laid down once at one device pixel per pixel of the window, and
// then only those whole pixels are filled. Drawn straight onto a denser
// screen, the pen would fall on other device pixels than the ones that stand
// for its pixels (a one-pixel line straddles two rows, half of each), and a
// line shorter than a pixel would show.
QRegion LineShape::coveredPixels(const QLineF& line, const QSize& size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QPen pen(Qt::black, widthPx_);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(line);
    painter.end();
    return QRegion(QBitmap::fromImage(image.createAlphaMask()));
}

void LineShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setClipRegion(pixels_);
    // Qt paints a child over what its parent and lower siblings have just
    // drawn into the same buffer, so inverting here inverts what lies beneath.
    if (pen_ == Pen::Inverting)
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(rect(), colour_);
}

} // namespace zelvora
