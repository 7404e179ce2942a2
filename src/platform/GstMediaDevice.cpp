#include "platform/GstMediaDevice.h"
#include "platform/BusNews.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QFile>

#include <glib/gstdio.h>
#include <gst/gst.h>
#include <sys/stat.h>

#include "base/FileNames.h"

namespace zelvora::platform {

namespace {

// A medium that has not prerolled by then is treated as broken. Bad files fail
// far sooner: GStreamer reports an error as soon as it gives up on them.
constexpr GstClockTime kOpenTimeout = 5 * GST_SECOND;
// Some streams learn their duration a moment after preroll; wait that long at
// most before settling for "unknown" (and asking again later).
constexpr GstClockTime kDurationWait = 300 * GST_MSECOND;
// Waiting for a pause to settle before the next command.
constexpr GstClockTime kStateWait = 1 * GST_SECOND;
// A seek that has not completed by then has stalled (RealMedia files without
// an index say they can seek and then never deliver); the medium is reopened.
constexpr gint64 kSeekTimeoutUs = 2 * G_USEC_PER_SEC;
// After a seek the medium cannot get further than real time allows: the time
// spent playing since, plus 5 % for clocks that run fast, plus this. An end
// that comes sooner is not the real end (see Engine::endedTooSoon).
constexpr GstClockTime kPlayedSlack = 500 * GST_MSECOND;

constexpr char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// FluidSynth's own gain of 0.2 leaves a plain melody near -30 dBFS. At 0.7 the
// demo tune peaks near -11 dBFS, and a busy four-part arrangement with drums
// still peaks below -1 dBFS, so ordinary MIDI files neither whisper nor clip.
constexpr double kSynthGain = 0.7;

void initGStreamer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        // mpg123 and libav's MP3 decoder share a rank here, and the tie goes
        // to libav by name; loading libav costs about 100 ms on the first
        // open. mpg123 decodes MP3 just as well, so let it win.
        if (GstPluginFeature* f =
                gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec")) {
            if (gst_plugin_feature_get_rank(f) < GST_RANK_PRIMARY)
                gst_plugin_feature_set_rank(f, GST_RANK_PRIMARY);
            gst_object_unref(f);
        }
    });
}

GstClockTime nowUs() { return static_cast<GstClockTime>(g_get_monotonic_time()); }

// A sink that consumes the stream at the pace of the clock, so that time
// passes as it would with a real output.
GstElement* makeFakeSink()
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink) {
        g_object_set(sink, "sync", TRUE, nullptr);
        gst_object_ref_sink(sink);
    }
    return sink;
}

// Whether a sink from `factory` can reach READY here (a sound server or X
// display answers).
bool sinkWorks(const char* factory)
{
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink)
        return false;
    gst_object_ref_sink(sink);
    const bool ok = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return ok;
}

// The machine's outputs do not change while the player runs, so each is
// probed once per process (the warm-up usually does it before it is needed).
// Null means no real output: the stream goes to a fake sink.
const char* realAudioSink()
{
    static const char* factory = [] () -> const char* {
        for (const char* f : {"pulsesink", "alsasink"})
            if (sinkWorks(f))
                return f;
        return nullptr;
    }();
    return factory;
}

const char* realVideoSink()
{
    // The automatic video sink is slow to decide under a virtual display and
    // brings the process down when there is no display at all, so the choice
    // is made here: X video where the display offers it, else plain X (not
    // probed: getting it to READY alone takes 30 to 60 ms), and a window-less
    // sink when there is no display.
    static const char* factory = [] () -> const char* {
        const char* display = g_getenv("DISPLAY");
        if (!display || !*display)
            return nullptr;
        return sinkWorks("xvimagesink") ? "xvimagesink" : "ximagesink";
    }();
    return factory;
}

GstElement* makeSink(const char* factory)
{
    if (!factory)
        return makeFakeSink();
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink)
        return makeFakeSink();
    gst_object_ref_sink(sink);
    // With the sound server's default 200 ms of buffer the stream wakes the
    // player to refill it in small pieces, which costs about twice the CPU of
    // 400 ms in 50 ms pieces. Nothing waits on the depth: pause and mute act
    // on the server at once, and playing starts as soon as the first
    // piece is there.
    if (g_strcmp0(factory, "pulsesink") == 0)
        g_object_set(sink, "buffer-time", gint64(400000), "latency-time", gint64(50000), nullptr);
    return sink;
}

GstElement* chooseAudioSink(SinkChoice::Audio choice)
{
    return makeSink(choice == SinkChoice::Audio::Auto ? realAudioSink() : nullptr);
}

// The video window, or null when there is none to be had (no display, or
// fake sinks asked for).
GstElement* chooseVideoWindow(SinkChoice::Video choice)
{
    const char* factory = choice == SinkChoice::Video::Auto ? realVideoSink() : nullptr;
    if (!factory)
        return nullptr;
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (sink)
        gst_object_ref_sink(sink);
    return sink;
}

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

// Every element inside `bin`, at any depth, each with a reference that the
// caller drops.
std::vector<GstElement*> elementsOf(GstElement* bin)
{
    std::vector<GstElement*> out;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    for (bool done = false; !done;) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK:
            out.push_back(GST_ELEMENT(g_value_dup_object(&item)));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            // The bin changed meanwhile: start over.
            for (GstElement* e : out)
                gst_object_unref(e);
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

qint32 toMs(GstClockTime t)
{
    const GstClockTime ms = t / GST_MSECOND;
    return static_cast<qint32>(
        std::min<GstClockTime>(ms, static_cast<GstClockTime>(std::numeric_limits<qint32>::max())));
}

} // namespace

// The device reads the bus only when asked for its position or given a
// command, so it keeps just the news it acts on rather than let tags, state
// changes and QoS reports pile up in between. A handler that drops a message
// owns it: a dropped message that is not released keeps its source element,
// and with it the whole chain of elements built for the medium, alive for
// good.
GstBusSyncReply KeepNews(GstBus*, GstMessage* msg, gpointer)
{
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_DURATION_CHANGED:
        return GST_BUS_PASS;
    default:
        gst_message_unref(msg);
        return GST_BUS_DROP;
    }
}

struct GstMediaDevice::Engine {
    explicit Engine(SinkChoice s) : sinks(s) {}
    ~Engine();

    bool ensurePlaybin();
    // `pictures` false: a medium with pictures is not opened (it needs the
    // video window, which only the device's own thread sets up).
    bool openPath(QByteArray file, bool pictures = true);
    bool hasPictures() const;
    bool showVideo(GstClockTime timeout);
    void reset();
    void drain();
    void handle(GstMessage* msg);
    void setState(GstState state);
    void seekTo(GstClockTime target, bool playOnRecovery);
    void recover();
    bool ready();
    void play();
    bool pause();
    void halt();
    GstClockTime reachable() const;
    bool endedTooSoon() const;
    void seekAfresh();
    GstClockTime queryDuration() const;
    GstClockTime estimateDuration() const;
    GstElement* findByFactory(const char* name) const;

    SinkChoice sinks;
    GstElement* playbin = nullptr;
    GstBus* bus = nullptr;
    // The X video sinks cost 50 to 120 ms on every open, even of a medium
    // without pictures: the engine consults its video sink while it plugs
    // decoders together, and the sink opens and closes its display each time.
    // So every medium is opened with a window-less video sink, and one that
    // turns out to have pictures is switched over to the real window.
    GstElement* noVideo = nullptr;
    GstElement* videoWindow = nullptr; // null when there is no display
    bool showingVideo = false;
    bool muted = false;

    // The open medium. Times are on the medium's own timeline, which starts at
    // `base` on the engine's (MPEG program streams start some way past 0).
    QByteArray path;
    bool open = false;
    bool ended = false;
    GstClockTime length = 0; // 0 while unknown
    GstClockTime base = 0;
    GstClockTime lastPosition = 0;

    bool seeking = false;
    GstClockTime seekTarget = 0;
    GstClockTime seekStartedUs = 0;
    bool playOnRecovery = false;

    // Watch over the end that follows a seek; see endedTooSoon().
    bool checkEnd = false;
    GstClockTime playedUs = 0;       // wall time spent playing since the seek
    GstClockTime playingSinceUs = 0; // when playing last began; 0 while not
    bool playing() const { return playingSinceUs != 0; }
};

GstMediaDevice::Engine::~Engine()
{
    if (playbin) {
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(bus);
        gst_object_unref(playbin);
    }
    if (noVideo)
        gst_object_unref(noVideo);
    if (videoWindow)
        gst_object_unref(videoWindow);
}

bool GstMediaDevice::Engine::ensurePlaybin()
{
    if (playbin)
        return true;
    initGStreamer();
    GstElement* bin = gst_element_factory_make("playbin", nullptr);
    if (!bin)
        return false;
    playbin = GST_ELEMENT(gst_object_ref_sink(bin));

    GstElement* audio = chooseAudioSink(sinks.audio);
    if (audio) {
        g_object_set(playbin, "audio-sink", audio, nullptr);
        gst_object_unref(audio);
    }
    noVideo = makeFakeSink();
    g_object_set(playbin, "video-sink", noVideo, nullptr);

    g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr);
    g_object_set(playbin, "mute", muted ? TRUE : FALSE, nullptr);
    bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, KeepNews, nullptr, nullptr);
    return true;
}

void GstMediaDevice::Engine::reset()
{
    // Going to NULL also flushes the bus, so nothing from this medium is read
    // as news about the next one.
    if (playbin)
        gst_element_set_state(playbin, GST_STATE_NULL);
    open = ended = seeking = checkEnd = false;
    length = base = lastPosition = seekTarget = 0;
    playedUs = playingSinceUs = 0;
}

// Prerolled with the window-less video sink: a medium with pictures is
// prerolled again into the video window, which then shows them.
bool GstMediaDevice::Engine::showVideo(GstClockTime timeout)
{
    if (!hasPictures())
        return true;
    // Made on first need: the display connection it opens costs tens of
    // milliseconds that a medium without pictures should not wait for.
    if (!videoWindow)
        videoWindow = chooseVideoWindow(sinks.video);
    if (!videoWindow)
        return true;
    gst_element_set_state(playbin, GST_STATE_READY);
    g_object_set(playbin, "video-sink", videoWindow, nullptr);
    showingVideo = true;
    const GstStateChangeReturn ret = gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (ret == GST_STATE_CHANGE_FAILURE)
        return false;
    if (ret != GST_STATE_CHANGE_ASYNC)
        return true;
    GstMessage* msg = gst_bus_timed_pop_filtered(
        bus, timeout, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    const bool prerolled = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ASYNC_DONE;
    if (msg)
        gst_message_unref(msg);
    return prerolled;
}

GstClockTime GstMediaDevice::Engine::queryDuration() const
{
    gint64 d = 0;
    if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &d) && d > 0)
        return static_cast<GstClockTime>(d);
    return 0;
}

GstElement* GstMediaDevice::Engine::findByFactory(const char* name) const
{
    if (!playbin)
        return nullptr;
    GstElement* found = nullptr;
    for (GstElement* e : elementsOf(playbin)) {
        GstElementFactory* f = gst_element_get_factory(e);
        if (!found && f && g_strcmp0(GST_OBJECT_NAME(f), name) == 0)
            found = e;
        else
            gst_object_unref(e);
    }
    return found;
}

// An MP3 without a Xing/VBRI header has no duration until its parser has seen
// about a second and a half of frames, which never happens while paused. The
// parser can already turn the file's size into time from the frames it has
// read, which is exact for constant bit rates.
GstClockTime GstMediaDevice::Engine::estimateDuration() const
{
    const GType parseType = g_type_from_name("GstBaseParse");
    GstClockTime best = 0;
    for (GstElement* e : elementsOf(playbin)) {
        if (parseType && g_type_is_a(G_OBJECT_TYPE(e), parseType)) {
            GstPad* sink = gst_element_get_static_pad(e, "sink");
            GstPad* src = gst_element_get_static_pad(e, "src");
            gint64 bytes = 0;
            gint64 t = 0;
            if (sink && src && gst_pad_peer_query_duration(sink, GST_FORMAT_BYTES, &bytes)
                && bytes > 0
                && gst_pad_query_convert(src, GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &t)
                && t > 0)
                best = std::max(best, static_cast<GstClockTime>(t));
            if (sink)
                gst_object_unref(sink);
            if (src)
                gst_object_unref(src);
        }
        gst_object_unref(e);
    }
    return best;
}

bool GstMediaDevice::Engine::hasPictures() const
{
    gint videoStreams = 0;
    g_object_get(playbin, "n-video", &videoStreams, nullptr);
    return videoStreams > 0;
}

bool GstMediaDevice::Engine::openPath(QByteArray file, bool pictures)
{
    reset();
    path.clear();
    if (file.isEmpty() || !ensurePlaybin())
        return false;
    if (showingVideo) {
        g_object_set(playbin, "video-sink", noVideo, nullptr);
        showingVideo = false;
    }

    // Always a file: text that looks like a URL is a (relative) file name
    // here, and must never reach the network or another protocol.
    gchar* uri = gst_filename_to_uri(file.constData(), nullptr);
    if (!uri)
        return false;
    // Only regular, non-empty files: a FIFO or a device would block the
    // reader, and an empty file cannot be anything.
    gchar* local = g_filename_from_uri(uri, nullptr, nullptr);
    GStatBuf st;
    const bool usable = local && g_stat(local, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    g_free(local);
    if (!usable) {
        g_free(uri);
        return false;
    }
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);

    const GstClockTime deadline = nowUs() + kOpenTimeout / GST_USECOND;
    const auto remaining = [deadline]() -> GstClockTime {
        const GstClockTime now = nowUs();
        return now >= deadline ? 0 : (deadline - now) * GST_USECOND;
    };

    const GstStateChangeReturn ret = gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (ret == GST_STATE_CHANGE_FAILURE) {
        reset();
        return false;
    }
    if (ret == GST_STATE_CHANGE_ASYNC) {
        GstMessage* msg = gst_bus_timed_pop_filtered(
            bus, remaining(),
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
        const bool prerolled = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ASYNC_DONE;
        if (msg)
            gst_message_unref(msg);
        if (!prerolled) {
            reset();
            return false;
        }
    }

    if ((!pictures && hasPictures()) || !showVideo(remaining())) {
        reset();
        return false;
    }

    open = true;
    path = std::move(file);
    length = queryDuration();
    if (!length)
        length = estimateDuration();
    if (!length) {
        GstMessage* msg = gst_bus_timed_pop_filtered(
            bus, std::min(kDurationWait, remaining()),
            static_cast<GstMessageType>(GST_MESSAGE_DURATION_CHANGED | GST_MESSAGE_ERROR));
        const bool failed = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR;
        if (msg)
            gst_message_unref(msg);
        if (failed) {
            reset();
            return false;
        }
        length = queryDuration();
    }

    // MPEG program streams open some way into the engine's timeline (about
    // 0.47 s); the medium's own time counts from there.
    gint64 pos = 0;
    if (gst_element_query_position(playbin, GST_FORMAT_TIME, &pos) && pos > 0)
        base = static_cast<GstClockTime>(pos);
    return true;
}

void GstMediaDevice::Engine::handle(GstMessage* msg)
{
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
        // An end reported while a seek is under way is from before the seek.
        if (seeking)
            break;
        if (endedTooSoon()) {
            seekAfresh();
            break;
        }
        ended = true;
        halt();
        break;
    case GST_MESSAGE_ERROR:
        // A medium that breaks while seeking gets another chance from the
        // start; one that breaks otherwise is closed.
        if (seeking)
            recover();
        else
            reset();
        break;
    case GST_MESSAGE_ASYNC_DONE:
        seeking = false;
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (const GstClockTime d = queryDuration())
            length = d;
        break;
    default:
        break;
    }
}

void GstMediaDevice::Engine::drain()
{
    while (open) {
        GstMessage* msg = gst_bus_pop(bus);
        if (!msg)
            break;
        handle(msg);
        gst_message_unref(msg);
    }
    if (open && seeking && nowUs() - seekStartedUs > static_cast<GstClockTime>(kSeekTimeoutUs))
        recover();
}

void GstMediaDevice::Engine::setState(GstState state)
{
    const GstStateChangeReturn ret = gst_element_set_state(playbin, state);
    // A pause settles within moments; wait for it, so that its completion is
    // not later taken for the completion of a seek that follows.
    if (ret != GST_STATE_CHANGE_ASYNC || seeking)
        return;
    const GstClockTime deadline = nowUs() + kStateWait / GST_USECOND;
    while (open) {
        const GstClockTime now = nowUs();
        if (now >= deadline)
            break;
        GstMessage* msg = gst_bus_timed_pop(bus, (deadline - now) * GST_USECOND);
        if (!msg)
            break;
        const bool settled = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ASYNC_DONE;
        if (!settled)
            handle(msg);
        gst_message_unref(msg);
        if (settled)
            break;
    }
}

void GstMediaDevice::Engine::seekTo(GstClockTime target, bool playOn)
{
    if (length)
        target = std::min(target, length);
    const bool accepted = gst_element_seek_simple(
        playbin, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        static_cast<gint64>(base + target));
    playOnRecovery = playOn;
    if (!accepted) {
        recover();
        return;
    }
    ended = false;
    seeking = true;
    seekTarget = lastPosition = target;
    seekStartedUs = nowUs();
    checkEnd = true;
    playedUs = 0;
    if (playingSinceUs)
        playingSinceUs = seekStartedUs;
}

void GstMediaDevice::Engine::play()
{
    setState(GST_STATE_PLAYING);
    if (!playingSinceUs)
        playingSinceUs = nowUs();
}

// Reads the news; whether there is a medium to give commands to.
bool GstMediaDevice::Engine::ready()
{
    drain();
    return open;
}

// Holds the medium where it is; false when it broke meanwhile and is closed.
bool GstMediaDevice::Engine::pause()
{
    setState(GST_STATE_PAUSED);
    halt();
    return open;
}

// Stops the clock of endedTooSoon(); the engine is paused or at its end.
void GstMediaDevice::Engine::halt()
{
    if (playingSinceUs) {
        playedUs += nowUs() - playingSinceUs;
        playingSinceUs = 0;
    }
}

// Given an index that points into the middle of frames, the ASF demuxer
// stamps every packet after a seek past the end and so ends the medium at
// once. An end that comes before the medium could have got there is taken for
// that.
bool GstMediaDevice::Engine::endedTooSoon() const
{
    return checkEnd && length && reachable() < length;
}

// How far the medium can have got since the last seek.
GstClockTime GstMediaDevice::Engine::reachable() const
{
    GstClockTime playedUsNow = playedUs;
    if (playingSinceUs)
        playedUsNow += nowUs() - playingSinceUs;
    return seekTarget + playedUsNow * GST_USECOND / 100 * 105 + kPlayedSlack;
}

// Opens the medium afresh and goes back to where the last seek was headed.
// A fresh open is at the beginning without seeking, which serves prev, stop
// and play after the end; other targets are sought once more, and if the
// medium then ends early again, that end stands.
void GstMediaDevice::Engine::seekAfresh()
{
    const GstClockTime target = seekTarget;
    const bool wasPlaying = playing();
    playOnRecovery = wasPlaying;
    if (!openPath(path))
        return;
    if (target > 0)
        seekTo(target, wasPlaying);
    checkEnd = false;
    if (open && wasPlaying)
        play();
}

// The engine refused or lost a seek: open the medium afresh so that the
// player is not left stuck, and play on if the user was heading that way.
void GstMediaDevice::Engine::recover()
{
    const QByteArray file = path;
    const bool resume = playOnRecovery;
    if (openPath(file) && resume)
        play();
}

namespace {

// Opens a fraction of a second of MP3 silence, held in memory, as far as the
// first picture of sound and closes it again. The first open in a process is
// several times slower than later ones: plugins load, and type finding and
// autoplugging do their one-time set-up. This pays for all of that.
void prerollSilence()
{
    // Eight MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz): a header and a
    // body of zeros, which decodes to silence.
    QByteArray frames;
    for (int i = 0; i < 8; ++i)
        frames += QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\0');
    const QByteArray uri = "data:audio/mpeg;base64," + frames.toBase64();

    GstElement* bin = gst_element_factory_make("playbin", nullptr);
    if (!bin)
        return;
    gst_object_ref_sink(bin);
    GstElement* audio = makeFakeSink();
    GstElement* video = makeFakeSink();
    g_object_set(bin, "audio-sink", audio, "video-sink", video, "uri", uri.constData(), nullptr);
    gst_object_unref(audio);
    gst_object_unref(video);
    if (gst_element_set_state(bin, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        GstBus* bus = gst_element_get_bus(bin);
        if (GstMessage* msg = gst_bus_timed_pop_filtered(
                bus, 2 * GST_SECOND,
                static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)))
            gst_message_unref(msg);
        gst_object_unref(bus);
    }
    gst_element_set_state(bin, GST_STATE_NULL);
    gst_object_unref(bin);
}

// The medium the program was started with, being opened on the warm-up
// thread for the first device that opens it. Never destroyed: an engine
// nobody took stays until the process ends.
struct HeadStart {
    std::mutex lock;
    std::condition_variable done;
    QByteArray file;   // empty: nothing was or is being opened ahead
    bool opening = false;
    std::unique_ptr<GstMediaDevice::Engine> engine;
};

HeadStart& headStart()
{
    static HeadStart* h = new HeadStart;
    return *h;
}

// The engine opened ahead, once it is done, when it holds `file`; anything
// else opened ahead is closed. Only the first call has anything to give.
std::unique_ptr<GstMediaDevice::Engine> takeHeadStart(const QByteArray& file)
{
    HeadStart& h = headStart();
    std::unique_lock<std::mutex> held(h.lock);
    if (h.file.isEmpty())
        return nullptr;
    h.done.wait(held, [&h] { return !h.opening; });
    std::unique_ptr<GstMediaDevice::Engine> engine = std::move(h.engine);
    const bool same = h.file == file;
    h.file.clear();
    held.unlock();
    return same ? std::move(engine) : nullptr;
}

} // namespace

void WarmUpMediaEngine(const QString& medium)
{
    // Starting GStreamer, finding the outputs and the one-time costs of a
    // first open add up to tens of milliseconds. Done on a thread of their
    // own while the window toolkit starts, they are mostly over by the time
    // the first medium is opened; an open that comes sooner waits for
    // GStreamer's start-up and does the rest itself. The medium the program
    // was started with is opened there and then, which also pays those
    // one-time costs.
    const QByteArray file = PathBytes(medium);
    if (!file.isEmpty()) {
        HeadStart& h = headStart();
        const std::lock_guard<std::mutex> held(h.lock);
        h.file = file;
        h.opening = true;
    }
    std::thread([file] {
        initGStreamer();
        if (file.isEmpty()) {
            prerollSilence();
        } else {
            auto engine = std::make_unique<GstMediaDevice::Engine>(SinkChoice{});
            engine->openPath(file, false);
            HeadStart& h = headStart();
            {
                const std::lock_guard<std::mutex> held(h.lock);
                h.engine = std::move(engine);
                h.opening = false;
            }
            h.done.notify_all();
        }
        realAudioSink();
        realVideoSink();
    }).detach();
}

GstMediaDevice::GstMediaDevice(SinkChoice sinks, QObject* parent)
    : MediaDevice(parent), engine_(std::make_unique<Engine>(sinks))
{
}

GstMediaDevice::~GstMediaDevice() = default;

qint32 GstMediaDevice::length() const
{
    Engine& e = *engine_;
    e.drain();
    if (!e.open)
        return 0;
    if (!e.length)
        e.length = e.queryDuration();
    return toMs(e.length);
}

qint32 GstMediaDevice::position() const
{
    Engine& e = *engine_;
    e.drain();
    if (!e.open)
        return 0;
    if (e.ended)
        return toMs(e.length);
    if (e.seeking)
        return toMs(e.seekTarget);
    gint64 pos = 0;
    if (gst_element_query_position(e.playbin, GST_FORMAT_TIME, &pos) && pos >= 0) {
        const auto abs = static_cast<GstClockTime>(pos);
        e.lastPosition = abs > e.base ? abs - e.base : 0;
    }
    // A demuxer that is about to end too soon (see endedTooSoon) already
    // reports the end as the position; that is not shown.
    if (e.checkEnd)
        e.lastPosition = std::min(e.lastPosition, e.reachable());
    if (e.length)
        e.lastPosition = std::min(e.lastPosition, e.length);
    return toMs(e.lastPosition);
}

bool GstMediaDevice::isOpen() const { return engine_->open; }

bool GstMediaDevice::atEnd() const
{
    engine_->drain();
    return engine_->open && engine_->ended;
}

bool GstMediaDevice::engineMuted() const
{
    if (!engine_->playbin)
        return false;
    gboolean mute = FALSE;
    g_object_get(engine_->playbin, "mute", &mute, nullptr);
    return mute;
}

QString GstMediaDevice::synthSoundFont() const
{
    if (!engine_->open)
        return {};
    GstElement* synth = engine_->findByFactory("fluiddec");
    if (!synth)
        return {};
    gchar* font = nullptr;
    g_object_get(synth, "soundfont", &font, nullptr);
    gst_object_unref(synth);
    const QString result = font ? QFile::decodeName(font) : QString();
    g_free(font);
    return result;
}

// Until the engine reports on its own, the state is read back after every
// command.
void GstMediaDevice::reportState()
{
    const Engine& e = *engine_;
    if (!e.open)
        setState(State::Closed);
    else if (e.playing())
        setState(State::Playing);
    else
        setState(State::Paused);
}

void GstMediaDevice::close()
{
    if (engine_->open)
        engine_->reset();
    reportState();
}

void GstMediaDevice::open(const QString& path)
{
    close();
    setFileName(path);
    const QByteArray file = PathBytes(path);
    // A device with the real outputs that has not opened anything yet takes
    // over the medium opened ahead, if it is this one, with the mute it has.
    const bool fresh = !engine_->playbin && engine_->sinks.audio == SinkChoice::Audio::Auto
        && engine_->sinks.video == SinkChoice::Video::Auto;
    if (fresh) {
        if (std::unique_ptr<Engine> ahead = takeHeadStart(file)) {
            engine_ = std::move(ahead);
            setMuted(muted());
            if (engine_->open) {
                reportState();
                return;
            }
        }
    }
    engine_->openPath(file);
    reportState();
    if (!engine_->open)
        emit failed(QStringLiteral("cannot open"));
}

void GstMediaDevice::play()
{
    Engine& e = *engine_;
    if (e.ready()) {
        if (e.ended)
            e.seekTo(0, true);
        if (e.open)
            e.play();
    }
    reportState();
}

void GstMediaDevice::pause()
{
    Engine& e = *engine_;
    if (e.ready())
        e.pause();
    reportState();
}

void GstMediaDevice::stop()
{
    Engine& e = *engine_;
    if (e.ready() && e.pause())
        e.seekTo(0, false);
    reportState();
}

void GstMediaDevice::prev()
{
    Engine& e = *engine_;
    // A medium that has ended waits at the beginning for "play".
    if (e.ready() && !(e.ended && !e.pause()))
        e.seekTo(0, e.playing());
    reportState();
}

void GstMediaDevice::seek(qint32 ms)
{
    Engine& e = *engine_;
    if (e.ready() && !(e.ended && !e.pause())) {
        const qint64 to = std::max<qint64>(ms, 0);
        e.seekTo(static_cast<GstClockTime>(to) * GST_MSECOND, true);
    }
    reportState();
}

void GstMediaDevice::setMuted(bool muted)
{
    setMutedFlag(muted);
    engine_->muted = muted;
    if (engine_->playbin)
        g_object_set(engine_->playbin, "mute", muted ? TRUE : FALSE, nullptr);
}

} // namespace zelvora::platform
