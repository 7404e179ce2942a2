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
    QPainter painter(this);
    painter.setPen(borderColour_.isValid() ? borderColour_ : palette().color(foregroundRole()));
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
