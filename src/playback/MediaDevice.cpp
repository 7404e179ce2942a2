/*
 * Holds the device's shared state and tags; each setter emits its change signal only when the new
 * value differs.
 */
#include "playback/MediaDevice.h"

namespace zelvora {

MediaDevice::MediaDevice(QObject* parent) : QObject(parent) {}

MediaDevice::~MediaDevice() = default;

void MediaDevice::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state);
}

void MediaDevice::setTags(const MediaTags& tags)
{
    if (tags == tags_)
        return;
    tags_ = tags;
    emit tagsChanged();
}

} // namespace zelvora
