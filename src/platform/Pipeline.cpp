#include "platform/Pipeline.h"

#include <algorithm>
#include <vector>

#include <glib/gstdio.h>
#include <sys/stat.h>

#include "platform/AudioOutput.h"
#include "platform/BusNews.h"
#include "platform/MidiCheck.h"
#include "platform/RealMediaCheck.h"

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
    top.reset(GST_ELEMENT(gst_object_ref_sink(made)));
    if (const GstRef<GstElement> audio = MakeAudioSink(sinks.audio))
        g_object_set(top.get(), "audio-sink", audio.get(), nullptr);
    noVideo = MakeFakeSink();
    g_object_set(top.get(), "video-sink", noVideo.get(), nullptr);
    g_signal_connect(top.get(), "element-setup", G_CALLBACK(onElementSetup), nullptr);
    setMuted(muted);
    bus.reset(gst_element_get_bus(top.get()));
    gst_bus_set_sync_handler(bus.get(), KeepNews, nullptr, nullptr);
}

Pipeline::Pipeline(std::shared_ptr<AudioOutput> out) : output(std::move(out))
{
    if (!output || !output->valid())
        return;
    const auto ref = [](const GstRef<GstElement>& e) {
        return GstRef<GstElement>(GST_ELEMENT(gst_object_ref(e.get())));
    };
    top = ref(output->pipeline);
    bus.reset(GST_BUS(gst_object_ref(output->bus.get())));
    sink = ref(output->sink);
    muter = ref(output->muter);
}

void Pipeline::setMuted(bool on)
{
    g_object_set(muter ? muter.get() : top.get(), "mute", on ? TRUE : FALSE, nullptr);
}

bool Pipeline::muted() const
{
    gboolean on = FALSE;
    g_object_get(muter ? muter.get() : top.get(), "mute", &on, nullptr);
    return on;
}

// The output goes on to the next medium; the medium's own part goes down
// when the next one takes its place.
Pipeline::~Pipeline()
{
    if (top && isPlaybin())
        gst_element_set_state(top.get(), GST_STATE_NULL);
}

void Pipeline::reset()
{
    if (!top || !isPlaybin())
        return;
    gst_element_set_state(top.get(), GST_STATE_NULL);
    g_autoptr(GstElement) video = nullptr;
    g_object_get(top.get(), "video-sink", &video, nullptr);
    if (video != noVideo.get())
        g_object_set(top.get(), "video-sink", noVideo.get(), nullptr);
}

bool Pipeline::setFile(const QByteArray& file, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (file.isEmpty())
        return refuse(QStringLiteral("no file named"));
    if (!top)
        return false;
    g_autofree gchar* uri = gst_filename_to_uri(file.constData(), nullptr);
    if (!uri)
        return refuse(QStringLiteral("not a file name"));
    g_autofree gchar* local = g_filename_from_uri(uri, nullptr, nullptr);
    GStatBuf st;
    if (!local || g_stat(local, &st) != 0)
        return refuse(QStringLiteral("no such file"));
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("not a regular file"));
    if (st.st_size <= 0)
        return refuse(QStringLiteral("an empty file"));
    if (isPlaybin()) {
        if (const auto trap = MidiFileTrap(local))
            return refuse(QStringLiteral("a damaged MIDI file (%1)").arg(*trap));
        if (const auto trap = RealMediaFileTrap(local))
            return refuse(QStringLiteral("a damaged RealMedia file (%1)").arg(*trap));
        g_object_set(top.get(), "uri", uri, nullptr);
        return true;
    }
    const GstRef<GstElement> source(gst_bin_get_by_name(GST_BIN(top.get()), "source"));
    if (!source)
        return false;
    g_object_set(source.get(), "location", local, nullptr);
    return true;
}

bool Pipeline::startPreroll()
{
    return gst_element_set_state(top.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool Pipeline::hasPictures() const
{
    if (!isPlaybin())
        return false;
    gint videoStreams = 0;
    g_object_get(top.get(), "n-video", &videoStreams, nullptr);
    return videoStreams > 0;
}

bool Pipeline::useVideoWindow()
{
    // Made on need: the display connection it opens costs tens of
    // milliseconds that a medium without pictures should not wait for.
    const GstRef<GstElement> window = isPlaybin() ? MakeVideoWindow(sinks.video) : nullptr;
    if (!window)
        return false;
    gst_element_set_state(top.get(), GST_STATE_READY);
    g_object_set(top.get(), "video-sink", window.get(), nullptr);
    return true;
}

GstClockTime Pipeline::queryDuration() const
{
    gint64 d = 0;
    if (gst_element_query_duration(top.get(), GST_FORMAT_TIME, &d) && d > 0)
        return static_cast<GstClockTime>(d);
    return 0;
}

bool Pipeline::queryPosition(GstClockTime* at) const
{
    // The chain's one sink answers at once; a bin asks every sink it has,
    // twenty times a second while the status is shown.
    gint64 pos = 0;
    if (!gst_element_query_position(sink ? sink.get() : top.get(), GST_FORMAT_TIME, &pos) || pos < 0)
        return false;
    *at = static_cast<GstClockTime>(pos);
    return true;
}

GstClockTime Pipeline::measureLength() const
{
    if (const GstClockTime d = queryDuration())
        return d;
    return estimateDuration(top.get());
}

GstClockTime Pipeline::queryStart() const
{
    // An output's timeline starts at naught for every medium.
    if (!isPlaybin())
        return 0;
    gint64 pos = 0;
    if (gst_element_query_position(top.get(), GST_FORMAT_TIME, &pos) && pos > 0)
        return static_cast<GstClockTime>(pos);
    return 0;
}

GstRef<GstElement> Pipeline::findByFactory(const char* name) const
{
    if (!top)
        return nullptr;
    for (auto& e : elementsOf(top.get())) {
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
    ++*pending_;
    g_thread_pool_push(pool_, new std::function<void()>([task = std::move(task), pending = pending_] {
                           task();
                           --*pending;
                       }),
                       nullptr);
}

void Worker::retire(std::shared_ptr<Worker> worker, std::shared_ptr<Pipeline> pipe,
                    std::shared_ptr<SparePipelines> spares)
{
    if (!worker)
        worker = std::make_shared<Worker>();
    worker->run([down = std::move(pipe), spares = std::move(spares)]() mutable {
        down->reset();
        if (spares)
            spares->giveBack(std::move(down));
    });
}

std::shared_ptr<Pipeline> SparePipelines::take()
{
    const std::lock_guard<std::mutex> held(lock_);
    return std::move(spare_);
}

void SparePipelines::giveBack(std::shared_ptr<Pipeline> pipe)
{
    {
        const std::lock_guard<std::mutex> held(lock_);
        // Only a playbin can take any medium.
        if (!closed_ && !spare_ && pipe && pipe->valid() && pipe->isPlaybin()) {
            spare_ = std::move(pipe);
            return;
        }
    }
    // Down already: destroying it does not wait.
    pipe.reset();
}

void SparePipelines::close()
{
    std::shared_ptr<Pipeline> gone;
    const std::lock_guard<std::mutex> held(lock_);
    closed_ = true;
    gone = std::move(spare_);
}

} // namespace zelvora::platform
