#pragma once

#include <functional>
#include <memory>

#include <QByteArray>

#include "platform/Pipeline.h"
#include "playback/MediaDevice.h"

namespace zelvora::platform {

// The medium the program was started with, opened and prerolled on the
// warm-up thread.
struct OpenedAhead {
    std::unique_ptr<Pipeline> pipe;
    GstClockTime length = 0;
    GstClockTime start = 0;
    // Already playing: the program asked for it to be played at once.
    bool playing = false;
    // What its tags told while it was being opened.
    MediaTags tags;
};

// Called on the main context with the medium opened ahead, or null when
// what was opened ahead is not the medium asked for, or did not open.
using AheadHandler = std::function<void(std::unique_ptr<OpenedAhead>)>;

// For the first open of `file` by a device with the real outputs: whether a
// medium is being, or was, opened ahead. If so, `handler` gets it on the
// main context once the warm-up is done with it (never from within this
// call), unless CancelAheadClaim(`owner`) came first. Only the first call
// has anything to give.
bool ClaimOpenedAhead(const QByteArray& file, const void* owner, AheadHandler handler);
void CancelAheadClaim(const void* owner);

} // namespace zelvora::platform
