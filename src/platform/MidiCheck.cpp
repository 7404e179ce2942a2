#include "platform/MidiCheck.h"

#include <algorithm>
#include <cstdint>

#include <QFile>

namespace zelvora::platform {

namespace {

// Bigger MIDI files than this are not read for the check; the parser holds
// the whole file in memory as well, and no song comes near it.
constexpr qint64 kLargestChecked = 64 * 1024 * 1024;

using Bytes = const std::uint8_t*;

std::uint32_t be32(Bytes p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
std::uint32_t le32(Bytes p) { return std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]; }
bool is(Bytes p, const char (&tag)[5]) { return std::equal(tag, tag + 4, p); }

// A variable-length number of at most four bytes, as the parser reads one:
// it looks only at whether any bytes are left before the first.
std::uint32_t varlen(Bytes p, std::uint32_t size, std::uint32_t* value)
{
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (size == 0 || i >= size)
            return 0;
        v = (v << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0) {
            *value = v;
            return i + 1;
        }
    }
    return 0;
}

// Steps over the events of one track as the parser does; where it would
// stop without reaching the track's end, why.
std::optional<QString> walkTrack(Bytes data, std::uint32_t size, int track)
{
    std::uint32_t offset = 0;
    std::uint8_t running = 0xff;
    const auto trap = [&](const char* what) {
        return QStringLiteral("track %1, byte %2: %3").arg(track).arg(offset).arg(QLatin1String(what));
    };
    // The delta time before the next event; none left is the track's end.
    const auto nextDelta = [&] {
        if (offset >= size)
            return false;
        std::uint32_t delta = 0;
        const std::uint32_t used = varlen(data + offset, size - offset, &delta);
        if (used == 0)
            return false;
        offset += used;
        return true;
    };
    if (!nextDelta())
        return std::nullopt;
    while (offset < size) {
        const std::uint8_t status = data[offset];
        const std::uint8_t event = (status & 0x80) ? status : ((running & 0x80) ? running : 0);
        std::uint32_t length = 0;
        switch (event & 0xf0) {
        case 0xf0: {
            if (event != 0xff && event != 0xf0 && event != 0xf7)
                return trap("a system message the parser does not know");
            ++offset;
            std::uint32_t left = size - offset;
            Bytes p = data + offset;
            std::uint32_t n = 0, used = 0;
            if (event == 0xff) {
                if (left < 1)
                    return trap("a meta event cut short");
                used = varlen(p + 1, left - 1, &n);
                if (used == 0)
                    return trap("a meta event without its length");
                // The parser counts the type byte with the length.
                ++used;
            } else {
                used = varlen(p, left, &n);
                if (used == 0)
                    return trap("a system-exclusive event without its length");
            }
            if (left < used || left - used < n)
                return trap("an event that runs past its track");
            offset += used + n;
            break;
        }
        case 0xc0:
        case 0xd0:
            length = 1;
            break;
        case 0x80:
        case 0x90:
        case 0xa0:
        case 0xb0:
        case 0xe0:
            length = 2;
            break;
        default:
            return trap("a data byte with no running status before it");
        }
        if (length > 0)
            offset += (status & 0x80) ? length + 1 : length;
        if (event < 0xf8)
            running = event;
        if (!nextDelta())
            break;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> MidiParserTrap(const QByteArray& bytes)
{
    const auto data = reinterpret_cast<Bytes>(bytes.constData());
    std::uint32_t size = std::uint32_t(std::min<qsizetype>(bytes.size(), 0xffffffff));
    std::uint32_t offset = 0;
    std::uint32_t length = size;
    if (size >= 12 && is(data, "RIFF")) {
        if (!is(data + 8, "RMID"))
            return std::nullopt;
        std::uint32_t riff = le32(data + 4);
        if (size < riff)
            return std::nullopt;
        offset = 12;
        // The parser trusts the RIFF lengths further than the bytes go;
        // this walk stays within them.
        for (;;) {
            if (riff < 8 || size - offset < 8)
                return std::nullopt;
            const std::uint32_t chunk = le32(data + offset + 4);
            const bool isData = is(data + offset, "data");
            riff -= 8;
            if (riff < chunk)
                return std::nullopt;
            offset += 8;
            riff -= chunk;
            if (chunk > size - offset)
                return std::nullopt;
            if (isData) {
                length = chunk;
                break;
            }
            offset += chunk;
        }
    }
    if (length < 8 || !is(data + offset, "MThd"))
        return std::nullopt;

    // Chunk after chunk, as far as the parser goes: a chunk cut short ends
    // its reading with an error, which is no trap.
    unsigned tracks = 0, measured = 0;
    while (length >= 8) {
        Bytes chunk = data + offset;
        const std::uint32_t chunkLength = be32(chunk + 4);
        // The parser adds the header's 8 bytes in 32 bits: a length that
        // wraps around passes its check, and it reads far past the file.
        if (chunkLength > 0xffffffffu - 8)
            return QStringLiteral("byte %1: a chunk whose length the parser misreads").arg(offset);
        if (length < chunkLength + 8)
            return std::nullopt;
        if (is(chunk, "MThd")) {
            if (chunkLength < 6)
                return std::nullopt;
            const unsigned format = chunk[8] << 8 | chunk[9];
            tracks = chunk[10] << 8 | chunk[11];
            const bool division = (chunk[12] & 0x80) == 0;
            if (format > 1 || (format == 0 && tracks > 1) || !division)
                return std::nullopt;
        } else if (is(chunk, "MTrk") && measured < tracks) {
            if (auto why = walkTrack(chunk + 8, chunkLength, int(++measured)))
                return why;
        }
        offset += chunkLength + 8;
        length -= chunkLength + 8;
    }
    return std::nullopt;
}

std::optional<QString> MidiFileTrap(const QByteArray& file)
{
    QFile f(QString::fromLocal8Bit(file));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const QByteArray head = f.read(12);
    const bool midi = head.startsWith("MThd") || (head.startsWith("RIFF") && head.mid(8, 4) == "RMID");
    if (!midi || f.size() > kLargestChecked)
        return std::nullopt;
    return MidiParserTrap(head + f.readAll());
}

} // namespace zelvora::platform
