#pragma once

#include <gst/gst.h>

namespace zelvora::platform {

// The media engine's bus filter, run on the thread that posts: end of stream,
// errors, finished state changes, new durations and the device's own reports
// pass to the bus; every other message is dropped, and released, here.
GstBusSyncReply KeepNews(GstBus* bus, GstMessage* message, gpointer);

} // namespace zelvora::platform
