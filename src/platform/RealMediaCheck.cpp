#include "platform/RealMediaCheck.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include <QFile>
#include <QSet>

namespace zelvora::platform {

namespace {

using Read = std::function<QByteArray(quint64 offset, quint64 size)>;

// The demuxer keeps its reading place in 32 bits; past that its replay
// would no longer be the demuxer's own.
constexpr quint64 kLargestReplayed = std::numeric_limits<std::uint32_t>::max();
// Enough for the headers and index of any real file many times over (its
// pulls are of a chunk header or a chunk each); a replay that runs out of
// either has not found a trap and stops looking.
constexpr quint64 kMostBytesRead = 64 * 1024 * 1024;
constexpr int kMostPulls = 1 << 17;

constexpr std::uint32_t kHeaderSize = 10;
constexpr std::uint32_t kDataHeaderSize = 8;
// The properties chunk's fields the demuxer reads, up to the data's place;
// the index chunk's, up to the next index's place.
constexpr std::uint32_t kPropertiesRead = 36;
constexpr std::uint32_t kIndexRead = 10;

std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData() + at);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint16_t be16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData() + at);
    return std::uint16_t(p[0] << 8 | p[1]);
}

// The demuxer takes a chunk name for one when all four bytes are printable.
bool plausibleName(const QByteArray& b)
{
    for (int i = 0; i < 4; ++i)
        if (b[i] < 0x20 || b[i] > 0x7e)
            return false;
    return true;
}

// The demuxer's state, as far as it decides what is read next: where, how
// much, and what is kept of what was read before.
class Replay {
public:
    Replay(quint64 fileSize, Read read) : fileSize(fileSize), read(std::move(read)) {}

    std::optional<QString> run();

private:
    enum class State { Header, Rmf, Properties, Media, Index, IndexData, Data, Content, Unknown, Packets, End };
    enum class Place { Headers, Index, Data };

    // What the demuxer does with the bytes it has; false when it stops.
    bool digest();
    // Moves the reading place back; false when the demuxer has been just
    // here before, in just this state, and so will come back for ever.
    bool jump(Place to, std::uint32_t at);
    std::uint32_t available() const { return std::uint32_t(kept.size() - start); }
    void flush(std::uint32_t n) { start += n; }
    QByteArray peek(std::uint32_t n) const { return kept.mid(start, n); }

    const quint64 fileSize;
    const Read read;
    QByteArray kept;
    qsizetype start = 0;
    State state = State::Header;
    Place place = Place::Headers;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t packetSize = 0;
    std::uint32_t indexOffset = 0;
    std::uint32_t dataOffset = std::numeric_limits<std::uint32_t>::max();
    std::int32_t packets = 0;
    std::int32_t packetIndex = 0;
    std::optional<QString> trap;
    QSet<QByteArray> jumpedFrom;
};

bool Replay::jump(Place to, std::uint32_t at)
{
    // Where the demuxer stands, with what it holds unread when that is a
    // few bytes; more than that it holds only while it waits for a chunk
    // that is bigger still.
    constexpr qsizetype kFewBytes = 64;
    QByteArray here;
    for (const std::uint32_t v : {std::uint32_t(place), std::uint32_t(state), offset, size, packetSize,
                                  indexOffset, dataOffset, std::uint32_t(packets), std::uint32_t(packetIndex)})
        here.append(reinterpret_cast<const char*>(&v), sizeof v);
    const qsizetype held = kept.size() - start;
    here.append(held <= kFewBytes ? kept.mid(start) : QByteArray("many"));
    if (jumpedFrom.contains(here)) {
        trap = held <= kFewBytes
            ? QStringLiteral("chunks that send the demuxer back to byte %1 round and round for ever").arg(at)
            : QStringLiteral("chunks that send the demuxer back to byte %1, to read the same bytes into "
                             "memory again and again")
                  .arg(at);
        return false;
    }
    jumpedFrom.insert(here);
    place = to;
    offset = at;
    return true;
}

std::optional<QString> Replay::run()
{
    quint64 bytesRead = 0;
    for (int pull = 0; pull < kMostPulls && bytesRead < kMostBytesRead; ++pull) {
        std::uint32_t want = 0;
        switch (state) {
        case State::Header: want = kHeaderSize; break;
        case State::Data: want = kDataHeaderSize; break;
        case State::Packets:
            // From here on the pieces have a size and the demuxer reads on
            // through the packets to the end.
            if (packetSize > 0)
                return std::nullopt;
            want = 0;
            break;
        case State::End: return std::nullopt;
        default: want = size;
        }
        if (offset >= fileSize) {
            // Nothing to read there: the index is taken for missing, any
            // other place for the end.
            if (offset != indexOffset)
                return std::nullopt;
            if (!jump(Place::Data, dataOffset))
                return trap;
            continue;
        }
        const quint64 length = std::min<quint64>(want, fileSize - offset);
        if (length > kMostBytesRead - bytesRead)
            return std::nullopt;
        const QByteArray piece = read(offset, length);
        if (piece.isEmpty()) {
            if (want > 0)
                return std::nullopt; // the file could not be read after all
            return QStringLiteral("data packets with no packet size before them: the demuxer would "
                                  "read nothing at byte %1 for ever")
                .arg(offset);
        }
        bytesRead += quint64(piece.size());
        if (start > 4096) {
            kept.remove(0, start);
            start = 0;
        }
        kept.append(piece);
        if (!digest())
            return trap;
        offset += std::uint32_t(piece.size());
        bool goesOn = true;
        if (place == Place::Headers && offset >= dataOffset)
            goesOn = jump(Place::Index, indexOffset);
        else if (place == Place::Index && state == State::Header)
            goesOn = indexOffset == 0 ? jump(Place::Data, dataOffset) : jump(Place::Index, indexOffset);
        if (!goesOn)
            return trap;
    }
    return std::nullopt;
}

bool Replay::digest()
{
    for (;;) {
        switch (state) {
        case State::Header: {
            if (available() < kHeaderSize)
                return true;
            const QByteArray head = peek(kHeaderSize);
            if (!plausibleName(head)) {
                // The demuxer looks for a name again four bytes on.
                flush(4);
                break;
            }
            size = be32(head, 4) - kHeaderSize;
            flush(kHeaderSize);
            const QByteArray name = head.left(4);
            state = name == ".RMF"   ? State::Rmf
                    : name == "PROP" ? State::Properties
                    : name == "MDPR" ? State::Media
                    : name == "INDX" ? State::Index
                    : name == "DATA" ? State::Data
                    : name == "CONT" ? State::Content
                                     : State::Unknown;
            break;
        }
        case State::Rmf:
        case State::Media:
        case State::Content:
        case State::Unknown:
            if (available() < size)
                return true;
            flush(size);
            state = State::Header;
            break;
        case State::Properties: {
            if (available() < size)
                return true;
            if (size < kPropertiesRead) {
                // The demuxer would take its fields from whatever lies
                // beyond the chunk in memory.
                trap = QStringLiteral("a properties chunk too short for its fields");
                return false;
            }
            const QByteArray fields = peek(kPropertiesRead);
            packetSize = be32(fields, 12);
            indexOffset = be32(fields, 28);
            dataOffset = be32(fields, 32);
            flush(size);
            state = State::Header;
            break;
        }
        case State::Index: {
            if (available() < size)
                return true;
            if (size < kIndexRead) {
                trap = QStringLiteral("an index chunk too short for its fields");
                return false;
            }
            const QByteArray fields = peek(kIndexRead);
            indexOffset = be32(fields, 6);
            const std::uint32_t entries = be32(fields, 0);
            // Only the index header is passed over, so the entries are read
            // from the chunk's own fields on.
            flush(kHeaderSize);
            size = entries * 14;
            state = State::IndexData;
            break;
        }
        case State::IndexData:
            if (size > 0) {
                if (available() < size)
                    return true;
                flush(size);
            }
            state = State::Header;
            break;
        case State::Data: {
            size = kDataHeaderSize;
            if (available() < size)
                return true;
            const QByteArray fields = peek(kDataHeaderSize);
            packets = std::int32_t(be32(fields, 0));
            dataOffset = be32(fields, 4);
            packetIndex = 0;
            flush(size);
            state = State::Packets;
            break;
        }
        case State::Packets: {
            if (available() < 2)
                return true;
            const std::uint16_t version = be16(peek(2), 0);
            if (version == 0 || version == 1) {
                if (available() < 4)
                    return true;
                std::uint32_t length = be16(peek(4), 2);
                if (length < 4) {
                    flush(4);
                } else {
                    if (available() < length)
                        return true;
                    flush(length);
                    length -= 4;
                    ++packetIndex;
                }
                if (packetIndex == packets || length == 0)
                    state = State::Header;
            } else {
                flush(2);
                state = dataOffset == 0 ? State::End : State::Header;
            }
            break;
        }
        case State::End: return true;
        }
    }
}

bool isRealMedia(const QByteArray& head) { return head.startsWith(".RMF"); }

} // namespace

std::optional<QString> RealMediaDemuxerTrap(const QByteArray& bytes)
{
    if (!isRealMedia(bytes))
        return std::nullopt;
    return Replay(quint64(bytes.size()), [&bytes](quint64 offset, quint64 size) {
               return bytes.mid(qsizetype(offset), qsizetype(size));
           })
        .run();
}

std::optional<QString> RealMediaFileTrap(const QByteArray& file)
{
    QFile f(QString::fromLocal8Bit(file));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 fileSize = f.size();
    if (!isRealMedia(f.peek(4)) || fileSize <= 0 || quint64(fileSize) > kLargestReplayed)
        return std::nullopt;
    return Replay(quint64(fileSize), [&f](quint64 offset, quint64 size) {
               if (!f.seek(qint64(offset)))
                   return QByteArray();
               return f.read(qint64(size));
           })
        .run();
}

} // namespace zelvora::platform
