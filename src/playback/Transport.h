#pragma once

#include <QString>

class QLabel;
class QTimer;

namespace zelvora {

class MediaDevice;

// The device type a path asks for, from its last three characters, letter
// case counting: "DAT"/"dat" are MPEG video, "avi"/"AVI" are AVI video, and
// everything else is left to the engine ("").
QString DeviceTypeFor(const QString& path);

// Closes whatever is open and starts `path` from its beginning. Checks
// nothing: a path the device cannot open still ends with "play" issued.
void OpenMedia(MediaDevice& device, const QString& path);

// The now-playing caption for a device file name: the bare file name followed
// by "   正在播放", the name shown as ShownPath shows it.
QString NowPlayingCaption(const QString& fileName);

// Publishes the open medium's name in `caption` and starts the status ticks.
void ShowNowPlaying(MediaDevice& device, QLabel& caption, QTimer& statusTicks);

// Status interval while a medium is published, in milliseconds.
inline constexpr int kStatusIntervalMs = 50;

} // namespace zelvora
