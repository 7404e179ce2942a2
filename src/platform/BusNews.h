#pragma once

#include <gst/gst.h>

#include "playback/MediaDevice.h"

namespace zelvora::platform {

// The media engine's bus filter, run on the thread that posts: end of stream,
// errors, finished state changes, new durations, tags that name the medium
// (title, artists, album) and the device's own reports pass to the bus; every other message is dropped, and released, here.
GstBusSyncReply KeepNews(GstBus* bus, GstMessage* message, gpointer);

// Takes the title, the artists and the album that a tag message tells into
// `into`; what it does not tell stays as it was.
void MergeTags(MediaTags& into, GstMessage* tagMessage);

} // namespace zelvora::platform
