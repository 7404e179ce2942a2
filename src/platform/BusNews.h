#pragma once

#include <gst/gst.h>

#include <QString>
#include <QStringList>

#include "playback/MediaDevice.h"

namespace zelvora::platform {

// The media engine's bus filter, run on the thread that posts: end of stream,
// errors, finished state changes, new durations, tags that name the medium
// (title, artists, album), the news of a missing decoder and the device's own
// reports pass to the bus; every other message is dropped, and released, here.
GstBusSyncReply KeepNews(GstBus* bus, GstMessage* message, gpointer);

// Takes the title, the artists and the album that a tag message tells into
// `into`; what it does not tell stays as it was.
void MergeTags(MediaTags& into, GstMessage* tagMessage);

// The plugin a missing-plugin message asks for, in words ("Windows Media
// Audio 8 decoder"); empty for any other message.
QString MissingPlugin(GstMessage* message);

// Why an error message kept a medium from playing, in plain words for the
// log: `missing` holds the plugins the medium was found to need and lack.
QString FailureReason(GstMessage* error, const QStringList& missing);

// The error's own words, its source element and GStreamer's debug detail.
QString FailureDetail(GstMessage* error);

} // namespace zelvora::platform
