#pragma once

namespace zelvora::platform {

// Before the application object exists: choose the X11 platform under a
// Wayland session, since the player places its borderless windows itself,
// and have Qt send repaints to the X server without shared memory.
void PrepareEnvironment();

// Ends the process at once with `code`: no window closes, nothing unwinds.
[[noreturn]] void EndProcessNow(int code);

} // namespace zelvora::platform
