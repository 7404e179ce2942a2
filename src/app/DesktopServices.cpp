/*
 * Fills a Services table with the platform layer's functions and a few lambdas, and
 * InstallDesktopServices copies it into the shared services(). mediaDeviceMaker holds a
 * replaceable factory for the media device, which by default makes a GstMediaDevice.
 */
#include "app/DesktopServices.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "platform/GstMediaDevice.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/QtDialogs.h"
#include "platform/Shell.h"
#include "platform/TaskList.h"
#include "platform/TrayIcon.h"

namespace zelvora {

Services desktopServices()
{
    Services s;
    s.chooseMediaFile = &platform::ChooseFileToOpen;
    s.chooseFolder = &platform::ChooseFolder;
    s.popUpMenu = &platform::PopUpMenu;
    s.systemTrayAvailable = &platform::SystemTrayAvailable;
    s.showWarning = &platform::ShowWarningBox;
    s.anotherInstanceRunning = &platform::AnotherInstanceRunning;
    s.openAddress = &platform::OpenAddress;
    // Ends the process at once with exit code 0.
    s.endProgram = [] { platform::EndProcessNow(0); };
    // Needs the QCoreApplication to exist when it is called, not when the table is filled.
    s.programFolder = [] { return QCoreApplication::applicationDirPath(); };
    // $XDG_DATA_HOME/zelvora-player, ~/.local/share/zelvora-player when unset.
    s.userDataFolder = [] {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/zelvora-player");
    };
    s.setStatesBeforeMap = &platform::SetStatesBeforeMap;
    s.setKeptAbove = &platform::SetKeptAbove;
    s.showInTaskList = &platform::ShowInTaskList;
    return s;
}

void InstallDesktopServices() { services() = desktopServices(); }

std::function<std::unique_ptr<MediaDevice>()>& mediaDeviceMaker()
{
    // Initialised on the first call and returned by reference, so a caller can assign another
    // maker before the player asks for its device.
    static std::function<std::unique_ptr<MediaDevice>()> make = [] {
        return std::make_unique<platform::GstMediaDevice>();
    };
    return make;
}

} // namespace zelvora
