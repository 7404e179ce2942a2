/*
 * Fills a Services with desktop implementations and keeps the one in use as a static built on the
 * first services() call. Tests can overwrite its members in place.
 */
#include "app/Services.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/GstMediaDevice.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/QtDialogs.h"
#include "platform/Shell.h"
#include "platform/TrayIcon.h"

namespace zelvora {

Services desktopServices()
{
    Services s;
    s.makeMediaDevice = [] { return std::make_unique<platform::GstMediaDevice>(); };
    s.chooseMediaFile = &platform::ChooseFileToOpen;
    s.chooseFolder = &platform::ChooseFolder;
    s.popUpMenu = &platform::PopUpMenu;
    s.systemTrayAvailable = &platform::SystemTrayAvailable;
    s.showWarning = &platform::ShowWarningBox;
    s.anotherInstanceRunning = &platform::AnotherInstanceRunning;
    s.openAddress = &platform::OpenAddress;
    // Ends the process with exit status 0 without running any window's closing step.
    s.endProgram = [] { platform::EndProcessNow(0); };
    s.programFolder = [] { return QCoreApplication::applicationDirPath(); };
    return s;
}

QString ProgramFile(const QString& name)
{
    // The name is joined with '/' and then converted to the platform's separators.
    return QDir::toNativeSeparators(services().programFolder() + QLatin1Char('/') + name);
}

Services& services()
{
    static Services current = desktopServices();
    return current;
}

} // namespace zelvora
