/*
 * Free helpers that drive a media device directly: they pick a device type from a path's ending,
 * open and play a path, and show the now-playing caption while starting the status ticks.
 */
#include "playback/Transport.h"

#include <QDir>
#include <QLabel>
#include <QTimer>

#include "app/FileNames.h"
#include "playback/MediaDevice.h"

namespace zelvora {

QString DeviceTypeFor(const QString& path)
{
    const QString e = path.right(3);
    if (e == QLatin1String("DAT") || e == QLatin1String("dat"))
        return QStringLiteral("mpegvideo");
    if (e == QLatin1String("avi") || e == QLatin1String("AVI"))
        return QStringLiteral("avivideo");
    return {};
}

void OpenMedia(MediaDevice& device, const QString& path)
{
    device.open(path);
    device.play();
}

QString NowPlayingCaption(const QString& fileName)
{
    // With no separator lastIndexOf gives -1, so mid(0) keeps the whole name.
    const qsizetype slash = fileName.lastIndexOf(QDir::separator());
    return ShownPath(fileName.mid(slash + 1)) + QStringLiteral("   正在播放");
}

void ShowNowPlaying(MediaDevice& device, QLabel& caption, QTimer& statusTicks)
{
    caption.setText(NowPlayingCaption(device.fileName()));
    caption.adjustSize();
    statusTicks.start(kStatusIntervalMs);
}

} // namespace zelvora
