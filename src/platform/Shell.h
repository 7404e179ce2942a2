#pragma once

class QUrl;

namespace zelvora::platform {

// Hands an address to the desktop: a "mailto:" address to the mail program,
// a web address to the browser. What they make of it is their affair, and a
// failure is not reported.
void OpenAddress(const QUrl& address);

} // namespace zelvora::platform
