#pragma once

class QWidget;

namespace zelvora::platform {

// Asks the window manager to leave `window` out of the task bar and the pager.
// Call it before every show: the window manager forgets the request whenever
// the window is hidden.
void KeepOutOfTaskList(QWidget* window);

// Gives a shown window its task-bar button back, for a desktop where nothing
// else would lead back to it.
void ShowInTaskList(QWidget* window);

// Keeps `window` above all others, or lets it be covered again. The window
// keeps its native window, and with it its shape.
void SetKeptAbove(QWidget* window, bool above);

} // namespace zelvora::platform
