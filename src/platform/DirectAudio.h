#pragma once

#include <cstdint>

#include <QByteArray>

namespace zelvora::platform {

// What a file's first bytes say about how it can be played without type
// finding: the common audio formats get a short chain of elements of their
// own, which starts sounding far sooner than the general-purpose player.
struct DirectAudio {
    enum class Format { None, Mp3, Wav };
    Format format = Format::None;
    // For MP3: the silent samples that the encoder and the decoder put before
    // the first sample of the recording, as the encoder's own header records
    // them; 0 when the file does not say, or when the engine's parser reads
    // that header itself and cuts them already.
    std::uint32_t leadIn = 0;
    // For MP3: samples a second.
    std::uint32_t rate = 0;
};

// How many bytes of the file ClassifyAudio wants to see at the start, and,
// for MP3 behind a tag, at the first frame.
inline constexpr int kAudioHeadBytes = 4096;

// Where a file's first MPEG audio frame would start: past an ID3v2 tag when
// the file starts with one. `head` is the file's first bytes.
std::int64_t FirstFrameOffset(const QByteArray& head);

// Classifies a file by its first bytes (`head`) and the bytes at
// FirstFrameOffset(head) (`frame`). Anything it is not sure of is None: the
// general-purpose player takes it.
DirectAudio ClassifyAudio(const QByteArray& head, const QByteArray& frame);

// Reads what ClassifyAudio needs from `file` (a regular file) and classifies
// it. Touches the file, so it may wait.
DirectAudio SniffAudio(const QByteArray& file);

} // namespace zelvora::platform
