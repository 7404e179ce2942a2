#pragma once

namespace zelvora::platform {

// Before the application object exists: choose the X11 platform under a
// Wayland session, since the player places its borderless windows itself,
// have Qt send repaints to the X server without shared memory, and keep the
// memory allocator from giving every thread a pool of its own.
void PrepareEnvironment();

// Once start-up has settled: gives back to the system the memory start-up
// allocated and freed again.
void ReleaseStartUpMemory();

// Ends the process at once with `code`: no window closes, nothing unwinds.
[[noreturn]] void EndProcessNow(int code);

} // namespace zelvora::platform
