/*
 * Forwards the address to Qt's desktop services and ignores the success flag it returns.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace zelvora::platform {

void OpenAddress(const QUrl& address) { QDesktopServices::openUrl(address); }

} // namespace zelvora::platform
