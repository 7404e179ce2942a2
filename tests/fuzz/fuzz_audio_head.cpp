// libFuzzer target for reading a medium's first bytes: whatever a file holds,
// telling whether it is a plain WAV or an MP3, and how long an MP3's lead-in
// is, reads only the bytes given and gives sane answers.
#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/DirectAudio.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_audio_head: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using zelvora::platform::DirectAudio;
    // The first byte says where the file's head ends and the bytes at its
    // first frame begin, as two reads of the file would give them.
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = qsizetype(data[0]) * bytes.size() / 255;
    const QByteArray head = bytes.left(split);
    const QByteArray frame = bytes.mid(split);

    const std::int64_t at = zelvora::platform::FirstFrameOffset(head);
    if (at < 0 || at > 10 + (std::int64_t(1) << 28) + 10)
        fail("first frame offset out of range");
    if (at == 0 && head.startsWith("ID3") && head.size() >= 10 && !(head.at(6) & 0x80)
        && !(head.at(7) & 0x80) && !(head.at(8) & 0x80) && !(head.at(9) & 0x80))
        fail("a whole tag was not skipped");

    const DirectAudio what = zelvora::platform::ClassifyAudio(head, frame);
    switch (what.format) {
    case DirectAudio::Format::None:
    case DirectAudio::Format::Wav:
        if (what.leadIn != 0 || what.rate != 0)
            fail("a lead-in or rate for what is not an MP3");
        break;
    case DirectAudio::Format::Mp3:
        if (what.rate < 8000 || what.rate > 48000)
            fail("an MP3 rate out of range");
        if (what.leadIn > 4095 + 529)
            fail("a lead-in longer than the header can say");
        break;
    }
    return 0;
}
