#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/mman.h>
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

struct FileMapping {
    unsigned long start = 0;
    unsigned long end = 0;
    bool readOnly = false;
    bool fromFile = false;
    bool copiedOnWrite = false;
};

// Start-up reads far more of the libraries and fonts than playing does: each
// page read maps its neighbours too, and the few dozen glyphs of the captions
// alone hold megabytes of a large Chinese font. Pages still needed come back
// from the page cache at the next touch. Only mappings nobody may write to
// and no page of which was ever copied (relocated data, say) are let go:
// their pages are the file's own.
void ReleaseCleanFilePages()
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    FileMapping mapping;
    const auto release = [&mapping] {
        if (mapping.readOnly && mapping.fromFile && !mapping.copiedOnWrite)
            ::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start,
                      MADV_DONTNEED);
    };
    while (std::getline(smaps, line)) {
        // A mapping: start-end perms offset device inode path; then its fields.
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) >= 3
            && pathAt > 0) {
            release();
            const std::string_view path = std::string_view(line).substr(static_cast<std::size_t>(pathAt));
            mapping = FileMapping{start, end, std::string_view(perms).find('w') == std::string_view::npos,
                                  path.starts_with('/') && !path.ends_with("(deleted)"), false};
            continue;
        }
        unsigned long kb = 0;
        if (std::sscanf(line.c_str(), "Anonymous: %lu", &kb) == 1 && kb > 0)
            mapping.copiedOnWrite = true;
    }
    release();
}

} // namespace

void ReleaseStartUpMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    ReleaseCleanFilePages();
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
