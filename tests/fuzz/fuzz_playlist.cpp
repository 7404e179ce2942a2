// libFuzzer target for the playlist reader. The file comes from disk and may
// have been edited by hand, saved with a byte-order mark, cut short or hold
// names that are not UTF-8, so whatever its bytes, reading it must not crash,
// must keep to the file's limits, and each entry it gives must be its line's
// bytes exactly, written back as the same bytes.
#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/FileNames.h"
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

    // Each entry is its line without the line end, byte for byte; only the
    // mark before the count is dropped. Written back, the file is the count
    // and those same lines, each ending in CR LF.
    QByteArray body = taken;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    const QList<QByteArray> lines = body.split('\n');
    QByteArray expected = QByteArray::number(entries->size()) + "\r\n";
    for (qsizetype i = 0; i < entries->size(); ++i) {
        QByteArray line = lines[i + 1];
        if (line.endsWith('\r'))
            line.chop(1);
        if (zelvora::PathBytes(entries->at(i)) != line)
            fail("an entry is not its line's bytes");
        expected += line + "\r\n";
    }
    const QByteArray written = zelvora::PlaylistFileBytes(*entries);
    if (written != expected)
        fail("writing did not give the count and the entries' own bytes");
    const auto again = read(written);
    if (!again)
        fail("refused a file it wrote itself");
    if (*again != *entries)
        fail("entries changed through a write and a second read");
    if (zelvora::PlaylistFileBytes(*again) != written)
        fail("writing the same entries twice gave different bytes");
    return 0;
}
