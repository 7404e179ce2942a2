#include "platform/WarmUp.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/FileNames.h"
#include "platform/AudioOutput.h"
#include "platform/DirectAudio.h"
#include "platform/GstMediaDevice.h"
#include "platform/InstanceLock.h"

namespace zelvora::platform {

namespace {

constexpr GstClockTime inClockTime(std::chrono::milliseconds t) { return t.count() * GST_MSECOND; }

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

    Pipeline pipe(SinkChoice{SinkChoice::Audio::Fake, SinkChoice::Video::Fake}, false);
    if (!pipe.valid())
        return;
    g_object_set(pipe.top.get(), "uri", uri.constData(), nullptr);
    if (pipe.startPreroll())
        WaitUntilPrerolled(pipe, 2 * GST_SECOND);
}

// Waits on this thread, as long as an open may take, for the medium just set
// going in `made` to preroll, and reads what the device needs of it. Media
// with pictures are left to the device, which sets up their window.
std::unique_ptr<OpenedAhead> awaitOpen(std::unique_ptr<Pipeline> made, bool playing)
{
    auto ahead = std::make_unique<OpenedAhead>();
    ahead->pipe = std::move(made);
    Pipeline& pipe = *ahead->pipe;
    if (!WaitUntilPrerolled(pipe, inClockTime(kOpenTimeout), &ahead->tags) || pipe.hasPictures())
        return nullptr;
    ahead->playing = playing;
    ahead->length = pipe.measureLength();
    if (!ahead->length) {
        g_autoptr(GstMessage) msg = gst_bus_timed_pop_filtered(
            pipe.bus.get(), inClockTime(kDurationWait),
            static_cast<GstMessageType>(GST_MESSAGE_DURATION_CHANGED | GST_MESSAGE_ERROR));
        if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR)
            return nullptr;
        ahead->length = pipe.queryDuration();
    }
    ahead->start = pipe.queryStart();
    return ahead;
}

// The common audio formats are linked into a sound output of their own,
// which the device then keeps, and with `play` they start playing at once,
// with nothing on the way waiting for the window toolkit. A second copy of
// the program plays nothing: it only tells the user that the first one
// runs, and ends. Everything else, and whatever the chain turns down after
// all (a part of it missing, a file that only looked like the format), is
// opened by the general player and waits for the device to play it.
std::unique_ptr<OpenedAhead> openAhead(const QByteArray& file, bool play)
{
    if (GstRef<GstElement> part = MakeDecodingPart(SniffAudio(file), file)) {
        auto output = std::make_shared<AudioOutput>(SinkChoice::Audio::Auto, false);
        if (output->valid()) {
            play = play && !AnotherInstanceRunning();
            output->attach(std::move(part), 0, play);
            if (auto ahead = awaitOpen(std::make_unique<Pipeline>(std::move(output)), play))
                return ahead;
        }
    }
    auto pipe = std::make_unique<Pipeline>(SinkChoice{}, false);
    if (!pipe->valid() || !pipe->setFile(file)
        || gst_element_set_state(pipe->top.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return nullptr;
    return awaitOpen(std::move(pipe), false);
}

// The medium opened ahead and who waits for it. Never destroyed: the warm-up
// thread may outlive everything else.
struct HeadStart {
    std::mutex lock;
    QByteArray file; // empty: nothing was or is being opened ahead
    bool opening = false;
    bool claimed = false;
    // Which head start the fields are about; a later one replaces them.
    unsigned generation = 0;
    std::unique_ptr<OpenedAhead> ahead;
    const void* owner = nullptr;
    QByteArray wanted;
    AheadHandler handler;
};

HeadStart& headStart()
{
    static HeadStart* h = new HeadStart;
    return *h;
}

void disposeOf(std::unique_ptr<OpenedAhead> ahead)
{
    if (ahead)
        Worker::retire(nullptr, std::move(ahead->pipe));
}

// On the main context: hands what was opened ahead to whoever claimed it.
gboolean deliver(gpointer)
{
    HeadStart& h = headStart();
    std::unique_lock<std::mutex> held(h.lock);
    if (h.opening)
        return G_SOURCE_REMOVE;
    std::unique_ptr<OpenedAhead> ahead = std::move(h.ahead);
    AheadHandler handler = std::move(h.handler);
    const bool same = h.file == h.wanted;
    h.handler = nullptr;
    h.owner = nullptr;
    held.unlock();
    if (!handler) {
        disposeOf(std::move(ahead));
        return G_SOURCE_REMOVE;
    }
    if (!same)
        disposeOf(std::move(ahead));
    handler(same ? std::move(ahead) : nullptr);
    return G_SOURCE_REMOVE;
}

// The medium opened ahead is handed over before the window's own work (its
// first paints, the effects' timers): the sound is waiting on it.
void deliverSoon() { g_idle_add_full(G_PRIORITY_HIGH, deliver, nullptr, nullptr); }

} // namespace

bool ClaimOpenedAhead(const QByteArray& file, const void* owner, AheadHandler handler)
{
    HeadStart& h = headStart();
    const std::lock_guard<std::mutex> held(h.lock);
    if (h.file.isEmpty() || h.claimed)
        return false;
    h.claimed = true;
    h.owner = owner;
    h.wanted = file;
    h.handler = std::move(handler);
    if (!h.opening)
        deliverSoon();
    return true;
}

void CancelAheadClaim(const void* owner)
{
    HeadStart& h = headStart();
    const std::lock_guard<std::mutex> held(h.lock);
    if (h.owner == owner && owner) {
        h.owner = nullptr;
        h.handler = nullptr;
    }
}

namespace {

// Whether a warm-up thread is still at work.
struct Running {
    std::mutex lock;
    std::condition_variable done;
    int threads = 0;
};

Running& running()
{
    static Running* r = new Running;
    return *r;
}

} // namespace

bool AwaitWarmUp(std::chrono::milliseconds limit)
{
    Running& r = running();
    std::unique_lock<std::mutex> held(r.lock);
    return r.done.wait_for(held, limit, [&r] { return r.threads == 0; });
}

void WarmUpMediaEngine(const QString& medium, bool playAhead)
{
    // Starting GStreamer, finding the outputs and the one-time costs of a
    // first open add up to tens of milliseconds. Done on a thread of their
    // own while the window toolkit starts, they are mostly over by the time
    // the first medium is opened. The medium the program was started with is
    // opened there and then, which also pays those one-time costs; the
    // device's first open of it takes it over.
    const QByteArray file = PathBytes(medium);
    std::unique_ptr<OpenedAhead> unclaimed;
    unsigned generation = 0;
    if (!file.isEmpty()) {
        // A new head start: whatever an earlier one left unclaimed goes.
        HeadStart& h = headStart();
        const std::lock_guard<std::mutex> held(h.lock);
        h.file = file;
        h.opening = true;
        generation = ++h.generation;
        h.claimed = false;
        h.owner = nullptr;
        h.handler = nullptr;
        unclaimed = std::move(h.ahead);
    }
    disposeOf(std::move(unclaimed));
    {
        const std::lock_guard<std::mutex> held(running().lock);
        ++running().threads;
    }
    std::thread([file, playAhead, generation] {
        InitGStreamer();
        if (file.isEmpty()) {
            prerollSilence();
        } else {
            std::unique_ptr<OpenedAhead> ahead = openAhead(file, playAhead);
            HeadStart& h = headStart();
            std::unique_lock<std::mutex> held(h.lock);
            if (h.generation != generation) {
                held.unlock();
                disposeOf(std::move(ahead));
            } else {
                h.ahead = std::move(ahead);
                h.opening = false;
                // Someone waits, or will claim it later (and then is told at once).
                if (h.claimed)
                    deliverSoon();
            }
        }
        ProbeOutputs();
        // Once the first medium has its sound, or the window is up: the
        // next track change should not wait for a plugin to load.
        LoadOutputPlugins();
        Running& r = running();
        const std::lock_guard<std::mutex> held(r.lock);
        --r.threads;
        r.done.notify_all();
    }).detach();
}

} // namespace zelvora::platform
