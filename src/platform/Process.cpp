#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <QByteArray>

namespace zelvora::platform {

void PrepareEnvironment()
{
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
