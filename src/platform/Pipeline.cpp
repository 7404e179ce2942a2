#include "platform/Pipeline.h"

#include <algorithm>
#include <vector>

#include <glib/gstdio.h>
#include <sys/stat.h>

#include "platform/BusNews.h"

namespace zelvora::platform {

namespace {

constexpr char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// FluidSynth's own gain of 0.2 leaves a plain melody near -30 dBFS. At 0.7 the
// demo tune peaks near -11 dBFS, and a busy four-part arrangement with drums
// still peaks below -1 dBFS, so ordinary MIDI files neither whisper nor clip.
constexpr double kSynthGain = 0.7;

// Runs on a streaming thread: it touches nothing but the new element.
void onElementSetup(GstElement*, GstElement* element, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || g_strcmp0(GST_OBJECT_NAME(factory), "fluiddec") != 0)
        return;
    if (g_file_test(kSoundFont, G_FILE_TEST_IS_REGULAR))
        g_object_set(element, "soundfont", kSoundFont, nullptr);
    g_object_set(element, "synth-gain", kSynthGain, nullptr);
}

// Every element inside `bin`, at any depth.
std::vector<GstRef<GstElement>> elementsOf(GstElement* bin)
{
    std::vector<GstRef<GstElement>> out;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    for (bool done = false; !done;) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK:
            out.emplace_back(GST_ELEMENT(g_value_dup_object(&item)));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            // The bin changed meanwhile: start over.
            out.clear();
            gst_iterator_resync(it);
            break;
        default:
            done = true;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return out;
}

// An MP3 without a Xing/VBRI header has no duration until its parser has seen
// about a second and a half of frames, which never happens while paused. The
// parser can already turn the file's size into time from the frames it has
// read, which is exact for constant bit rates.
GstClockTime estimateDuration(GstElement* playbin)
{
    const GType parseType = g_type_from_name("GstBaseParse");
    GstClockTime best = 0;
    for (const auto& e : elementsOf(playbin)) {
        if (!parseType || !g_type_is_a(G_OBJECT_TYPE(e.get()), parseType))
            continue;
        const GstRef<GstPad> sink(gst_element_get_static_pad(e.get(), "sink"));
        const GstRef<GstPad> src(gst_element_get_static_pad(e.get(), "src"));
        gint64 bytes = 0;
        gint64 t = 0;
        if (sink && src && gst_pad_peer_query_duration(sink.get(), GST_FORMAT_BYTES, &bytes)
            && bytes > 0
            && gst_pad_query_convert(src.get(), GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &t)
            && t > 0)
            best = std::max(best, static_cast<GstClockTime>(t));
    }
    return best;
}

} // namespace

Pipeline::Pipeline(SinkChoice s, bool muted) : sinks(s)
{
    InitGStreamer();
    GstElement* made = gst_element_factory_make("playbin", nullptr);
    if (!made)
        return;
    playbin.reset(GST_ELEMENT(gst_object_ref_sink(made)));
    if (const GstRef<GstElement> audio = MakeAudioSink(sinks.audio))
        g_object_set(playbin.get(), "audio-sink", audio.get(), nullptr);
    noVideo = MakeFakeSink();
    g_object_set(playbin.get(), "video-sink", noVideo.get(), nullptr);
    g_signal_connect(playbin.get(), "element-setup", G_CALLBACK(onElementSetup), nullptr);
    g_object_set(playbin.get(), "mute", muted ? TRUE : FALSE, nullptr);
    bus.reset(gst_element_get_bus(playbin.get()));
    gst_bus_set_sync_handler(bus.get(), KeepNews, nullptr, nullptr);
}

Pipeline::~Pipeline()
{
    if (playbin)
        gst_element_set_state(playbin.get(), GST_STATE_NULL);
}

void Pipeline::reset()
{
    if (!playbin)
        return;
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    g_autoptr(GstElement) video = nullptr;
    g_object_get(playbin.get(), "video-sink", &video, nullptr);
    if (video != noVideo.get())
        g_object_set(playbin.get(), "video-sink", noVideo.get(), nullptr);
}

bool Pipeline::setFile(const QByteArray& file)
{
    if (file.isEmpty() || !playbin)
        return false;
    g_autofree gchar* uri = gst_filename_to_uri(file.constData(), nullptr);
    if (!uri)
        return false;
    g_autofree gchar* local = g_filename_from_uri(uri, nullptr, nullptr);
    GStatBuf st;
    if (!local || g_stat(local, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    g_object_set(playbin.get(), "uri", uri, nullptr);
    return true;
}

bool Pipeline::startPreroll()
{
    return gst_element_set_state(playbin.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool Pipeline::hasPictures() const
{
    gint videoStreams = 0;
    g_object_get(playbin.get(), "n-video", &videoStreams, nullptr);
    return videoStreams > 0;
}

bool Pipeline::useVideoWindow()
{
    // Made on need: the display connection it opens costs tens of
    // milliseconds that a medium without pictures should not wait for.
    const GstRef<GstElement> window = MakeVideoWindow(sinks.video);
    if (!window)
        return false;
    gst_element_set_state(playbin.get(), GST_STATE_READY);
    g_object_set(playbin.get(), "video-sink", window.get(), nullptr);
    return true;
}

GstClockTime Pipeline::queryDuration() const
{
    gint64 d = 0;
    if (gst_element_query_duration(playbin.get(), GST_FORMAT_TIME, &d) && d > 0)
        return static_cast<GstClockTime>(d);
    return 0;
}

GstClockTime Pipeline::measureLength() const
{
    if (const GstClockTime d = queryDuration())
        return d;
    return estimateDuration(playbin.get());
}

GstClockTime Pipeline::queryStart() const
{
    gint64 pos = 0;
    if (gst_element_query_position(playbin.get(), GST_FORMAT_TIME, &pos) && pos > 0)
        return static_cast<GstClockTime>(pos);
    return 0;
}

GstRef<GstElement> Pipeline::findByFactory(const char* name) const
{
    if (!playbin)
        return nullptr;
    for (auto& e : elementsOf(playbin.get())) {
        GstElementFactory* f = gst_element_get_factory(e.get());
        if (f && g_strcmp0(GST_OBJECT_NAME(f), name) == 0)
            return std::move(e);
    }
    return nullptr;
}

bool WaitUntilPrerolled(Pipeline& pipe, GstClockTime timeout, MediaTags* tags)
{
    const GstClockTime deadline = g_get_monotonic_time() * GST_USECOND + timeout;
    for (;;) {
        const GstClockTime now = g_get_monotonic_time() * GST_USECOND;
        g_autoptr(GstMessage) msg = gst_bus_timed_pop_filtered(
            pipe.bus.get(), now < deadline ? deadline - now : 0,
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR
                                        | GST_MESSAGE_TAG));
        if (!msg)
            return false;
        if (GST_MESSAGE_TYPE(msg) != GST_MESSAGE_TAG)
            return GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ASYNC_DONE;
        if (tags)
            MergeTags(*tags, msg);
    }
}

namespace {

void runTask(gpointer data, gpointer)
{
    const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
}

} // namespace

Worker::Worker() : pool_(g_thread_pool_new(runTask, nullptr, 1, FALSE, nullptr)) {}

// The pool goes once the calls given to it have run; nothing waits for that.
Worker::~Worker() { g_thread_pool_free(pool_, FALSE, FALSE); }

void Worker::run(std::function<void()> task)
{
    g_thread_pool_push(pool_, new std::function<void()>(std::move(task)), nullptr);
}

void Worker::retire(std::unique_ptr<Worker> worker, std::unique_ptr<Pipeline> pipe,
                    std::shared_ptr<SparePipelines> spares)
{
    if (!worker)
        worker = std::make_unique<Worker>();
    Pipeline* doomed = pipe.release();
    worker->run([doomed, spares = std::move(spares)] {
        std::unique_ptr<Pipeline> down(doomed);
        down->reset();
        if (spares)
            spares->giveBack(std::move(down));
    });
}

std::unique_ptr<Pipeline> SparePipelines::take()
{
    const std::lock_guard<std::mutex> held(lock_);
    return std::move(spare_);
}

void SparePipelines::giveBack(std::unique_ptr<Pipeline> pipe)
{
    {
        const std::lock_guard<std::mutex> held(lock_);
        if (!closed_ && !spare_ && pipe && pipe->valid()) {
            spare_ = std::move(pipe);
            return;
        }
    }
    // Down already: destroying it does not wait.
    pipe.reset();
}

void SparePipelines::close()
{
    std::unique_ptr<Pipeline> gone;
    const std::lock_guard<std::mutex> held(lock_);
    closed_ = true;
    gone = std::move(spare_);
}

} // namespace zelvora::platform
