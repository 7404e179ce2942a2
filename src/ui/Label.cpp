#include "ui/Label.h"

#include <QMouseEvent>
#include <QPainter>

namespace zelvora {

Label::Label(QWidget* parent, const QString& name, const QRect& geometry) : QLabel(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
}

void Label::setBorder(bool on)
{
    if (on == border_)
        return;
    border_ = on;
    update();
}

void Label::setBorderColour(QColor colour)
{
    borderColour_ = colour;
    update();
}

void Label::setElided(bool on)
{
    elided_ = on;
    update();
}

void Label::paintEvent(QPaintEvent* event)
{
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString caption = text();
    if (elided_ && fontMetrics().horizontalAdvance(caption) > box.width()) {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(box, int(alignment()),
                         fontMetrics().elidedText(caption, Qt::ElideRight, box.width()));
    } else {
        QLabel::paintEvent(event);
    }
    if (!border_)
        return;
    // The frame fills the label's outermost pixels. A pen would draw it one
    // device pixel wide and a device pixel in from the right and bottom edges
    // on a denser screen; filled, it covers whole pixels of the label's own
    // at any density, and the same pixels as a one-pixel pen on a plain one.
    const QColor colour = borderColour_.isValid() ? borderColour_ : palette().color(foregroundRole());
    const QRect r = rect();
    QPainter painter(this);
    painter.fillRect(r.x(), r.y(), r.width(), 1, colour);
    painter.fillRect(r.x(), r.bottom(), r.width(), 1, colour);
    painter.fillRect(r.x(), r.y(), 1, r.height(), colour);
    painter.fillRect(r.right(), r.y(), 1, r.height(), colour);
}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
    event->accept();
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool click = event->button() == Qt::LeftButton && leftPressed_
        && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        leftPressed_ = false;
    emit mouseReleased(event->button(), event->position());
    if (click)
        emit clicked();
}

void Label::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void Label::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseMoved(event->position().toPoint());
}

} // namespace zelvora
