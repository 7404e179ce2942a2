#pragma once

#include <memory>

#include <QString>

#include "playback/MediaDevice.h"

namespace zelvora::platform {

// Which sinks the engine plays into. Auto picks a real audio output when the
// machine has one and a real video window when there is an X display; Fake
// consumes the stream at real-time pace without making a sound or a window.
struct SinkChoice {
    enum class Audio { Auto, Fake };
    enum class Video { Auto, Fake };
    Audio audio = Audio::Auto;
    Video video = Video::Auto;
};

// Starts the media engine in the background, so that the first open does not
// pay for it. Call it once, early; the device works without it. Given the
// medium the program was started with, it opens that at once, while the
// window toolkit starts: the first device to open the same medium takes it
// over ready to play.
void WarmUpMediaEngine(const QString& medium = {});

// The media device on top of GStreamer's playbin.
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

    // Whether a medium is open now (a failed "open" leaves the device closed).
    bool isOpen() const;

    // Whether the open medium has played to its end (and holds there).
    bool atEnd() const;

    // Read back from the engine itself, for checks and diagnostics.
    // Whether the engine's output is muted now (false before the first open).
    bool engineMuted() const;
    // The sound font the MIDI synthesizer of the open medium was given; empty
    // when the open medium is not MIDI.
    QString synthSoundFont() const;

public:
    // What the device drives; it is only named here.
    struct Engine;

private:
    void reportState();

    std::unique_ptr<Engine> engine_;
};

} // namespace zelvora::platform
