#include "app/Services.h"

#include "platform/GstMediaDevice.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/QtDialogs.h"

namespace zelvora {

Services desktopServices()
{
    Services s;
    s.makeMediaDevice = [] { return std::make_unique<platform::GstMediaDevice>(); };
    s.chooseMediaFile = &platform::ChooseFileToOpen;
    s.showWarning = &platform::ShowWarningBox;
    s.anotherInstanceRunning = &platform::AnotherInstanceRunning;
    s.endProgram = [] { platform::EndProcessNow(0); };
    return s;
}

Services& services()
{
    static Services current = desktopServices();
    return current;
}

} // namespace zelvora
