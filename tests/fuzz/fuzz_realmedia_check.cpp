// libFuzzer target for the check of RealMedia files: whatever a file holds,
// the replay of the demuxer's reading touches only the bytes given and ends.
#include <QByteArray>

#include <cstdint>

#include "platform/RealMediaCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of just these bytes, so that a read past them is caught.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)zelvora::platform::RealMediaDemuxerTrap(bytes);
    return 0;
}
