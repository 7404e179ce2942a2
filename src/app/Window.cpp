#include "app/Window.h"

#include "platform/TaskList.h"

namespace zelvora {

// Qt's stays-on-top flag is left alone: changing it makes Qt replace the
// native window at its next showing, with a new one that the desktop does not
// know and that lacks the states written for the old one.
void Window::setKeptAbove(bool above)
{
    keptAbove_ = above;
    if (isVisible())
        platform::SetKeptAbove(this, above);
}

// Runs before the window is mapped, whichever road shows it.
void Window::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        platform::SetStatesBeforeMap(this, keptAbove_);
    QWidget::showEvent(event);
}

} // namespace zelvora
