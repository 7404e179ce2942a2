#include "ui/PictureBox.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/FileDrops.h"
#include "ui/Twips.h"

namespace zelvora {

PictureBox::PictureBox(QWidget* parent, const QString& name, const QRect& geometry,
                       QColor background)
    : QWidget(parent), background_(background)
{
    setObjectName(name);
    // Everything shown comes from the surface; Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setGeometry(geometry);
    Cls();
    repaintTimer_.setSingleShot(true);
    connect(&repaintTimer_, &QTimer::timeout, this, &PictureBox::showNewLines);
}

// Lines are drawn through one painter left open between them: setting one up
// costs more than the line itself, and runs of the effects draw tens of
// thousands. Anything else that touches the image closes it first.
void PictureBox::finishLines() const
{
    if (linePainter_.isActive())
        linePainter_.end();
}

const QImage& PictureBox::surface() const
{
    finishLines();
    return surface_;
}

void PictureBox::setPicture(const QImage& picture)
{
    finishLines();
    if (picture.isNull()) {
        surface_ = QImage();
        update();
        return;
    }
    surface_ = picture.convertToFormat(QImage::Format_RGB32);
    resize(surface_.size());
    update();
}

void PictureBox::Cls()
{
    finishLines();
    if (surface_.size() != size())
        surface_ = QImage(size(), QImage::Format_RGB32);
    surface_.fill(background_);
    newLines_ = QRect();
    update();
}

QSizeF PictureBox::scaleSize() const
{
    return QSizeF(width() * double(kTwipsPerPixel), height() * double(kTwipsPerPixel));
}

void PictureBox::Line(QPointF from, QPointF to, QColor colour)
{
    if (surface_.isNull())
        Cls();
    fitToSize();
    const QPoint a(Px(from.x()), Px(from.y()));
    const QPoint b(Px(to.x()), Px(to.y()));
    if (!linePainter_.isActive())
        linePainter_.begin(&surface_);
    // Width 0 is Qt's cosmetic pen: one pixel whatever the transformation.
    linePainter_.setPen(QPen(colour, 0));
    linePainter_.drawLine(a, b);
    showLater(QRect(a, b).normalized().adjusted(-1, -1, 1, 1) & rect());
}

// Lines come a hundred a second and more. Each repaint of a window costs a
// round trip to the display server, whatever its size, so new lines are
// gathered and shown together at most once every kLineRepaintMs; the image
// itself is always current, and a clear or an uncovering shows at once.
// Lines that come after a quiet spell show as soon as the work that drew
// them returns to the event loop, so that a drawing which comes in batches
// shows each whole batch on the wake-up that drew it, with no wake-up of its
// own for the showing.
void PictureBox::showLater(const QRect& changed)
{
    if (changed.isEmpty() || !isVisible())
        return;
    newLines_ |= changed;
    if (repaintTimer_.isActive())
        return;
    // A drawing that wakes every kLineRepaintMs comes back a little early or
    // late; the slack keeps such a wake-up from waiting for a timer of a few
    // milliseconds.
    constexpr qint64 kSlackMs = 10;
    const qint64 since = lastShown_.isValid() ? lastShown_.elapsed() : kLineRepaintMs;
    repaintTimer_.start(since >= kLineRepaintMs - kSlackMs ? 0 : int(kLineRepaintMs - since));
}

// Painted at once rather than through a posted update, which would take
// another trip through the event loop for every showing.
void PictureBox::showNewLines()
{
    repaint(newLines_);
    newLines_ = QRect();
    lastShown_.start();
}

void PictureBox::resizeEvent(QResizeEvent*) { fitToSize(); }

// A box that grows keeps what it holds, on fresh background beyond it. A
// hidden box hears of its new size only when shown, so drawing checks too.
void PictureBox::fitToSize()
{
    if (surface_.isNull() || surface_.size() == size())
        return;
    finishLines();
    QImage grown(size(), QImage::Format_RGB32);
    grown.fill(background_);
    QPainter(&grown).drawImage(0, 0, surface_);
    surface_ = std::move(grown);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    finishLines();
    QPainter painter(this);
    if (surface_.isNull())
        painter.fillRect(event->rect(), background_);
    else
        painter.drawImage(event->rect(), surface_, event->rect());
}

// The surface takes the mouse like any control: a move over it is not a move
// over the window beneath.
void PictureBox::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void PictureBox::mousePressEvent(QMouseEvent* event) { event->accept(); }
void PictureBox::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

// Drops are taken only once the owner asks for them with setAcceptDrops.
void PictureBox::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(event); }
void PictureBox::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(event); }

void PictureBox::dropEvent(QDropEvent* event)
{
    if (const QStringList paths = TakeFileDrop(event); !paths.isEmpty())
        emit filesDropped(paths);
}

} // namespace zelvora
