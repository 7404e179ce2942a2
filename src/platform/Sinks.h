#pragma once

#include <memory>

#include <gst/gst.h>

#include "platform/SinkChoice.h"

namespace zelvora::platform {

// Drops one reference of a GStreamer object.
struct GstUnref {
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};
template <typename T>
using GstRef = std::unique_ptr<T, GstUnref>;

// Starts GStreamer once per process.
void InitGStreamer();

// A sink that consumes the stream at the pace of the clock, so that time
// passes as it would with a real output.
GstRef<GstElement> MakeFakeSink();

// The audio output: the machine's real one for Auto when it has one, else a
// fake sink.
GstRef<GstElement> MakeAudioSink(SinkChoice::Audio choice);

// The video window, or null when there is none to be had (no display, or
// fake sinks asked for).
GstRef<GstElement> MakeVideoWindow(SinkChoice::Video choice);

// Finds out which audio output the machine has, once per process. Connecting
// to the sound server takes a while, so the warm-up does it ahead of the
// first open. The video window is looked for only when a medium has
// pictures: its plugin and display connection are not worth their memory
// to a player of sound.
void ProbeOutputs();

} // namespace zelvora::platform
