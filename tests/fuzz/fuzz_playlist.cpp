// libFuzzer target for the playlist reader. The file comes from disk and may
// have been edited by hand or cut short, so whatever its bytes, reading it
// must not crash, must keep to the file's limits, and what it gives must come
// back unchanged through a write and a second read.
#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "playlist/PlaylistFile.h"

namespace {

std::optional<QStringList> read(const QByteArray& bytes, qint64* consumed = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    auto entries = zelvora::ReadPlaylist(buffer);
    if (consumed)
        *consumed = buffer.pos();
    return entries;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_playlist: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 consumed = 0;
    const auto entries = read(bytes, &consumed);
    if (!entries)
        return 0;

    if (entries->size() > zelvora::kMaxPlaylistEntries)
        fail("more entries than the 16-bit count allows");

    // The reader takes the count line and exactly the counted entry lines,
    // the last of them perhaps without a line end at the end of the file,
    // and leaves whatever follows unread.
    const QByteArray taken = bytes.left(consumed);
    const qsizetype lineEnds = taken.count('\n');
    const bool lastUnended = !taken.endsWith('\n') && consumed == bytes.size();
    if (lineEnds + (lastUnended ? 1 : 0) != entries->size() + 1)
        fail("read a different number of lines than the entries it gave");

    for (const QString& entry : *entries) {
        if (!zelvora::StorableEntry(entry))
            fail("gave an entry that cannot be written back as one line");
    }

    // What was read is written back whole and reads back the same.
    const QByteArray written = zelvora::PlaylistFileBytes(*entries);
    const auto again = read(written);
    if (!again)
        fail("refused a file it wrote itself");
    if (*again != *entries)
        fail("entries changed through a write and a second read");
    if (zelvora::PlaylistFileBytes(*again) != written)
        fail("writing the same entries twice gave different bytes");
    return 0;
}
