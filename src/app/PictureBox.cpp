#include "app/PictureBox.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/FileDrops.h"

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
}

void PictureBox::setPicture(const QImage& picture)
{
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
    if (surface_.size() != size())
        surface_ = QImage(size(), QImage::Format_RGB32);
    surface_.fill(background_);
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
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
