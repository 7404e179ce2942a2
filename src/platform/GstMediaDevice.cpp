#include "platform/GstMediaDevice.h"

#include <algorithm>
#include <limits>

#include <QFile>

#include <gst/gst.h>

#include "base/FileNames.h"
#include "platform/BusNews.h"
#include "platform/Pipeline.h"
#include "platform/WarmUp.h"

namespace zelvora::platform {

namespace {

// A seek that has not completed by then has stalled (RealMedia files without
// an index say they can seek and then never deliver); the medium is reopened.
constexpr GstClockTime kSeekTimeout = 2 * GST_SECOND;
// After a seek the medium cannot get further than real time allows: the time
// spent playing since, plus 5 % for clocks that run fast, plus this. An end
// that comes sooner is not the real end (see endedTooSoon).
constexpr GstClockTime kPlayedSlack = 500 * GST_MSECOND;

// The worker's reports, posted on the medium's bus as application messages.
constexpr char kTaskNews[] = "zelvora-task";
enum Task : gint { kFailed, kShowingVideo, kMeasured, kSeekStarted, kSeeked };

void report(Pipeline* p, Task task, gboolean ok = TRUE, GstClockTime length = 0,
            GstClockTime start = 0)
{
    GstStructure* s = gst_structure_new(kTaskNews, "task", G_TYPE_INT, gint(task), "ok",
                                        G_TYPE_BOOLEAN, ok, "length", G_TYPE_UINT64, length,
                                        "start", G_TYPE_UINT64, start, nullptr);
    gst_bus_post(p->bus.get(), gst_message_new_application(GST_OBJECT(p->top.get()), s));
}

void reportMeasured(Pipeline* p) { report(p, kMeasured, TRUE, p->measureLength(), p->queryStart()); }

GstClockTime nowUs() { return static_cast<GstClockTime>(g_get_monotonic_time()); }

qint32 toMs(GstClockTime t)
{
    const GstClockTime ms = t / GST_MSECOND;
    return static_cast<qint32>(
        std::min<GstClockTime>(ms, static_cast<GstClockTime>(std::numeric_limits<qint32>::max())));
}

} // namespace

GstMediaDevice::GstMediaDevice(SinkChoice sinks, QObject* parent)
    : MediaDevice(parent), sinks_(sinks), spares_(std::make_shared<SparePipelines>())
{
    openTimeout_.setSingleShot(true);
    openTimeout_.setInterval(kOpenTimeout);
    connect(&openTimeout_, &QTimer::timeout, this, [this] { failOpen(QStringLiteral("timed out")); });
    durationWait_.setSingleShot(true);
    durationWait_.setInterval(kDurationWait);
    connect(&durationWait_, &QTimer::timeout, this, [this] {
        length_ = pipe_->queryDuration();
        opened();
    });
}

GstMediaDevice::~GstMediaDevice()
{
    spares_->close();
    retire();
}

// The bus is read on the event loop (Qt's event loop on Linux runs GLib's
// default main context): the news arrives on the thread that gives the
// commands, in the order it was posted, with no thread hop of our own, and
// removing the watch with the medium ends it, so that no news can reach a
// device or a medium that is gone.
struct BusReader {
    static gboolean onNews(GstBus*, GstMessage* msg, gpointer device)
    {
        static_cast<GstMediaDevice*>(device)->handle(msg);
        return G_SOURCE_CONTINUE;
    }
};

void GstMediaDevice::adopt(std::unique_ptr<Pipeline> pipe)
{
    pipe_ = std::move(pipe);
    worker_ = std::make_unique<Worker>();
    gst_bus_add_watch(pipe_->bus.get(), BusReader::onNews, this);
}

// Lets the medium go: its teardown waits for its streaming threads, which a
// stalled read may hold for good, so it runs on its worker, after whatever
// was given to it before.
void GstMediaDevice::retire()
{
    CancelAheadClaim(this);
    openTimeout_.stop();
    durationWait_.stop();
    if (pipe_) {
        gst_bus_remove_watch(pipe_->bus.get());
        Worker::retire(std::move(worker_), std::move(pipe_), spares_);
    }
    worker_.reset();
    phase_ = Phase::None;
    hidden_ = false;
    wishes_ = {};
    ended_ = seeking_ = seekUnderWay_ = endAfterSeek_ = checkEnd_ = false;
    seeksPending_ = 0;
    start_ = lastPosition_ = seekTarget_ = 0;
    playedUs_ = playingSinceUs_ = 0;
}

// `shown` false: the medium is opened again behind the scenes (to get past a
// fault), and goes on showing its length and state meanwhile.
void GstMediaDevice::startOpen(const QByteArray& file, Wishes wishes, bool shown)
{
    const GstClockTime knownLength = length_;
    retire();
    path_ = file;
    wishes_ = wishes;
    hidden_ = !shown;
    length_ = shown ? 0 : knownLength;
    phase_ = Phase::Prerolling;
    if (shown)
        setState(State::Opening);
    openTimeout_.start();

    // A device with the real outputs that has not opened anything yet takes
    // over the medium opened ahead, if it is this one, with the mute it has.
    const bool realOutputs =
        sinks_.audio == SinkChoice::Audio::Auto && sinks_.video == SinkChoice::Video::Auto;
    const bool first = std::exchange(fresh_, false);
    if (first && realOutputs
        && ClaimOpenedAhead(file, this, [this](std::unique_ptr<OpenedAhead> ahead) {
               takeOpenedAhead(std::move(ahead));
           }))
        return;
    beginPreroll();
}

void GstMediaDevice::beginPreroll()
{
    std::unique_ptr<Pipeline> reused = spares_->take();
    if (reused)
        reused->setMuted(muted());
    adopt(reused ? std::move(reused) : std::make_unique<Pipeline>(sinks_, muted()));
    Pipeline* p = pipe_.get();
    if (!p->valid()) {
        failOpen(QStringLiteral("no playbin"));
        return;
    }
    worker_->run([p, file = path_] {
        if (!p->setFile(file) || !p->startPreroll())
            report(p, kFailed);
    });
}

void GstMediaDevice::takeOpenedAhead(std::unique_ptr<OpenedAhead> ahead)
{
    if (phase_ != Phase::Prerolling || pipe_)
        return;
    if (!ahead) {
        beginPreroll();
        return;
    }
    adopt(std::move(ahead->pipe));
    pipe_->setMuted(muted());
    length_ = ahead->length;
    start_ = ahead->start;
    setTags(ahead->tags);
    // It was set playing ahead, for an open is followed by play; if what was
    // asked for meanwhile is not to play, it waits at the beginning instead.
    if (ahead->playing && wishes_.transport != Wish::Play) {
        worker_->run([p = pipe_.get()] { gst_element_set_state(p->top.get(), GST_STATE_PAUSED); });
        if (!wishes_.seek) {
            wishes_.seek = true;
            wishes_.seekTo = 0;
        }
    }
    opened();
}

void GstMediaDevice::handle(GstMessage* msg)
{
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_APPLICATION:
        if (gst_message_has_name(msg, kTaskNews))
            handleTask(gst_message_get_structure(msg));
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (phase_ == Phase::Prerolling)
            prerolled();
        else if (phase_ == Phase::ShowingVideo) {
            phase_ = Phase::Measuring;
            worker_->run([p = pipe_.get()] { reportMeasured(p); });
        }
        break;
    case GST_MESSAGE_TAG: {
        MediaTags told = tags();
        MergeTags(told, msg);
        setTags(told);
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        if (phase_ == Phase::Open || phase_ == Phase::AwaitingDuration) {
            if (const GstClockTime d = pipe_->queryDuration())
                length_ = d;
            if (phase_ == Phase::AwaitingDuration && length_)
                opened();
        }
        break;
    case GST_MESSAGE_ERROR: {
        g_autoptr(GError) error = nullptr;
        gst_message_parse_error(msg, &error, nullptr);
        const QString reason = QString::fromUtf8(error ? error->message : "error");
        // A medium that breaks while seeking gets another chance from the
        // start; one that breaks otherwise is closed.
        if (phase_ != Phase::Open)
            failOpen(reason);
        else if (seeking_)
            recover();
        else
            broke(reason);
        break;
    }
    case GST_MESSAGE_EOS:
        if (phase_ != Phase::Open)
            break;
        // An end reported before the worker started the seek is from before
        // the seek; one reported during it is where the seek led, and counts
        // once the seek is over.
        if (seeking_) {
            endAfterSeek_ = seekUnderWay_;
            break;
        }
        reachedEnd();
        break;
    default:
        break;
    }
}

void GstMediaDevice::reachedEnd()
{
    if (endedTooSoon()) {
        seekAfresh();
        return;
    }
    ended_ = true;
    halt();
    setState(State::Stopped);
    emit positionChanged(toMs(length_), toMs(length_));
    emit ended();
}

void GstMediaDevice::handleTask(const GstStructure* done)
{
    gint task = 0;
    gboolean ok = FALSE;
    guint64 length = 0;
    guint64 start = 0;
    gst_structure_get(done, "task", G_TYPE_INT, &task, "ok", G_TYPE_BOOLEAN, &ok, "length",
                      G_TYPE_UINT64, &length, "start", G_TYPE_UINT64, &start, nullptr);
    switch (task) {
    case kFailed:
        if (phase_ != Phase::Open)
            failOpen(QStringLiteral("cannot open"));
        break;
    case kShowingVideo:
        if (phase_ == Phase::Measuring)
            phase_ = Phase::ShowingVideo;
        break;
    case kMeasured:
        if (phase_ == Phase::Measuring)
            measured(length, start);
        break;
    case kSeekStarted:
        seekUnderWay_ = true;
        endAfterSeek_ = false;
        break;
    case kSeeked:
        if (phase_ != Phase::Open)
            break;
        seekUnderWay_ = false;
        if (!ok) {
            recover();
            break;
        }
        if (--seeksPending_ > 0)
            break;
        seeking_ = false;
        if (std::exchange(endAfterSeek_, false))
            reachedEnd();
        break;
    default:
        break;
    }
}

// Prerolled with the window-less video sink: a medium with pictures is
// prerolled again into the video window, which then shows them.
void GstMediaDevice::prerolled()
{
    phase_ = Phase::Measuring;
    worker_->run([p = pipe_.get()] {
        if (p->hasPictures() && p->useVideoWindow()) {
            // Posted first, so that it comes before the news of the preroll.
            report(p, kShowingVideo);
            if (!p->startPreroll())
                report(p, kFailed);
            return;
        }
        reportMeasured(p);
    });
}

void GstMediaDevice::measured(GstClockTime length, GstClockTime start)
{
    start_ = start;
    if (length)
        length_ = length;
    if (length) {
        opened();
        return;
    }
    phase_ = Phase::AwaitingDuration;
    durationWait_.start();
}

// The open has completed: what was asked for meanwhile applies now.
void GstMediaDevice::opened()
{
    phase_ = Phase::Open;
    hidden_ = false;
    openTimeout_.stop();
    durationWait_.stop();
    broken_.clear();
    const Wishes w = std::exchange(wishes_, Wishes{});
    if (w.seek)
        seekTo(w.seekTo, w.transport == Wish::Play);
    if (!w.checkEnd)
        checkEnd_ = false;
    switch (w.transport) {
    case Wish::Play:
        runPlaying(true);
        setState(State::Playing);
        break;
    case Wish::Pause:
        setState(State::Paused);
        break;
    case Wish::Stop:
        setState(State::Stopped);
        break;
    case Wish::None:
        if (state() == State::Opening || state() == State::Closed || state() == State::Playing)
            setState(State::Stopped);
        break;
    }
    emit positionChanged(position(), length());
}

void GstMediaDevice::failOpen(const QString& reason)
{
    retire();
    length_ = 0;
    setTags({});
    setState(State::Closed);
    emit failed(reason);
}

// The open medium broke while it played: "play" is to open it again where
// it was.
void GstMediaDevice::broke(const QString& reason)
{
    brokenAt_ = static_cast<GstClockTime>(std::max(0, position())) * GST_MSECOND;
    broken_ = path_;
    failOpen(reason);
}

bool GstMediaDevice::opening() const { return phase_ != Phase::None && phase_ != Phase::Open; }

void GstMediaDevice::runPlaying(bool on)
{
    // The medium is held where it is now, though the worker gets to it a
    // moment later: the position read here is the one it keeps showing.
    if (!on)
        position();
    worker_->run([p = pipe_.get(), on] {
        gst_element_set_state(p->top.get(), on ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    });
    if (on && !playingSinceUs_)
        playingSinceUs_ = nowUs();
    if (!on)
        halt();
}

void GstMediaDevice::seekTo(GstClockTime target, bool playOn)
{
    if (length_)
        target = std::min(target, length_);
    playOnRecovery_ = playOn;
    ended_ = false;
    seeking_ = true;
    ++seeksPending_;
    seekTarget_ = lastPosition_ = target;
    checkEnd_ = true;
    playedUs_ = 0;
    if (playingSinceUs_)
        playingSinceUs_ = nowUs();
    // The worker may wait for the seek: one that is refused, or never
    // completes within kSeekTimeout, is reported.
    worker_->run([p = pipe_.get(), to = start_ + target] {
        report(p, kSeekStarted);
        const bool accepted = gst_element_seek_simple(
            p->top.get(), GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            static_cast<gint64>(to));
        const bool done = accepted
            && gst_element_get_state(p->top.get(), nullptr, nullptr, kSeekTimeout)
                != GST_STATE_CHANGE_ASYNC;
        report(p, kSeeked, done);
    });
    emit positionChanged(toMs(target), toMs(length_));
}

// Stops the clock of endedTooSoon(); the engine is paused or at its end.
void GstMediaDevice::halt()
{
    if (playingSinceUs_) {
        playedUs_ += nowUs() - playingSinceUs_;
        playingSinceUs_ = 0;
    }
}

// Given an index that points into the middle of frames, the ASF demuxer
// stamps every packet after a seek past the end and so ends the medium at
// once. An end that comes before the medium could have got there is taken for
// that.
bool GstMediaDevice::endedTooSoon() const { return checkEnd_ && length_ && reachable() < length_; }

// How far the medium can have got since the last seek.
GstClockTime GstMediaDevice::reachable() const
{
    GstClockTime playedUsNow = playedUs_;
    if (playingSinceUs_)
        playedUsNow += nowUs() - playingSinceUs_;
    return seekTarget_ + playedUsNow * GST_USECOND / 100 * 105 + kPlayedSlack;
}

// Opens the medium afresh and goes back to where the last seek was headed.
// A fresh open is at the beginning without seeking, which serves prev, stop
// and play after the end; other targets are sought once more, and if the
// medium then ends early again, that end stands.
void GstMediaDevice::seekAfresh()
{
    Wishes w;
    w.transport = playing() ? Wish::Play : Wish::None;
    w.seek = seekTarget_ > 0;
    w.seekTo = seekTarget_;
    w.checkEnd = false;
    startOpen(path_, w, false);
}

// The engine refused or lost a seek: open the medium afresh so that the
// player is not left stuck, and play on if the user was heading that way.
void GstMediaDevice::recover()
{
    Wishes w;
    w.transport = playOnRecovery_ ? Wish::Play : Wish::None;
    startOpen(path_, w, false);
}

void GstMediaDevice::open(const QString& path)
{
    close();
    setFileName(path);
    startOpen(PathBytes(path), Wishes{}, true);
}

void GstMediaDevice::close()
{
    broken_.clear();
    retire();
    length_ = 0;
    setTags({});
    setState(State::Closed);
}

void GstMediaDevice::play()
{
    if (phase_ == Phase::Open) {
        if (ended_)
            seekTo(0, true);
        runPlaying(true);
        setState(State::Playing);
    } else if (opening()) {
        wishes_.transport = Wish::Play;
    } else if (!broken_.isEmpty()) {
        Wishes w;
        w.transport = Wish::Play;
        w.seek = brokenAt_ > 0;
        w.seekTo = brokenAt_;
        startOpen(broken_, w, true);
    }
}

void GstMediaDevice::pause()
{
    if (phase_ == Phase::Open) {
        runPlaying(false);
        setState(State::Paused);
    } else if (opening()) {
        wishes_.transport = Wish::Pause;
    }
}

void GstMediaDevice::stop()
{
    if (phase_ == Phase::Open) {
        runPlaying(false);
        seekTo(0, false);
        setState(State::Stopped);
    } else if (opening()) {
        wishes_.transport = Wish::Stop;
        wishes_.seek = false;
    } else {
        brokenAt_ = 0;
    }
}

void GstMediaDevice::prev()
{
    if (phase_ == Phase::Open) {
        // A medium that has ended waits at the beginning for "play".
        if (ended_)
            runPlaying(false);
        seekTo(0, playing());
    } else if (opening()) {
        wishes_.seek = true;
        wishes_.seekTo = 0;
    } else {
        brokenAt_ = 0;
    }
}

void GstMediaDevice::seek(qint32 ms)
{
    const GstClockTime to = static_cast<GstClockTime>(std::max<qint64>(ms, 0)) * GST_MSECOND;
    if (phase_ == Phase::Open) {
        if (ended_)
            runPlaying(false);
        seekTo(to, true);
    } else if (opening()) {
        wishes_.seek = true;
        wishes_.seekTo = to;
    } else {
        brokenAt_ = to;
    }
}

void GstMediaDevice::setMuted(bool muted)
{
    setMutedFlag(muted);
    if (pipe_)
        pipe_->setMuted(muted);
}

qint32 GstMediaDevice::length() const
{
    if (phase_ != Phase::Open)
        return hidden_ ? toMs(length_) : 0;
    if (!length_)
        length_ = pipe_->queryDuration();
    return toMs(length_);
}

qint32 GstMediaDevice::position() const
{
    if (phase_ != Phase::Open) {
        if (!hidden_)
            return 0;
        const GstClockTime at = wishes_.seek ? wishes_.seekTo : 0;
        return toMs(length_ ? std::min(at, length_) : at);
    }
    if (ended_)
        return toMs(length_);
    if (seeking_)
        return toMs(seekTarget_);
    // Held (paused, stopped, just opened): it stays where it was held.
    if (!playing())
        return toMs(lastPosition_);
    if (GstClockTime abs = 0; pipe_->queryPosition(&abs)) {
        const GstClockTime at = abs > start_ ? abs - start_ : 0;
        // A demuxer that is about to end too soon (see endedTooSoon) already
        // reports the end as the position; that is not shown.
        if (!checkEnd_ || at <= reachable())
            lastPosition_ = at;
    }
    if (length_)
        lastPosition_ = std::min(lastPosition_, length_);
    return toMs(lastPosition_);
}

bool GstMediaDevice::isOpen() const { return phase_ == Phase::Open; }

bool GstMediaDevice::atEnd() const { return phase_ == Phase::Open && ended_; }

bool GstMediaDevice::engineMuted() const
{
    if (!pipe_)
        return false;
    return pipe_->muted();
}

QString GstMediaDevice::synthSoundFont() const
{
    if (phase_ != Phase::Open)
        return {};
    const GstRef<GstElement> synth = pipe_->findByFactory("fluiddec");
    if (!synth)
        return {};
    g_autofree gchar* font = nullptr;
    g_object_get(synth.get(), "soundfont", &font, nullptr);
    return font ? QFile::decodeName(font) : QString();
}

} // namespace zelvora::platform
