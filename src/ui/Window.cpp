#include "ui/Window.h"

#include "base/Services.h"

namespace zelvora {

// Qt's stays-on-top flag is left alone: changing it makes Qt replace the
// native window at its next showing, with a new one that the desktop does not
// know and that lacks the states written for the old one.
void Window::setKeptAbove(bool above)
{
    keptAbove_ = above;
    if (isVisible())
        services().setKeptAbove(this, above);
}

// Runs before the window is mapped, whichever road shows it.
void Window::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        services().setStatesBeforeMap(this, keptAbove_);
    QWidget::showEvent(event);
}

} // namespace zelvora
