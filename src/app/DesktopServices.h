#pragma once

#include <functional>
#include <memory>

#include "base/Services.h"

namespace zelvora {

class MediaDevice;

// The desktop's own services, backed by the platform layer.
Services desktopServices();

// Puts the desktop's services in place; start-up does this before anything
// else asks for them.
void InstallDesktopServices();

// Makes the program's one media device when the player comes into being; the
// real engine unless a test replaced it.
std::function<std::unique_ptr<MediaDevice>()>& mediaDeviceMaker();

} // namespace zelvora
