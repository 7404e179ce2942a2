#pragma once

#include <gst/gst.h>

namespace zelvora::platform {

// The media engine's bus filter, run on streaming threads: end of stream,
// errors, finished state changes and new durations pass to the bus; every
// other message is dropped, and released, here.
GstBusSyncReply KeepNews(GstBus* bus, GstMessage* message, gpointer);

} // namespace zelvora::platform
