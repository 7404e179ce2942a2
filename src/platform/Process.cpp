#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ZELVORA_LEAK_CHECK_AT_EXIT 1
#endif
#endif

#include <QByteArray>

namespace zelvora::platform {

namespace {

// glibc gives each thread that allocates its own pool; the media engine's
// threads would each keep one, mostly empty, for the whole run. The program
// allocates little once playing, so one pool costs it nothing in speed.
void ShareOneAllocatorPool()
{
#ifdef __GLIBC__
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX")
        || qgetenv("GLIBC_TUNABLES").contains("arena_max"))
        return;
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace

void ReleaseStartUpMemory()
{
#ifdef __GLIBC__
    // Start-up frees more than it keeps (the media engine's and the window
    // toolkit's set-up); free() leaves most of it to the process, scattered
    // under what is still in use, where only a trim reaches it.
    malloc_trim(0);
#endif
}

void PrepareEnvironment()
{
    ShareOneAllocatorPool();

    // The windows are small and the effects repaint a few small areas many
    // times a second. Through shared memory every repaint waits for the X
    // server to finish the one before; sending the pixels down the socket
    // costs less than those round trips (about a third of the spiral's CPU).
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (wayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void EndProcessNow(int code)
{
    std::fflush(nullptr);
#ifdef ZELVORA_LEAK_CHECK_AT_EXIT
    // _exit skips the leak checker's own check at exit, and ending at once is
    // how a user usually ends the program, so a sanitized build checks here.
    // What the windows and the engine still hold is reachable and not a leak.
    __lsan_do_leak_check();
#endif
    ::_exit(code);
}

} // namespace zelvora::platform
