#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <QString>
#include <QTimer>

#include "platform/SinkChoice.h"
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
class SparePipelines;
class Worker;

// The media device on top of GStreamer's playbin (and of the short audio
// chain of the medium opened ahead, which it takes over). It never waits for
// the engine: what may wait (opening the file, state changes, seeks) runs on a
// worker thread of the medium's own, and what the engine makes of it comes
// back as news on the medium's bus, read on the event loop.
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

private:
    enum class Phase { None, Prerolling, ShowingVideo, Measuring, AwaitingDuration, Open };
    enum class Wish { None, Play, Pause, Stop };
    // What was asked for while the medium was being opened.
    struct Wishes {
        Wish transport = Wish::None;
        bool seek = false;
        std::uint64_t seekTo = 0;
        bool checkEnd = true;
    };

    friend struct BusReader;
    void handle(::_GstMessage* msg);
    void handleTask(const ::_GstStructure* done);

    void startOpen(const QByteArray& file, Wishes wishes, bool shown);
    void beginPreroll();
    bool opening() const;
    void takeOpenedAhead(std::unique_ptr<OpenedAhead> ahead);
    void adopt(std::unique_ptr<Pipeline> pipe);
    void prerolled();
    void measured(std::uint64_t length, std::uint64_t start);
    void opened();
    void failOpen(const QString& reason);
    void broke(const QString& reason);
    void retire();

    void runPlaying(bool on);
    void seekTo(std::uint64_t target, bool playOn);
    void recover();
    void seekAfresh();
    void halt();
    void reachedEnd();
    std::uint64_t reachable() const;
    bool endedTooSoon() const;
    bool playing() const { return playingSinceUs_ != 0; }

    SinkChoice sinks_;
    bool fresh_ = true; // has not opened anything yet
    std::unique_ptr<Pipeline> pipe_;
    std::unique_ptr<Worker> worker_;
    std::shared_ptr<SparePipelines> spares_;
    Phase phase_ = Phase::None;
    // Opening again behind the scenes; see startOpen.
    bool hidden_ = false;
    Wishes wishes_;
    QTimer openTimeout_;
    QTimer durationWait_;

    // The open medium. Times are on the medium's own timeline, which starts at
    // `start_` on the engine's.
    QByteArray path_;
    bool ended_ = false;
    mutable std::uint64_t length_ = 0;
    std::uint64_t start_ = 0;
    mutable std::uint64_t lastPosition_ = 0;

    bool seeking_ = false;
    int seeksPending_ = 0;
    bool seekUnderWay_ = false; // the worker has started the latest seek
    bool endAfterSeek_ = false; // the seek led to the end
    std::uint64_t seekTarget_ = 0;
    bool playOnRecovery_ = false;
    // Watch over the end that follows a seek; see endedTooSoon().
    bool checkEnd_ = false;
    std::uint64_t playedUs_ = 0;
    std::uint64_t playingSinceUs_ = 0;

    // A medium that broke while it played (its sound output went away, say):
    // "play" opens it again where it was.
    QByteArray broken_;
    std::uint64_t brokenAt_ = 0;
};

} // namespace zelvora::platform
