#include "platform/GstMediaDevice.h"

#include <algorithm>
#include <limits>

#include <QFile>
#include <QMetaObject>

#include <gst/gst.h>

#include "base/FileNames.h"
#include "base/Log.h"
#include "platform/AudioOutput.h"
#include "platform/BusNews.h"
#include "platform/DirectAudio.h"
#include "platform/Pipeline.h"
#include "platform/WarmUp.h"

namespace zelvora::platform {

namespace {

// How long the sound server has to answer a new connection when an open has
// timed out; one that runs answers within milliseconds.
constexpr std::chrono::milliseconds kServerAnswer{1000};

// A seek that has not completed by then has stalled (RealMedia files without
// an index say they can seek and then never deliver); the medium is reopened.
constexpr GstClockTime kSeekTimeout = 2 * GST_SECOND;
// After a seek the medium cannot get further than real time allows: the time
// spent playing since, plus 5 % for clocks that run fast, plus this. An end
// that comes sooner is not the real end (see endedTooSoon).
constexpr GstClockTime kPlayedSlack = 500 * GST_MSECOND;
// A position further than that past where real time allows is a leap of the
// sink's clock (see leapt()), not a clock that runs a little fast.
constexpr GstClockTime kLeapSlack = 2 * GST_SECOND;
// A position that stands still this long while the medium plays is stuck
// (see checkStill()); the sink's own start-up pause is shorter by far.
constexpr GstClockTime kStandStill = 4 * GST_SECOND;

// The worker's reports, posted on the medium's bus as application messages.
constexpr char kTaskNews[] = "zelvora-task";
enum Task : gint { kFailed, kShowingVideo, kMeasured, kSeekStarted, kSeeked };

void report(const std::shared_ptr<Pipeline>& p, Task task, gboolean ok = TRUE, GstClockTime length = 0,
            GstClockTime start = 0, const QString& reason = {})
{
    GstStructure* s = gst_structure_new(kTaskNews, "task", G_TYPE_INT, gint(task), "ok",
                                        G_TYPE_BOOLEAN, ok, "length", G_TYPE_UINT64, length,
                                        "start", G_TYPE_UINT64, start, "reason", G_TYPE_STRING,
                                        reason.toUtf8().constData(), nullptr);
    // A player taken back from the spares is down (in its NULL state), and
    // its bus drops what is posted until it goes up again: a report made
    // before that, as of a file refused before any state change, would be
    // lost and the open left to time out.
    gst_bus_set_flushing(p->bus.get(), FALSE);
    gst_bus_post(p->bus.get(), gst_message_new_application(GST_OBJECT(p->top.get()), s));
}

void reportMeasured(const std::shared_ptr<Pipeline>& p) { report(p, kMeasured, TRUE, p->measureLength(), p->queryStart()); }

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
    connect(&openTimeout_, &QTimer::timeout, this, &GstMediaDevice::openTimedOut);
    durationWait_.setSingleShot(true);
    durationWait_.setInterval(kDurationWait);
    connect(&durationWait_, &QTimer::timeout, this, [this] {
        m_.length = pipe_->queryDuration();
        opened();
    });
    stillWatch_.setInterval(1000);
    connect(&stillWatch_, &QTimer::timeout, this, &GstMediaDevice::checkStill);
}

GstMediaDevice::~GstMediaDevice()
{
    spares_->close();
    retire();
    dropOutput();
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

void GstMediaDevice::adopt(std::shared_ptr<Pipeline> pipe, std::shared_ptr<Worker> worker)
{
    pipe_ = std::move(pipe);
    worker_ = worker ? std::move(worker) : std::make_shared<Worker>();
    if (pipe_->valid()) {
        pipe_->setMuted(muted());
        gst_bus_add_watch(pipe_->bus.get(), BusReader::onNews, this);
    }
}

// Lets the medium go, with everything that lived as long as it. A playbin's
// teardown waits for its streaming threads, which a stalled read may hold
// for good, so it runs on its worker, after whatever was given to it before.
// A medium on the output stays linked there until the next takes its place,
// or close() releases it: the output and its stream go on.
void GstMediaDevice::retire()
{
    CancelAheadClaim(this);
    openTimeout_.stop();
    serverCheck_.cancel();
    durationWait_.stop();
    stillWatch_.stop();
    if (pipe_) {
        if (pipe_->valid())
            gst_bus_remove_watch(pipe_->bus.get());
        if (pipe_->isPlaybin())
            Worker::retire(std::move(worker_), std::move(pipe_), spares_);
    }
    pipe_.reset();
    worker_.reset();
    m_ = Medium{};
}

// Whether the kept output can take the next medium, making it when there is
// none. One whose worker is still at a call of the medium before (a seek
// held by a stalled read, say) is let go, and a new one made: the next
// medium must not queue behind a read that may never return.
bool GstMediaDevice::readyOutput()
{
    if (output_ && !outputWorker_->idle())
        dropOutput();
    if (!output_) {
        output_ = std::make_shared<AudioOutput>(sinks_.audio, muted());
        outputWorker_ = std::make_shared<Worker>();
    }
    if (output_->valid())
        return true;
    dropOutput();
    return false;
}

// The output goes down on its own worker, once the calls before have run.
void GstMediaDevice::dropOutput()
{
    if (!output_)
        return;
    outputWorker_->run([doomed = std::move(output_)]() mutable { doomed.reset(); });
    output_.reset();
    outputWorker_.reset();
}

bool GstMediaDevice::onOutput() const { return pipe_ && !pipe_->isPlaybin(); }

// `shown` false: the medium is opened again behind the scenes (to get past a
// fault), and goes on showing its length and state meanwhile.
void GstMediaDevice::startOpen(const QByteArray& file, Wishes wishes, bool shown)
{
    const GstClockTime knownLength = m_.length;
    const QByteArray path = file; // `file` may be the medium's own, which goes now
    retire();
    m_.path = path;
    m_.wishes = wishes;
    m_.hidden = !shown;
    m_.length = shown ? 0 : knownLength;
    m_.phase = Phase::Choosing;
    m_.generation = ++generations_;
    if (shown)
        setState(State::Opening);
    openTimeout_.start();

    // A device with the real outputs that has not opened anything yet takes
    // over the medium opened ahead, if it is this one, with the mute it has.
    const bool realOutputs =
        sinks_.audio == SinkChoice::Audio::Auto && sinks_.video == SinkChoice::Video::Auto;
    const bool first = std::exchange(fresh_, false);
    if (first && realOutputs
        && ClaimOpenedAhead(path, this, [this](std::unique_ptr<OpenedAhead> ahead) {
               takeOpenedAhead(std::move(ahead));
           }))
        return;
    chooseRoad();
}

// The output reads the file's first bytes on its worker, since a read may
// stall: a medium of the common audio formats is linked into it, and its
// news on the bus says so; anything else goes to a playbin.
void GstMediaDevice::chooseRoad()
{
    if (!readyOutput()) {
        beginPreroll();
        return;
    }
    adopt(std::make_shared<Pipeline>(output_), outputWorker_);
    m_.synced = false;
    worker_->run([out = output_, file = m_.path, generation = m_.generation] {
        if (GstRef<GstElement> part = MakeDecodingPart(SniffAudio(file), file))
            out->attach(std::move(part), generation, false);
        else
            out->release(generation);
    });
}

// The medium is not for the output after all (not one of its formats, or
// its chain turned it down): the general player takes it, with what was
// wished meanwhile.
void GstMediaDevice::useGeneralPlayer()
{
    gst_bus_remove_watch(pipe_->bus.get());
    pipe_.reset();
    worker_.reset();
    m_.synced = true;
    m_.playingAhead = false;
    beginPreroll();
}

void GstMediaDevice::beginPreroll()
{
    m_.phase = Phase::Prerolling;
    std::shared_ptr<Pipeline> reused = spares_->take();
    if (reused)
        reused->setMuted(muted());
    adopt(reused ? std::move(reused) : std::make_shared<Pipeline>(sinks_, muted()), nullptr);
    const std::shared_ptr<Pipeline> p = pipe_;
    if (!p->valid()) {
        failOpen(QStringLiteral("the media engine has no player (GStreamer's playbin is missing)"));
        return;
    }
    worker_->run([p, file = m_.path] {
        QString why;
        if (!p->setFile(file, &why))
            report(p, kFailed, FALSE, 0, 0, why);
        else if (!p->startPreroll())
            report(p, kFailed);
    });
}

void GstMediaDevice::takeOpenedAhead(std::unique_ptr<OpenedAhead> ahead)
{
    if (m_.phase != Phase::Choosing || pipe_)
        return;
    if (!ahead) {
        chooseRoad();
        return;
    }
    std::shared_ptr<Pipeline> pipe = std::move(ahead->pipe);
    if (!pipe->isPlaybin()) {
        dropOutput();
        output_ = pipe->output;
        outputWorker_ = std::make_shared<Worker>();
    }
    const bool playbin = pipe->isPlaybin();
    adopt(std::move(pipe), playbin ? nullptr : outputWorker_);
    m_.length = ahead->length;
    m_.start = ahead->start;
    m_.playingAhead = ahead->playing;
    // It has played since before the device took it over, for a time not
    // known here.
    m_.watchLeaps = !ahead->playing;
    setTags(ahead->tags);
    opened();
}

void GstMediaDevice::handle(GstMessage* msg)
{
    // The output's bus carries the news of the media before this one, up to
    // its news of this open.
    unsigned generation = 0;
    bool linked = false;
    if (ReadOutputNews(msg, &generation, &linked)) {
        handleOutputNews(generation, linked);
        return;
    }
    if (!m_.synced)
        return;
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_APPLICATION:
        if (gst_message_has_name(msg, kTaskNews))
            handleTask(gst_message_get_structure(msg));
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (m_.phase == Phase::Prerolling)
            prerolled();
        else if (m_.phase == Phase::ShowingVideo) {
            m_.phase = Phase::Measuring;
            worker_->run([p = pipe_] { reportMeasured(p); });
        }
        break;
    case GST_MESSAGE_TAG: {
        MediaTags told = tags();
        MergeTags(told, msg);
        setTags(told);
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        if (m_.phase == Phase::Open || m_.phase == Phase::AwaitingDuration) {
            if (const GstClockTime d = pipe_->queryDuration())
                m_.length = d;
            if (m_.phase == Phase::AwaitingDuration && m_.length)
                opened();
        }
        break;
    case GST_MESSAGE_ELEMENT:
        if (const QString plugin = MissingPlugin(msg); !plugin.isEmpty()) {
            qCDebug(lcEngine).noquote() << QFile::decodeName(m_.path) + ':' << "needs" << plugin;
            if (!m_.missing.contains(plugin))
                m_.missing << plugin;
        }
        break;
    case GST_MESSAGE_ERROR: {
        const QString reason = FailureReason(msg, m_.missing);
        qCDebug(lcEngine).noquote() << QFile::decodeName(m_.path) + ':' << FailureDetail(msg);
        // Whatever broke on the output (its sink lost the sound server, say)
        // may have left it unfit for the next medium: a new one is made.
        // What its chain could not open may still play in the general player.
        if (onOutput()) {
            dropOutput();
            if (m_.phase != Phase::Open) {
                useGeneralPlayer();
                break;
            }
        }
        // A medium that breaks while seeking gets another chance from the
        // start; one that breaks otherwise is closed.
        if (m_.phase != Phase::Open)
            failOpen(reason);
        else if (m_.seeking)
            recover();
        else
            broke(reason);
        break;
    }
    case GST_MESSAGE_EOS:
        if (m_.phase != Phase::Open)
            break;
        // An end reported before the worker started the seek is from before
        // the seek; one reported during it is where the seek led, and counts
        // once the seek is over.
        if (m_.seeking) {
            m_.endAfterSeek = m_.seekUnderWay;
            break;
        }
        reachedEnd();
        break;
    default:
        break;
    }
}

void GstMediaDevice::handleOutputNews(unsigned generation, bool linked)
{
    if (!onOutput() || m_.synced || generation != m_.generation)
        return;
    m_.synced = true;
    if (linked)
        m_.phase = Phase::Prerolling;
    else
        useGeneralPlayer();
}

void GstMediaDevice::reachedEnd()
{
    if (endedTooSoon()) {
        seekAfresh();
        return;
    }
    // A sink whose stream lived through a stall of the server during the open
    // plays by a clock that ran on meanwhile, and may leap to the end of a
    // short medium at once: opened afresh, on a new output, it plays.
    if (m_.serverStalled && !m_.leapt && endedAtOnce()) {
        Wishes w;
        w.watchLeaps = false;
        playOnAfresh(m_.seekTarget, w);
        return;
    }
    if (endedAtOnce()) {
        failOpen(QStringLiteral("ends as soon as it starts, though it says it lasts %1 ms")
                     .arg(toMs(m_.length)));
        return;
    }
    // A sink that leaps (see leapt()) may leap past the end.
    if (m_.length && !m_.leapt && leapt(m_.length)) {
        m_.leapt = true;
        resumeAfterLeap();
        return;
    }
    m_.ended = true;
    halt();
    setState(State::Stopped);
    emit positionChanged(toMs(m_.length), toMs(m_.length));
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
        if (m_.phase != Phase::Open) {
            const gchar* reason = gst_structure_get_string(done, "reason");
            failOpen(reason && *reason ? QString::fromUtf8(reason) : QStringLiteral("cannot open"));
        }
        break;
    case kShowingVideo:
        if (m_.phase == Phase::Measuring)
            m_.phase = Phase::ShowingVideo;
        break;
    case kMeasured:
        if (m_.phase == Phase::Measuring)
            measured(length, start);
        break;
    case kSeekStarted:
        m_.seekUnderWay = true;
        m_.endAfterSeek = false;
        break;
    case kSeeked:
        if (m_.phase != Phase::Open)
            break;
        m_.seekUnderWay = false;
        if (!ok) {
            recover();
            break;
        }
        if (--m_.seeksPending > 0)
            break;
        m_.seeking = false;
        if (std::exchange(m_.endAfterSeek, false))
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
    m_.phase = Phase::Measuring;
    worker_->run([p = pipe_] {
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
    m_.start = start;
    if (length)
        m_.length = length;
    if (length) {
        opened();
        return;
    }
    m_.phase = Phase::AwaitingDuration;
    durationWait_.start();
}

// The open has completed: what was asked for meanwhile applies now.
void GstMediaDevice::opened()
{
    m_.phase = Phase::Open;
    m_.hidden = false;
    openTimeout_.stop();
    durationWait_.stop();
    broken_.clear();
    Wishes w = std::exchange(m_.wishes, Wishes{});
    // Set playing ahead, for an open is followed by play; if what was asked
    // for meanwhile is not to play, it waits at the beginning instead.
    if (std::exchange(m_.playingAhead, false) && w.transport != Wish::Play) {
        worker_->run([p = pipe_] { gst_element_set_state(p->top.get(), GST_STATE_PAUSED); });
        if (!w.seek) {
            w.seek = true;
            w.seekTo = 0;
        }
    }
    if (w.seek)
        seekTo(w.seekTo, w.transport == Wish::Play);
    if (!w.checkEnd)
        m_.checkEnd = false;
    if (!w.watchLeaps)
        m_.watchLeaps = false;
    if (!w.watchStill)
        m_.watchStill = false;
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

// An open that has not completed in kOpenTimeout is given up, unless the
// sound server is what holds it up: a server that stalls (stopped, or busy
// for good) takes every call the sinks make and answers none, and any medium
// would time out alike meanwhile. Then the medium is not to blame, and is
// not given up: it waits as it is, and goes on as soon as the server does.
// Giving it up would leave its sink's calls held
// on threads of their own, and the streams they were opening on the server
// once it went on. The server is asked again at each timeout, so that a
// medium whose own read stalls meanwhile still fails. A server that answers
// again after it was silent gives the open its whole time once more from
// then: the calls it held are only now being answered.
void GstMediaDevice::openTimedOut()
{
    serverCheck_.ask(kServerAnswer, [this, generation = m_.generation](bool silent) {
        if (!opening() || m_.generation != generation)
            return;
        if (!silent && std::exchange(m_.awaitingServer, false)) {
            openTimeout_.start();
            return;
        }
        if (!silent) {
            failOpen(QStringLiteral("the open did not finish within %1 s")
                         .arg(kOpenTimeout.count() / 1000));
            return;
        }
        m_.serverStalled = true;
        if (!std::exchange(m_.awaitingServer, true))
            qCWarning(lcEngine).noquote()
                << QStringLiteral("the sound server does not answer; \"%1\" waits for it")
                       .arg(QFile::decodeName(m_.path));
        openTimeout_.start();
    });
}

void GstMediaDevice::failOpen(const QString& reason)
{
    // An output that did not get its medium going in time may be held by a
    // read that stalled.
    if (onOutput())
        dropOutput();
    retire();
    m_.length = 0;
    setTags({});
    setState(State::Closed);
    emit failed(reason);
}

// The open medium broke while it played: "play" is to open it again where
// it was.
void GstMediaDevice::broke(const QString& reason)
{
    brokenAt_ = static_cast<GstClockTime>(std::max(0, position())) * GST_MSECOND;
    broken_ = m_.path;
    failOpen(reason);
}

bool GstMediaDevice::opening() const { return m_.phase != Phase::None && m_.phase != Phase::Open; }

void GstMediaDevice::runPlaying(bool on)
{
    // The medium is held where it is now, though the worker gets to it a
    // moment later: the position read here is the one it keeps showing.
    if (!on)
        position();
    worker_->run([p = pipe_, on] {
        gst_element_set_state(p->top.get(), on ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    });
    if (on && !m_.playingSinceUs)
        m_.playingSinceUs = nowUs();
    if (on)
        stillWatch_.start();
    else
        halt();
}

void GstMediaDevice::seekTo(GstClockTime target, bool playOn)
{
    if (m_.length)
        target = std::min(target, m_.length);
    m_.playOnRecovery = playOn;
    m_.ended = false;
    m_.seeking = true;
    ++m_.seeksPending;
    m_.seekTarget = m_.lastPosition = target;
    m_.onTimeUs = 0;
    m_.stillSinceUs = 0;
    m_.checkEnd = true;
    m_.playedUs = 0;
    if (m_.playingSinceUs)
        m_.playingSinceUs = nowUs();
    // The worker may wait for the seek: one that is refused, or never
    // completes within kSeekTimeout, is reported.
    worker_->run([p = pipe_, to = m_.start + target] {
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
    emit positionChanged(toMs(target), toMs(m_.length));
}

// Stops the clock of endedTooSoon(); the engine is paused or at its end.
void GstMediaDevice::halt()
{
    m_.onTimeUs = 0;
    m_.stillSinceUs = 0;
    stillWatch_.stop();
    if (m_.playingSinceUs) {
        m_.playedUs += nowUs() - m_.playingSinceUs;
        m_.playingSinceUs = 0;
    }
}

// Given an index that points into the middle of frames, the ASF demuxer
// stamps every packet after a seek past the end and so ends the medium at
// once. An end that comes before the medium could have got there is taken for
// that.
bool GstMediaDevice::endedTooSoon() const { return m_.checkEnd && m_.length && reachable() < m_.length; }

// A broken medium can say it lasts minutes and end before a sample of it
// plays; starting it again would end the same way, over and over. An end
// within kAtOnce of playing, with more than kAtOnceGap of it said to be left
// still, is taken for that. A medium that really is that short never meets it.
bool GstMediaDevice::endedAtOnce() const
{
    constexpr GstClockTime kAtOnce = 100 * GST_MSECOND;
    constexpr GstClockTime kAtOnceGap = GST_SECOND;
    GstClockTime playedUs = m_.playedUs;
    if (m_.playingSinceUs)
        playedUs += nowUs() - m_.playingSinceUs;
    return m_.length > m_.seekTarget + kAtOnceGap && playedUs * GST_USECOND < kAtOnce;
}

// How far the medium can have got since the last seek.
GstClockTime GstMediaDevice::reachable() const
{
    GstClockTime playedUsNow = m_.playedUs;
    if (m_.playingSinceUs)
        playedUsNow += nowUs() - m_.playingSinceUs;
    return m_.seekTarget + playedUsNow * GST_USECOND / 100 * 105 + kPlayedSlack;
}

// Opens the medium afresh and goes back to where the last seek was headed.
// A fresh open is at the beginning without seeking, which serves prev, stop
// and play after the end; other targets are sought once more, and if the
// medium then ends early again, that end stands.
void GstMediaDevice::seekAfresh()
{
    Wishes w;
    w.transport = playing() ? Wish::Play : Wish::None;
    w.seek = m_.seekTarget > 0;
    w.seekTo = m_.seekTarget;
    w.checkEnd = false;
    startOpen(m_.path, w, false);
}

// The engine refused or lost a seek: open the medium afresh so that the
// player is not left stuck, and play on if the user was heading that way.
void GstMediaDevice::recover()
{
    Wishes w;
    w.transport = m_.playOnRecovery ? Wish::Play : Wish::None;
    startOpen(m_.path, w, false);
}

// A sink on the sound server plays by the server stream's clock, which runs
// on through a stall of the server (stopped, say), and once the server goes
// on the sink skips as far into the medium as the stall lasted, to catch up.
// Meanwhile the position stands still, and then it runs ahead: further on,
// since it was last read no further than real time allows, than real time
// allows. The player reads it every status tick; the readings while it stood
// still keep that reference up to date.
bool GstMediaDevice::leapt(GstClockTime at) const
{
    if (!m_.watchLeaps || !playing() || m_.seeking)
        return false;
    const GstClockTime now = nowUs();
    if (!m_.onTimeUs) {
        m_.onTimeAt = m_.lastPosition;
        m_.onTimeUs = m_.playingSinceUs;
    }
    const GstClockTime sinceUs = now - m_.onTimeUs;
    if (at <= m_.onTimeAt + sinceUs * GST_USECOND) {
        m_.onTimeAt = at;
        m_.onTimeUs = now;
        return false;
    }
    return at > m_.onTimeAt + sinceUs * GST_USECOND / 100 * 105 + kLeapSlack;
}

// The medium is opened afresh where the sound stopped (where it was read last
// on time), and plays on. Its
// sink goes, and its stream on the server with it: the stream's clock has
// leapt for good. A medium that leaps again is left to it, so that a sink
// that keeps leaping cannot have the medium opened over and over.
void GstMediaDevice::resumeAfterLeap()
{
    if (m_.phase != Phase::Open || !m_.leapt)
        return;
    Wishes w;
    w.watchLeaps = false;
    playOnAfresh(m_.onTimeAt, w);
}

// Opens the medium afresh behind the scenes, on a new output if it played on
// the kept one, and plays on from `at`.
void GstMediaDevice::playOnAfresh(GstClockTime at, Wishes w)
{
    w.transport = Wish::Play;
    w.seek = at > 0;
    w.seekTo = at;
    if (onOutput())
        dropOutput();
    startOpen(m_.path, w, false);
}

// The kept output can stand still for good while it says it plays: after the
// sound server stalled at a track change, its clock has been seen to read a
// time far past any real one and hold there, its position to stay at naught
// and the end never to come. The sound also stops, for real, while the
// server stalls, and goes on with it: so the server is asked first, and only
// when it answers is the medium opened afresh where it stood, on a new
// output. A medium that stands still again is left to it.
void GstMediaDevice::checkStill()
{
    if (!standingStill() || serverCheck_.asking())
        return;
    serverCheck_.ask(kServerAnswer, [this, generation = m_.generation](bool silent) {
        if (m_.generation != generation || silent || !standingStill())
            return;
        resumeStandingStill();
    });
}

// Whether the open medium plays, and its position has read the same for
// kStandStill; reads it afresh.
bool GstMediaDevice::standingStill() const
{
    if (m_.phase != Phase::Open || !m_.watchStill || !playing() || m_.seeking || m_.ended
        || m_.leapt)
        return false;
    (void)position();
    return !m_.leapt && m_.stillSinceUs && (nowUs() - m_.stillSinceUs) * GST_USECOND >= kStandStill;
}

void GstMediaDevice::resumeStandingStill()
{
    qCWarning(lcEngine).noquote() << QStringLiteral("\"%1\" stood still at %2 ms while playing; "
                                                    "opened afresh there")
                                         .arg(QFile::decodeName(m_.path))
                                         .arg(toMs(m_.lastPosition));
    Wishes w;
    w.watchStill = false;
    playOnAfresh(m_.lastPosition, w);
}

void GstMediaDevice::open(const QString& path)
{
    closeMedium();
    setFileName(path);
    startOpen(PathBytes(path), Wishes{}, true);
}

// Closing silences the output, which keeps its stream for the next medium;
// an open needs no such step, since linking the next medium cuts off the
// one before at once.
void GstMediaDevice::close()
{
    const bool wasOnOutput = onOutput();
    closeMedium();
    if (wasOnOutput && output_)
        outputWorker_->run([out = output_, generation = ++generations_] { out->release(generation); });
}

void GstMediaDevice::closeMedium()
{
    broken_.clear();
    retire();
    setTags({});
    setState(State::Closed);
}

void GstMediaDevice::play()
{
    if (m_.phase == Phase::Open) {
        if (m_.ended)
            seekTo(0, true);
        runPlaying(true);
        setState(State::Playing);
    } else if (opening()) {
        m_.wishes.transport = Wish::Play;
        // On the output the sound need not wait for the open to complete:
        // it starts as soon as the first samples are through.
        if (onOutput() && !m_.playingAhead) {
            m_.playingAhead = true;
            worker_->run([out = output_, generation = m_.generation] { out->playIfCurrent(generation); });
        }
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
    if (m_.phase == Phase::Open) {
        runPlaying(false);
        setState(State::Paused);
    } else if (opening()) {
        m_.wishes.transport = Wish::Pause;
    }
}

void GstMediaDevice::stop()
{
    if (m_.phase == Phase::Open) {
        runPlaying(false);
        seekTo(0, false);
        setState(State::Stopped);
    } else if (opening()) {
        m_.wishes.transport = Wish::Stop;
        m_.wishes.seek = false;
    } else {
        brokenAt_ = 0;
    }
}

void GstMediaDevice::prev()
{
    if (m_.phase == Phase::Open) {
        // A medium that has ended waits at the beginning for "play".
        if (m_.ended)
            runPlaying(false);
        seekTo(0, playing());
    } else if (opening()) {
        m_.wishes.seek = true;
        m_.wishes.seekTo = 0;
    } else {
        brokenAt_ = 0;
    }
}

void GstMediaDevice::seek(qint32 ms)
{
    const GstClockTime to = static_cast<GstClockTime>(std::max<qint64>(ms, 0)) * GST_MSECOND;
    if (m_.phase == Phase::Open) {
        if (m_.ended)
            runPlaying(false);
        seekTo(to, true);
    } else if (opening()) {
        m_.wishes.seek = true;
        m_.wishes.seekTo = to;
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
    if (m_.phase != Phase::Open)
        return m_.hidden ? toMs(m_.length) : 0;
    if (!m_.length)
        m_.length = pipe_->queryDuration();
    return toMs(m_.length);
}

qint32 GstMediaDevice::position() const
{
    if (m_.phase != Phase::Open) {
        if (!m_.hidden)
            return 0;
        const GstClockTime at = m_.wishes.seek ? m_.wishes.seekTo : 0;
        return toMs(m_.length ? std::min(at, m_.length) : at);
    }
    if (m_.ended)
        return toMs(m_.length);
    if (m_.seeking)
        return toMs(m_.seekTarget);
    // Held (paused, stopped, just opened): it stays where it was held.
    if (!playing())
        return toMs(m_.lastPosition);
    if (GstClockTime abs = 0; pipe_->queryPosition(&abs)) {
        const GstClockTime at = abs > m_.start ? abs - m_.start : 0;
        // A demuxer that is about to end too soon (see endedTooSoon) already
        // reports the end as the position; that is not shown, nor a leap.
        if (!m_.checkEnd || at <= reachable()) {
            if (!leapt(at)) {
                m_.lastPosition = at;
            } else if (!std::exchange(m_.leapt, true)) {
                // Read as a reading is, from wherever: the medium is opened
                // afresh from the event loop.
                auto* self = const_cast<GstMediaDevice*>(this);
                QMetaObject::invokeMethod(self, [self] { self->resumeAfterLeap(); },
                                          Qt::QueuedConnection);
            }
        }
    }
    if (m_.length)
        m_.lastPosition = std::min(m_.lastPosition, m_.length);
    if (!m_.stillSinceUs || m_.lastPosition != m_.stillAt) {
        m_.stillAt = m_.lastPosition;
        m_.stillSinceUs = nowUs();
    }
    return toMs(m_.lastPosition);
}

bool GstMediaDevice::playsThroughOutput() const { return m_.phase == Phase::Open && onOutput(); }

bool GstMediaDevice::isOpen() const { return m_.phase == Phase::Open; }

bool GstMediaDevice::atEnd() const { return m_.phase == Phase::Open && m_.ended; }

bool GstMediaDevice::engineMuted() const
{
    if (!pipe_)
        return false;
    return pipe_->muted();
}

QString GstMediaDevice::synthSoundFont() const
{
    if (m_.phase != Phase::Open)
        return {};
    const GstRef<GstElement> synth = pipe_->findByFactory("fluiddec");
    if (!synth)
        return {};
    g_autofree gchar* font = nullptr;
    g_object_get(synth.get(), "soundfont", &font, nullptr);
    return font ? QFile::decodeName(font) : QString();
}

} // namespace zelvora::platform
