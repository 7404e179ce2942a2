#pragma once

class QWidget;

namespace zelvora::platform {

// Asks the window manager to leave `window` out of the task bar and the pager.
// Call it before every show: the window manager forgets the request whenever
// the window is hidden.
void KeepOutOfTaskList(QWidget* window);

} // namespace zelvora::platform
