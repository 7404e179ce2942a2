#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <QByteArray>

namespace zelvora::platform {

void PrepareEnvironment()
{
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
    ::_exit(code);
}

} // namespace zelvora::platform
