#include "app/Window.h"

#include "platform/TaskList.h"

namespace zelvora {

void Window::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        platform::KeepOutOfTaskList(this);
    QWidget::showEvent(event);
}

} // namespace zelvora
