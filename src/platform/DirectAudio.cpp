#include "platform/DirectAudio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora::platform {

namespace {

// Decoders of MPEG audio layer III put out this many samples before the
// first one the encoder was given.
constexpr std::uint32_t kDecoderDelay = 529;

std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint16_t le16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint16_t(p[0] | p[1] << 8);
}

bool plainWave(const QByteArray& head)
{
    // RIFF, size, WAVE, then the format chunk, which every writer puts first.
    if (head.size() < 22 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE"
        || head.mid(12, 4) != "fmt ")
        return false;
    // Integer or floating-point samples, plainly or in the extensible
    // wrapper; compressed sound (MP3 or ADPCM in a WAV) needs a decoder.
    const std::uint16_t tag = le16(head, 20);
    return tag == 1 || tag == 3 || tag == 0xFFFE;
}

// The encoder's delay from the LAME extension of a Xing/Info frame, which
// the MP3 encoders in use (LAME and those built on it) write. -1: none.
int encoderDelay(const QByteArray& frame)
{
    if (frame.size() < 4)
        return -1;
    const std::uint32_t h = be32(frame, 0);
    const unsigned version = h >> 19 & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const bool mono = (h >> 6 & 3) == 3;
    const int sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    qsizetype at = 4 + sideInfo;
    if (frame.size() < at + 8)
        return -1;
    const QByteArray tag = frame.mid(at, 4);
    if (tag != "Xing" && tag != "Info")
        return -1;
    const std::uint32_t flags = be32(frame, at + 4);
    at += 8;
    if (flags & 1) // frames
        at += 4;
    if (flags & 2) // bytes
        at += 4;
    if (flags & 4) // seek table
        at += 100;
    if (flags & 8) // quality
        at += 4;
    // A nine-character encoder name, then 12 bytes of settings, then the
    // delay and the padding, 12 bits each.
    if (frame.size() < at + 24)
        return -1;
    for (int i = 0; i < 4; ++i) {
        const char c = frame.at(at + i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return -1;
    }
    // The engine's MP3 parser reads LAME's own header and cuts the lead-in
    // itself; the encoders built on LAME name themselves otherwise.
    if (frame.mid(at, 4) == "LAME")
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(frame.constData()) + at + 21;
    return p[0] << 4 | p[1] >> 4;
}

std::uint32_t sampleRate(const QByteArray& frame)
{
    const std::uint32_t h = be32(frame, 0);
    static constexpr std::uint32_t kRates[] = {44100, 48000, 32000};
    const unsigned version = h >> 19 & 3;
    return kRates[h >> 10 & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
}

bool mpegAudioLayer3(const QByteArray& frame)
{
    if (frame.size() < 4)
        return false;
    const std::uint32_t h = be32(frame, 0);
    const bool sync = (h >> 21) == 0x7FF;
    const unsigned version = h >> 19 & 3;
    const unsigned layer = h >> 17 & 3;
    const unsigned bitrate = h >> 12 & 15;
    const unsigned rate = h >> 10 & 3;
    return sync && version != 1 && layer == 1 && bitrate != 0 && bitrate != 15 && rate != 3;
}

} // namespace

std::int64_t FirstFrameOffset(const QByteArray& head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
    // The tag's size is written seven bits to a byte; a footer adds ten.
    std::int64_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (p[i] & 0x80)
            return 0;
        size = size << 7 | p[i];
    }
    return 10 + size + ((p[5] & 0x10) ? 10 : 0);
}

DirectAudio ClassifyAudio(const QByteArray& head, const QByteArray& frame)
{
    DirectAudio what;
    if (plainWave(head)) {
        what.format = DirectAudio::Format::Wav;
        return what;
    }
    // An MP3 starts with its tag or straight with a frame.
    if (!head.startsWith("ID3") && !mpegAudioLayer3(head))
        return what;
    if (!mpegAudioLayer3(frame))
        return what;
    what.format = DirectAudio::Format::Mp3;
    what.rate = sampleRate(frame);
    if (const int delay = encoderDelay(frame); delay >= 0)
        what.leadIn = std::uint32_t(delay) + kDecoderDelay;
    return what;
}

DirectAudio SniffAudio(const QByteArray& file)
{
    // Opened without waiting for a writer, and read only when it is a
    // regular file: a FIFO or a device would hold the reader.
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    const auto readAt = [fd](off_t at) {
        QByteArray bytes(kAudioHeadBytes, '\0');
        const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), at);
        bytes.truncate(got > 0 ? got : 0);
        return bytes;
    };
    struct stat st {};
    DirectAudio what;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const QByteArray head = readAt(0);
        const std::int64_t at = FirstFrameOffset(head);
        what = ClassifyAudio(head, at > 0 ? readAt(off_t(at)) : head);
    }
    ::close(fd);
    return what;
}

} // namespace zelvora::platform
