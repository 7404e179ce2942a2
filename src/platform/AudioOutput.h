#pragma once

#include <memory>

#include <QByteArray>

#include <gst/gst.h>

#include "platform/Sinks.h"

namespace zelvora::platform {

struct DirectAudio;

// The sound output that the common audio formats play into, kept from one
// medium to the next: a pipeline of its own holding a converter, a resampler
// and the sink, into which each medium's decoding part is linked in turn.
// A track change then keeps the sink, its connection and its stream on the
// sound server (so long as the new medium has the same sample format), and
// costs about what a seek costs: no new pipeline, no probe of the server's
// formats, no new stream.
//
// Every call but the constructor and the mute runs on the one thread that
// drives the output (its worker), one after the other: the output's state
// changes and its part's swaps must never overlap.
class AudioOutput {
public:
    AudioOutput(SinkChoice::Audio choice, bool muted);
    // Takes the output and its part down to NULL, which waits for their
    // streaming threads: run only where waiting is allowed.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool valid() const { return pipeline != nullptr; }

    // Links `part` (see MakeDecodingPart) in place of the medium before it
    // and sets the output going: playing with `play`, else paused at the
    // part's start. The medium before is cut off at once and taken down on
    // a thread of its own, so that a read of it that stalled holds nothing
    // up. Posts the news of `generation` on the bus (see ReadOutputNews)
    // once nothing of the medium before can follow it there.
    void attach(GstRef<GstElement> part, unsigned generation, bool play);
    // Lets the medium go without another taking its place, and posts the
    // news of `generation` saying so; the output waits, paused, with its
    // stream kept.
    void release(unsigned generation);
    // Plays on, if the medium linked last is still that of `generation`.
    void playIfCurrent(unsigned generation);

    void setMuted(bool muted);
    bool muted() const;

    GstRef<GstElement> pipeline;
    GstRef<GstBus> bus;
    // The sink, and what mutes the output: the sink when it can mute its
    // stream itself (so that the sound server mutes it), else a volume
    // element.
    GstRef<GstElement> sink;
    GstRef<GstElement> muter;

    // What the sink answered last to a question about the samples it takes,
    // and whether it takes a given kind: see answerFromMemory. Shared with
    // the streaming threads that ask.
    struct SinkAnswers;

private:
    void cutOff();
    void post(unsigned generation, bool linked);

    // Where a medium's decoding part is linked.
    GstRef<GstPad> entry_;
    GstRef<GstElement> part_;
    unsigned generation_ = 0;
    std::shared_ptr<SinkAnswers> answers_;
};

// The decoding part of a medium of the common audio formats, ready to be
// linked into an output: a bin from the file to decoded samples, whose one
// pad gives them out. Null when the engine lacks one of its elements.
GstRef<GstElement> MakeDecodingPart(const DirectAudio& what, const QByteArray& file);

// Loads the engine's plugins that the decoding parts and the output are
// made of, so that the first track of a format not played yet does not wait
// for its plugin to load. Touches the disk, so it may wait.
void LoadOutputPlugins();

// Reads the output's news of a medium: which open it is about, and whether
// that medium is linked (false: it went to the general player instead).
// False when `message` is other news.
bool ReadOutputNews(GstMessage* message, unsigned* generation, bool* linked);

} // namespace zelvora::platform
