#pragma once

class QWidget;

namespace zelvora::platform {

// Writes the states `window` is to be mapped with: out of the task bar and
// the pager, and kept above others when `above`, in place of any other state
// an earlier showing left. Call it before every show, while the window is not
// mapped: the window manager forgets the states whenever the window is hidden.
void SetStatesBeforeMap(QWidget* window, bool above);

// Gives a shown window its task-bar button back, for a desktop where nothing
// else would lead back to it.
void ShowInTaskList(QWidget* window);

// Asks the window manager to keep a mapped `window` above all others, or to
// let it be covered again.
void SetKeptAbove(QWidget* window, bool above);

} // namespace zelvora::platform
