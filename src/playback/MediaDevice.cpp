#include "playback/MediaDevice.h"

namespace zelvora {

MediaDevice::MediaDevice(QObject* parent) : QObject(parent)
{
    statusTimer_.setTimerType(Qt::PreciseTimer);
    connect(&statusTimer_, &QTimer::timeout, this, &MediaDevice::statusUpdate);
}

MediaDevice::~MediaDevice() = default;

void MediaDevice::Command(const QString& word)
{
    if (word == QLatin1String("close")) doClose();
    else if (word == QLatin1String("open")) doOpen();
    else if (word == QLatin1String("play")) doPlay();
    else if (word == QLatin1String("pause")) doPause();
    else if (word == QLatin1String("stop")) doStop();
    else if (word == QLatin1String("prev")) doPrev();
    else if (word == QLatin1String("seek")) doSeek();
}

void MediaDevice::setSilent(bool silent)
{
    silent_ = silent;
    applySilent(silent);
}

void MediaDevice::setStatusInterval(int ms)
{
    statusInterval_ = ms;
    if (ms > 0)
        statusTimer_.start(ms);
    else
        statusTimer_.stop();
}

} // namespace zelvora
