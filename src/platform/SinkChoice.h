#pragma once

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

} // namespace zelvora::platform
