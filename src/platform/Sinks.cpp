#include "platform/Sinks.h"

#include <mutex>

#include <gst/pbutils/pbutils.h>

namespace zelvora::platform {

namespace {

// Whether a sink from `factory` can reach READY here (a sound server or X
// display answers). Given `connected`, one that does is handed over there,
// still connected, rather than taken down.
bool sinkWorks(const char* factory, GstRef<GstElement>* connected = nullptr)
{
    GstElement* made = gst_element_factory_make(factory, nullptr);
    if (!made)
        return false;
    GstRef<GstElement> sink(GST_ELEMENT(gst_object_ref_sink(made)));
    const bool ok = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    if (ok && connected) {
        *connected = std::move(sink);
        return true;
    }
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return ok;
}

// The machine's outputs do not change while the player runs, so each is
// probed once per process (the warm-up usually does it before it is needed).
// Null means no real output: the stream goes to a fake sink. When the probe
// is made for a stream that wants a sink now (`connected` given), that
// stream gets the sink that answered instead of connecting again; a sink
// kept for later could find its server gone by then.
const char* realAudioSink(GstRef<GstElement>* connected = nullptr)
{
    static std::once_flag probed;
    static const char* factory = nullptr;
    std::call_once(probed, [connected] {
        for (const char* f : {"pulsesink", "alsasink"})
            if (sinkWorks(f, connected)) {
                factory = f;
                return;
            }
    });
    return factory;
}

const char* realVideoSink()
{
    // The automatic video sink is slow to decide under a virtual display and
    // brings the process down when there is no display at all, so the choice
    // is made here: X video where the display offers it, else plain X (not
    // probed: getting it to READY alone takes 30 to 60 ms), and a window-less
    // sink when there is no display.
    static const char* factory = []() -> const char* {
        const char* display = g_getenv("DISPLAY");
        if (!display || !*display)
            return nullptr;
        return sinkWorks("xvimagesink") ? "xvimagesink" : "ximagesink";
    }();
    return factory;
}

GstRef<GstElement> makeOwned(const char* factory)
{
    GstElement* made = factory ? gst_element_factory_make(factory, nullptr) : nullptr;
    return GstRef<GstElement>(made ? GST_ELEMENT(gst_object_ref_sink(made)) : nullptr);
}

} // namespace

void InitGStreamer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        // So that a missing decoder can be named in words.
        gst_pb_utils_init();
        // mpg123 and libav's MP3 decoder share a rank here, and the tie goes
        // to libav by name; loading libav costs about 100 ms on the first
        // open. mpg123 decodes MP3 just as well, so let it win.
        g_autoptr(GstPluginFeature) f =
            gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec");
        if (f && gst_plugin_feature_get_rank(f) < GST_RANK_PRIMARY)
            gst_plugin_feature_set_rank(f, GST_RANK_PRIMARY);
    });
}

GstRef<GstElement> MakeFakeSink()
{
    GstRef<GstElement> sink = makeOwned("fakesink");
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

GstRef<GstElement> MakeAudioSink(SinkChoice::Audio choice)
{
    GstRef<GstElement> sink;
    const char* factory = choice == SinkChoice::Audio::Auto ? realAudioSink(&sink) : nullptr;
    if (!sink)
        sink = makeOwned(factory);
    if (!sink)
        return MakeFakeSink();
    // With the sound server's default 200 ms of buffer the stream wakes the
    // player to refill it in small pieces, which costs about twice the CPU of
    // 400 ms in 50 ms pieces. Nothing waits on the depth: pause and mute act
    // on the server at once, and playing starts as soon as the first
    // piece is there.
    if (g_strcmp0(factory, "pulsesink") == 0)
        g_object_set(sink.get(), "buffer-time", gint64(400000), "latency-time", gint64(50000),
                     nullptr);
    return sink;
}

GstRef<GstElement> MakeVideoWindow(SinkChoice::Video choice)
{
    return makeOwned(choice == SinkChoice::Video::Auto ? realVideoSink() : nullptr);
}

void ProbeOutputs()
{
    realAudioSink();
}

} // namespace zelvora::platform
