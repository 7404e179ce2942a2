/*
 * Moves the window with the pointer from a press until that button is let go. begin stores the
 * pointer's offset from the window's corner and installs this object as the window's event filter.
 * The filter moves the window on each mouse move, and removes itself on the matching release or
 * when the window hides.
 */
#include "ui/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

namespace zelvora {

WindowDrag::WindowDrag(QWidget* window) : QObject(window), window_(window) {}

void WindowDrag::begin(const QMouseEvent& press)
{
    if (active_ || !window_)
        return;
    active_ = true;
    button_ = press.button();
    grabOffset_ = press.globalPosition().toPoint() - window_->pos();
    window_->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || !active_)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        window_->move(move->globalPosition().toPoint() - grabOffset_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The release of any other button is swallowed and the drag goes on.
        if (static_cast<QMouseEvent*>(event)->button() != button_)
            return true;
        end();
        return true;
    case QEvent::Hide:
        end();
        return false;
    default:
        return false;
    }
}

void WindowDrag::end()
{
    active_ = false;
    if (window_)
        window_->removeEventFilter(this);
    emit finished();
}

} // namespace zelvora
