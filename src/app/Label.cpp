/*
 * Labels that report mouse activity as signals and accept every mouse event, so the parent window
 * underneath receives none. An optional colour redraws the hot-spot frame.
 */
#include "app/Label.h"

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
    // Returning early when the frame is already in that state skips restyling the label.
    if (on == hasBorder())
        return;
    setFrameStyle(on ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    setLineWidth(1);
}

void Label::setBorderColour(QColor colour)
{
    borderColour_ = colour;
    update();
}

void Label::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasBorder() || !borderColour_.isValid())
        return;
    QPainter painter(this);
    painter.setPen(borderColour_);
    // Shrinking by one pixel keeps the right and bottom edges of the one-pixel rectangle inside
    // the label.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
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
    // A left press inside that is dragged out and released outside still emits mouseReleased, but
    // not clicked.
    const bool click = event->button() == Qt::LeftButton && leftPressed_
        && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        leftPressed_ = false;
    // mouseReleased goes out for every button, and always before clicked.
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
