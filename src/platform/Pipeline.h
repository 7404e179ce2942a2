#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include <QByteArray>

#include <gst/gst.h>

#include "platform/Sinks.h"

namespace zelvora {
struct MediaTags;
}

namespace zelvora::platform {

class AudioOutput;

// One medium's elements with their sinks and their bus: a playbin, which
// plays anything the engine knows, made for one open and thrown away with
// that medium, so that nothing of one medium (a stalled read, news on the
// bus) can reach the next; or, for the common audio formats, the kept sound
// output that the medium's decoding part is linked into (see AudioOutput),
// whose news tell which medium they are about.
struct Pipeline {
    explicit Pipeline(SinkChoice sinks, bool muted);
    // The medium linked into `output`; the output outlives it.
    explicit Pipeline(std::shared_ptr<AudioOutput> output);
    // Takes a playbin down to NULL, which waits for its streaming threads:
    // run only where waiting is allowed (see Worker::retire).
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    bool valid() const { return top != nullptr; }
    bool isPlaybin() const { return !output; }

    void setMuted(bool muted);
    bool muted() const;

    // Takes a playbin down to NULL and back to the window-less video sink,
    // ready for another medium. May wait, as the destructor does.
    void reset();

    // Gives the elements `file`, which must be a regular, non-empty file: a
    // FIFO or a device would block the reader, an empty file cannot be
    // anything, and text that looks like an address is a (relative) file
    // name here that must never reach the network or another protocol.
    // A MIDI file that would catch GStreamer's MIDI parser for good is
    // refused as well. Where it refuses, `why` says why in plain words.
    // Touches the file system, so it may wait.
    bool setFile(const QByteArray& file, QString* why = nullptr);
    // Starts prerolling the medium given by setFile; false when that failed
    // at once. Opens the file, so it may wait.
    bool startPreroll();

    bool hasPictures() const;
    // Moves the prerolled medium back to READY and over to the real video
    // window, which shows its pictures once startPreroll has prerolled it
    // again; false, with nothing changed, when there is no window to be had.
    // May wait.
    bool useVideoWindow();

    // The medium's length; 0 while unknown. May ask the source for its size.
    GstClockTime measureLength() const;
    // What the engine reports as the length now; 0 while unknown.
    GstClockTime queryDuration() const;
    // Where the medium is on the engine's timeline; false when it cannot
    // tell. Answered from the clock, so it never waits for the stream.
    bool queryPosition(GstClockTime* at) const;
    // Where the engine's timeline starts for this medium (MPEG program
    // streams open about 0.47 s into it).
    GstClockTime queryStart() const;

    // The element of the open medium made by `factory`, with a reference.
    GstRef<GstElement> findByFactory(const char* factory) const;

    SinkChoice sinks;
    // The playbin, or the output's pipeline.
    GstRef<GstElement> top;
    GstRef<GstBus> bus;
    // The X video sinks cost 50 to 120 ms on every open, even of a medium
    // without pictures: the engine consults its video sink while it plugs
    // decoders together, and the sink opens and closes its display each time.
    // So every medium is opened with a window-less video sink, and one that
    // turns out to have pictures is switched over to the real window.
    GstRef<GstElement> noVideo;
    // What mutes the output, and its sink; both null in a playbin.
    GstRef<GstElement> muter;
    GstRef<GstElement> sink;
    // The output the medium is linked into; null for a playbin.
    std::shared_ptr<AudioOutput> output;
};

// A medium that has not prerolled by then is treated as broken. Bad files fail
// far sooner: GStreamer reports an error as soon as it gives up on them.
inline constexpr std::chrono::milliseconds kOpenTimeout{5000};
// Some streams learn their duration a moment after preroll; wait that long at
// most before settling for "unknown" (and asking again when read).
inline constexpr std::chrono::milliseconds kDurationWait{300};

// Waits until the state change just started on `pipe` has prerolled, or
// failed, or `timeout` has passed; whether it prerolled. For threads that may
// wait: it reads the pipeline's bus itself, and so takes in the tags posted
// meanwhile, which it gives to `tags` when asked.
bool WaitUntilPrerolled(Pipeline& pipe, GstClockTime timeout, MediaTags* tags = nullptr);

// Pipelines taken down on their workers and kept for the device's next open:
// making a playbin and its sinks costs more than opening a medium in one. A
// pipeline whose teardown never ends (a read that stalled for good) never
// comes back, so nothing stuck is reused. Shared by a device and its workers.
class SparePipelines {
public:
    // A pipeline that has come back, if there is one.
    std::shared_ptr<Pipeline> take();
    // Keeps `pipe` for the next open, unless one is kept already or the
    // device has gone; otherwise it is destroyed here and now.
    void giveBack(std::shared_ptr<Pipeline> pipe);
    // The device goes: nothing more is kept.
    void close();

private:
    std::mutex lock_;
    std::shared_ptr<Pipeline> spare_;
    bool closed_ = false;
};

// Runs a pipeline's calls that may wait (state changes, seeks, anything that
// touches the file) one after the other on a thread of their own, in the
// order given, so that a read that stalls never holds up the window.
class Worker {
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void run(std::function<void()> task);
    // Whether every call given has run: a worker that is still at one may be
    // held by a read that stalled.
    bool idle() const { return pending_->load() == 0; }
    // Takes `pipe` down on `worker` (a new one when null) once the calls
    // before have run; returns at once. The pipeline then goes to `spares`
    // when given, and is destroyed otherwise.
    static void retire(std::shared_ptr<Worker> worker, std::shared_ptr<Pipeline> pipe,
                       std::shared_ptr<SparePipelines> spares = nullptr);

private:
    GThreadPool* pool_;
    // Shared with the calls, which may outlive the worker.
    std::shared_ptr<std::atomic<int>> pending_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace zelvora::platform
