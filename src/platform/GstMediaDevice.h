#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/SinkChoice.h"
#include "platform/SoundServer.h"
#include "playback/MediaDevice.h"

// The engine's own types, named without its headers.
struct _GstMessage;
struct _GstStructure;

namespace zelvora::platform {

// Starts the media engine in the background, so that the first open does not
// pay for it. Call it once, early; the device works without it. Given the
// medium the program was started with, it opens that at once, while the
// window toolkit starts: the first device to open the same medium takes it
// over ready to play. With `playAhead`, a medium of the common audio formats
// starts playing as soon as it is open, for the program is sure to play it;
// the device takes it over playing.
void WarmUpMediaEngine(const QString& medium = {}, bool playAhead = false);

// Waits at most `limit` for the warm-up to finish; whether it has. The
// process must not end while GStreamer is still loading its plugins on the
// warm-up thread: the loader would be taking libraries in while the exit
// takes them down.
bool AwaitWarmUp(std::chrono::milliseconds limit);

struct OpenedAhead;
struct Pipeline;
class AudioOutput;
class SparePipelines;
class Worker;

// The media device on top of GStreamer. The common audio formats (MP3, plain
// WAV) play through a short decoding chain linked into a sound output that
// the device keeps from one medium to the next (see AudioOutput), so that a
// track change keeps the sound server's stream; everything else plays
// through a playbin of its own. It never waits for the engine: what may wait
// (reading the file, state changes, seeks) runs on a worker thread, and what
// the engine makes of it comes back as news on the medium's bus, read on the
// event loop.
//
// A medium goes through these phases; what each command does in each:
//
//   phase             what is under way           play / pause / stop / prev / seek
//   None              nothing open                "play" reopens a medium that
//                                                 broke where it broke; "stop",
//                                                 "prev" and "seek" move that
//                                                 place; the rest do nothing
//   Choosing          the output reads the file's  kept as wishes for when the
//                     first bytes: linked into     open completes; "play" also
//                     the output, or handed to     sets the output playing at
//                     a playbin                    once (see `playingAhead`)
//   Prerolling        the first samples are on     kept as wishes
//                     their way to the sinks
//   ShowingVideo,     pictures get a window; the   kept as wishes
//   Measuring,        length is read, or awaited
//   AwaitingDuration
//   Open              ready                        act on the engine at once
//
// Whatever was wished while opening applies, in one go, when the open
// completes (opened()); a failed open ends in None, with the device closed.
class GstMediaDevice final : public MediaDevice {
    Q_OBJECT
public:
    explicit GstMediaDevice(SinkChoice sinks = {}, QObject* parent = nullptr);
    ~GstMediaDevice() override;

    void open(const QString& path) override;
    void close() override;
    void play() override;
    void pause() override;
    void stop() override;
    void prev() override;
    void seek(qint32 ms) override;
    void setMuted(bool muted) override;

    qint32 length() const override;
    qint32 position() const override;

    // Whether a medium is open now (not while it is being opened; a failed
    // open leaves the device closed).
    bool isOpen() const;

    // Whether the open medium has played to its end (and holds there).
    bool atEnd() const;

    // Read back from the engine itself, for checks and diagnostics.
    // Whether the engine's output is muted now (false before the first open).
    bool engineMuted() const;
    // The sound font the MIDI synthesizer of the open medium was given; empty
    // when the open medium is not MIDI.
    QString synthSoundFont() const;
    // Whether the open medium plays through the kept sound output rather
    // than a playbin of its own.
    bool playsThroughOutput() const;

private:
    enum class Phase { None, Choosing, Prerolling, ShowingVideo, Measuring, AwaitingDuration, Open };
    enum class Wish { None, Play, Pause, Stop };
    // What was asked for while the medium was being opened.
    struct Wishes {
        Wish transport = Wish::None;
        bool seek = false;
        std::uint64_t seekTo = 0;
        bool checkEnd = true;
        bool watchLeaps = true;
        bool watchStill = true;
    };
    // Everything that lives as long as one medium, reset in one go when the
    // medium goes. Times are on the medium's own timeline, which starts at
    // `start` on the engine's.
    struct Medium {
        QByteArray path;
        Phase phase = Phase::None;
        // Opening again behind the scenes (to get past a fault), showing the
        // length and state of before meanwhile; see startOpen.
        bool hidden = false;
        Wishes wishes;
        // Which open this is: the output's news name the open they are about.
        unsigned generation = 0;
        // Whether what the bus says now is about this medium: on the output,
        // only once its news of this open has come.
        bool synced = true;
        // Set playing while still being opened, as "play" followed the open.
        bool playingAhead = false;
        // The plugins the medium was found to need and lack, to name when
        // it fails.
        QStringList missing;
        // Held past the open's timeout by a sound server that does not answer.
        bool awaitingServer = false;
        // The server stalled while the medium was being opened.
        bool serverStalled = false;

        bool ended = false;
        mutable std::uint64_t length = 0;
        std::uint64_t start = 0;
        mutable std::uint64_t lastPosition = 0;

        bool seeking = false;
        int seeksPending = 0;
        bool seekUnderWay = false; // the worker has started the latest seek
        bool endAfterSeek = false; // the seek led to the end
        std::uint64_t seekTarget = 0;
        bool playOnRecovery = false;
        // Watch over the end that follows a seek; see endedTooSoon().
        bool checkEnd = false;
        // Watch for the sink leaping ahead of real time; see leapt().
        bool watchLeaps = true;
        mutable bool leapt = false;
        // The last position read that real time allowed: where, and when
        // (0: not read since the medium was last set going).
        mutable std::uint64_t onTimeAt = 0;
        mutable std::uint64_t onTimeUs = 0;
        std::uint64_t playedUs = 0;
        std::uint64_t playingSinceUs = 0;
        // Watch for the position standing still while it plays; see
        // checkStill(). Where it was read last, and since when it has read
        // that (0: not read since the medium was last set going).
        bool watchStill = true;
        mutable std::uint64_t stillAt = 0;
        mutable std::uint64_t stillSinceUs = 0;
    };

    friend struct BusReader;
    void handle(::_GstMessage* msg);
    void handleOutputNews(unsigned generation, bool linked);
    void handleTask(const ::_GstStructure* done);

    void closeMedium();
    void startOpen(const QByteArray& file, Wishes wishes, bool shown);
    void chooseRoad();
    bool readyOutput();
    void dropOutput();
    void useGeneralPlayer();
    void beginPreroll();
    bool opening() const;
    bool onOutput() const;
    void takeOpenedAhead(std::unique_ptr<OpenedAhead> ahead);
    void adopt(std::shared_ptr<Pipeline> pipe, std::shared_ptr<Worker> worker);
    void prerolled();
    void measured(std::uint64_t length, std::uint64_t start);
    void opened();
    void openTimedOut();
    void failOpen(const QString& reason);
    void broke(const QString& reason);
    void retire();

    void runPlaying(bool on);
    void seekTo(std::uint64_t target, bool playOn);
    void recover();
    bool leapt(std::uint64_t at) const;
    void resumeAfterLeap();
    void playOnAfresh(std::uint64_t at, Wishes w);
    void checkStill();
    bool standingStill() const;
    void resumeStandingStill();
    void seekAfresh();
    void halt();
    void reachedEnd();
    std::uint64_t reachable() const;
    bool endedTooSoon() const;
    bool endedAtOnce() const;
    bool playing() const { return m_.playingSinceUs != 0; }

    SinkChoice sinks_;
    bool fresh_ = true; // has not opened anything yet
    std::shared_ptr<SparePipelines> spares_;
    // The kept sound output, and the worker that alone drives it.
    std::shared_ptr<AudioOutput> output_;
    std::shared_ptr<Worker> outputWorker_;
    unsigned generations_ = 0;
    QTimer openTimeout_;
    SoundServerCheck serverCheck_;
    QTimer durationWait_;
    QTimer stillWatch_;

    // The medium: its elements, the worker that drives them, and its state.
    std::shared_ptr<Pipeline> pipe_;
    std::shared_ptr<Worker> worker_;
    Medium m_;

    // A medium that broke while it played (its sound output went away, say):
    // "play" opens it again where it was.
    QByteArray broken_;
    std::uint64_t brokenAt_ = 0;
};

} // namespace zelvora::platform
