/*
 * Finds the header fields of a media file's container and makes seeded, damaged copies of the file
 * from them. `headerFields` sends the bytes to one walker per format string: RIFF for wav and avi,
 * MIDI, RealMedia, ASF for wma and wmv, MP3 frames, and MPEG program stream for dat. Each walker
 * reports every field it finds to a `Fields` collector, which drops out-of-range fields and stops
 * at a cap. `mutate` draws one to three weighted operations from a single `Draw`, so the same
 * bytes, format and seed give the same mutant on the same standard library. Each operation changes
 * the copy in turn, so a field edit after another operation walks the already changed bytes.
 */
#include "Mutator.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <random>

namespace zelvora::mutants {

namespace {

using Kind = Field::Kind;

// The cast to unsigned keeps bytes of 0x80 and above from sign-extending when they are shifted
// into wider values.
quint8 byteAt(const QByteArray& b, qsizetype at) { return static_cast<quint8>(b[at]); }

// Builds the value most significant byte first; for little-endian it reads the bytes from the top
// down. For bytes 34 12 at width 2, LE reads 0x12, then 0x34, giving 0x1234.
std::uint64_t readField(const QByteArray& b, const Field& f)
{
    std::uint64_t v = 0;
    for (int i = 0; i < f.width; ++i) {
        const std::uint64_t byte = byteAt(b, f.offset + (f.bigEndian ? i : f.width - 1 - i));
        v = (v << 8) | byte;
    }
    return v;
}

// The inverse of readField: it stores the low byte first, at the last position for big-endian, and
// drops any bits of `v` above the field's width.
void writeField(QByteArray& b, const Field& f, std::uint64_t v)
{
    for (int i = 0; i < f.width; ++i) {
        const qsizetype at = f.offset + (f.bigEndian ? f.width - 1 - i : i);
        b[at] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(byteAt(b, at)) | quint32(byteAt(b, at + 1)) << 8 | quint32(byteAt(b, at + 2)) << 16
        | quint32(byteAt(b, at + 3)) << 24;
}

// Joins two little-endian 32-bit halves, the one at `at` as the low half.
quint64 le64(const QByteArray& b, qsizetype at) { return quint64(le32(b, at)) | quint64(le32(b, at + 4)) << 32; }

quint32 be32(const QByteArray& b, qsizetype at)
{
    return quint32(byteAt(b, at)) << 24 | quint32(byteAt(b, at + 1)) << 16 | quint32(byteAt(b, at + 2)) << 8
        | quint32(byteAt(b, at + 3));
}

quint16 be16(const QByteArray& b, qsizetype at) { return quint16(byteAt(b, at) << 8 | byteAt(b, at + 1)); }

// Accepts only printable ASCII, space included (as in "fmt "); the walkers stop once the bytes
// stop looking like a chunk id.
bool isFourCC(const QByteArray& b, qsizetype at)
{
    if (at + 4 > b.size())
        return false;
    for (int i = 0; i < 4; ++i) {
        const quint8 c = byteAt(b, at + i);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// Collects fields, dropping any that would reach past the end of the bytes.
class Fields {
public:
    // Keeps a reference to the bytes, so it must not outlive them; headerFields keeps it local.
    explicit Fields(const QByteArray& bytes) : bytes_(bytes) {}

    // A field is kept only if it lies wholly inside the bytes and the cap is not yet reached;
    // anything else is dropped without notice.
    void add(qsizetype offset, int width, bool bigEndian, Kind kind, const QString& name)
    {
        if (offset >= 0 && offset + width <= bytes_.size() && out_.size() < kMax)
            out_.push_back({offset, width, bigEndian, kind, name});
    }
    // walkRiff checks this to stop walking once no more fields can be kept.
    bool full() const { return out_.size() >= kMax; }
    // Moves the list out, leaving the collector empty.
    std::vector<Field> take() { return std::move(out_); }

private:
    // Bounds the list for large files with many chunks or frames.
    static constexpr std::size_t kMax = 600;
    const QByteArray& bytes_;
    std::vector<Field> out_;
};

// --- RIFF: WAV and AVI -----------------------------------------------------

struct Member {
    qsizetype at; // from the start of the chunk's data
    int width;
    Kind kind;
    const char* name;
};

// The members of a wave format chunk, as offsets from the chunk's data; all little-endian.
const Member kFmt[] = {{0, 2, Kind::Code, "format"},    {2, 2, Kind::Size, "channels"},
                       {4, 4, Kind::Size, "rate"},      {8, 4, Kind::Size, "byterate"},
                       {12, 2, Kind::Size, "blockalign"}, {14, 2, Kind::Size, "bits"}};
// The AVI main header members.
const Member kAvih[] = {{0, 4, Kind::Size, "usPerFrame"}, {16, 4, Kind::Size, "totalFrames"},
                        {24, 4, Kind::Size, "streams"},   {28, 4, Kind::Size, "bufferSize"},
                        {32, 4, Kind::Size, "width"},     {36, 4, Kind::Size, "height"}};
// The AVI stream header members; the two Code entries are fourCCs.
const Member kStrh[] = {{0, 4, Kind::Code, "type"},   {4, 4, Kind::Code, "handler"},
                        {20, 4, Kind::Size, "scale"}, {24, 4, Kind::Size, "rate"},
                        {32, 4, Kind::Size, "length"}, {36, 4, Kind::Size, "bufferSize"},
                        {44, 4, Kind::Size, "sampleSize"}};
// The bitmap info header, used for a `strf` chunk of 40 bytes or more.
const Member kBitmapInfo[] = {{0, 4, Kind::Size, "biSize"},      {4, 4, Kind::Size, "width"},
                              {8, 4, Kind::Size, "height"},      {14, 2, Kind::Size, "bitCount"},
                              {16, 4, Kind::Code, "compression"}, {20, 4, Kind::Size, "sizeImage"}};

// Adds only members that end inside the chunk's data (`end`), so a short chunk yields fewer
// fields. Names take the form path.member.
template <std::size_t N>
void addMembers(Fields& out, qsizetype data, qsizetype end, const Member (&members)[N], const QString& path)
{
    for (const Member& m : members)
        if (data + m.at + m.width <= end)
            out.add(data + m.at, m.width, false, m.kind, path + QLatin1Char('.') + QLatin1String(m.name));
}

// Walks chunks made of a fourCC, a little-endian 32-bit size and the data, which is padded to an
// even length. It recurses into RIFF and LIST chunks whose data starts with a form type, up to
// depth 4. Names follow the nesting, for example "/RIFF:WAVE/fmt .format".
void walkRiff(const QByteArray& b, Fields& out, qsizetype from, qsizetype end, const QString& path, int depth)
{
    // Counts chunks at this level. Only the first 12 get fields, but the recursion below runs for
    // every chunk.
    int children = 0;
    qsizetype pos = from;
    while (pos + 8 <= end && isFourCC(b, pos) && !out.full()) {
        const QString id = QString::fromLatin1(b.mid(pos, 4));
        const quint32 size = le32(b, pos + 4);
        const qsizetype data = pos + 8;
        // Clamps the data to the parent's end, so a size that overstates the file cannot carry
        // members or children past it.
        const qsizetype dataEnd = std::min<qsizetype>(end, data + qsizetype(size));
        const QString name = path + QLatin1Char('/') + id;
        // A movie list holds a chunk per frame: its first few stand for all.
        if (++children <= 12) {
            out.add(pos + 4, 4, false, Kind::Size, name + QStringLiteral(".size"));
            if (id == QLatin1String("fmt "))
                addMembers(out, data, dataEnd, kFmt, name);
            else if (id == QLatin1String("avih"))
                addMembers(out, data, dataEnd, kAvih, name);
            else if (id == QLatin1String("strh"))
                addMembers(out, data, dataEnd, kStrh, name);
            else if (id == QLatin1String("strf"))
                size >= 40 ? addMembers(out, data, dataEnd, kBitmapInfo, name)
                           : addMembers(out, data, dataEnd, kFmt, name);
            else if (id == QLatin1String("idx1"))
                for (int e = 0; e < 6; ++e) {
                    // Index entries are 16 bytes each: id, flags, offset and size. The id is left
                    // alone, and add drops any entry past the bytes.
                    const qsizetype entry = data + 16 * e;
                    out.add(entry + 4, 4, false, Kind::Code, name + QStringLiteral("[%1].flags").arg(e));
                    out.add(entry + 8, 4, false, Kind::Size, name + QStringLiteral("[%1].offset").arg(e));
                    out.add(entry + 12, 4, false, Kind::Size, name + QStringLiteral("[%1].size").arg(e));
                }
        }
        // The first four data bytes are the form or list type; children start after them.
        if ((id == QLatin1String("RIFF") || id == QLatin1String("LIST")) && depth < 4 && isFourCC(b, data))
            walkRiff(b, out, data + 4, dataEnd, name + QLatin1Char(':') + QString::fromLatin1(b.mid(data, 4)),
                     depth + 1);
        // Skips the data and its pad byte: a 5-byte chunk at 12 leads to 12 + 8 + 5 + 1 = 26. An
        // oversized size puts pos past `end` and ends the loop.
        pos = data + qsizetype(size) + (size & 1);
    }
}

// --- Standard MIDI File ----------------------------------------------------

void walkMidi(const QByteArray& b, Fields& out)
{
    // Needs the 4-byte id, the length and the 6 bytes of header data.
    if (!b.startsWith("MThd") || b.size() < 14)
        return;
    out.add(4, 4, true, Kind::Size, QStringLiteral("MThd.length"));
    out.add(8, 2, true, Kind::Code, QStringLiteral("MThd.format"));
    out.add(10, 2, true, Kind::Size, QStringLiteral("MThd.tracks"));
    out.add(12, 2, true, Kind::Code, QStringLiteral("MThd.division"));
    // Tracks start after the header's own length: a length of 6 puts the first track at 14.
    qsizetype pos = 8 + qsizetype(be32(b, 4));
    // Walks at most 16 tracks, each an id, a big-endian length and the events.
    for (int track = 0; pos + 8 <= b.size() && track < 16; ++track) {
        const QString name = QStringLiteral("MTrk[%1]").arg(track);
        out.add(pos + 4, 4, true, Kind::Size, name + QStringLiteral(".length"));
        // Clamped so a length past the file reads no further.
        const qsizetype end = std::min<qsizetype>(b.size(), pos + 8 + qsizetype(be32(b, pos + 4)));
        // Meta events (FF type length ...) carry a length of their own.
        for (qsizetype i = pos + 8; i + 2 < end; ++i)
            if (byteAt(b, i) == 0xFF && byteAt(b, i + 1) < 0x80) {
                // Any FF byte followed by a value under 0x80 counts, so matches inside other event
                // data only add more fields. Every match in a track shares the same name.
                out.add(i + 1, 1, true, Kind::Code, name + QStringLiteral(".meta.type"));
                out.add(i + 2, 1, true, Kind::Size, name + QStringLiteral(".meta.length"));
            }
        // Continues with the next track at the clamped end.
        pos = end;
    }
}

// --- RealMedia (big-endian chunks) -----------------------------------------

void walkRealMedia(const QByteArray& b, Fields& out)
{
    // Chunks are a fourCC, a big-endian 32-bit size and a 2-byte version; at most 32 are walked.
    qsizetype pos = 0;
    for (int chunk = 0; pos + 10 <= b.size() && isFourCC(b, pos) && chunk < 32; ++chunk) {
        const QString id = QString::fromLatin1(b.mid(pos, 4));
        const quint32 size = be32(b, pos + 4);
        const qsizetype d = pos + 10; // after id, size and version
        // Member offsets count from the end of the version field.
        const auto member = [&](qsizetype at, int width, Kind kind, const char* what) {
            out.add(d + at, width, true, kind, id + QLatin1Char('.') + QLatin1String(what));
        };
        out.add(pos + 4, 4, true, Kind::Size, id + QStringLiteral(".size"));
        out.add(pos + 8, 2, true, Kind::Code, id + QStringLiteral(".version"));
        if (id == QLatin1String(".RMF")) {
            member(4, 4, Kind::Size, "headers");
        } else if (id == QLatin1String("PROP")) {
            const char* names[] = {"maxBitRate", "avgBitRate", "maxPacket", "avgPacket", "packets",
                                   "duration",   "preroll",    "indexOffset", "dataOffset"};
            for (int i = 0; i < 9; ++i)
                member(4 * i, 4, Kind::Size, names[i]);
            member(36, 2, Kind::Size, "streams");
            member(38, 2, Kind::Code, "flags");
        } else if (id == QLatin1String("MDPR")) {
            member(0, 2, Kind::Code, "stream");
            const char* names[] = {"maxBitRate", "avgBitRate", "maxPacket", "avgPacket",
                                   "startTime",  "preroll",    "duration"};
            for (int i = 0; i < 7; ++i)
                member(2 + 4 * i, 4, Kind::Size, names[i]);
            member(30, 1, Kind::Size, "nameLength");
            // The name follows its length byte at 30. The mime length sits after the name, and the
            // type-specific length after the mime string. With name length 5 and mime length 20,
            // these are at 36 and 36 + 1 + 20 = 57.
            if (d + 31 < b.size()) {
                const qsizetype mime = 31 + byteAt(b, d + 30);
                member(mime, 1, Kind::Size, "mimeLength");
                if (d + mime < b.size())
                    member(mime + 1 + byteAt(b, d + mime), 4, Kind::Size, "typeSpecificLength");
            }
        } else if (id == QLatin1String("CONT")) {
            member(0, 2, Kind::Size, "titleLength");
        } else if (id == QLatin1String("DATA")) {
            member(0, 4, Kind::Size, "packets");
            member(4, 4, Kind::Size, "nextDataHeader");
            // Packets follow the 8-byte data header. Each carries a 2-byte length at +2, the
            // stream at +4 and the timestamp at +6.
            qsizetype packet = d + 8;
            for (int p = 0; p < 6 && packet + 12 <= b.size(); ++p) {
                const QString name = QStringLiteral("DATA.packet[%1].").arg(p);
                out.add(packet + 2, 2, true, Kind::Size, name + QStringLiteral("length"));
                out.add(packet + 4, 2, true, Kind::Code, name + QStringLiteral("stream"));
                out.add(packet + 6, 4, true, Kind::Size, name + QStringLiteral("timestamp"));
                const quint16 length = be16(b, packet + 2);
                // A length under 12 cannot step past the packet's own header, so the walk ends
                // rather than looping in place.
                if (length < 12)
                    break;
                packet += length;
            }
        } else if (id == QLatin1String("INDX")) {
            member(0, 4, Kind::Size, "entries");
            member(6, 4, Kind::Size, "nextIndexHeader");
            // Index entries are 14 bytes each, after a 10-byte index header; at most four are
            // walked.
            for (int e = 0; e < 4; ++e) {
                member(10 + 14 * e + 2, 4, Kind::Size, "entry.timestamp");
                member(10 + 14 * e + 6, 4, Kind::Size, "entry.offset");
            }
        }
        // A size under 10 would not get past the chunk's own header, so walking stops.
        if (size < 10)
            break;
        pos += qsizetype(size);
    }
}

// --- ASF: WMA and WMV (objects: GUID, 64-bit little-endian size) ----------

// The first 32 bits of the GUIDs of the objects walked into, as stored.
constexpr quint32 kAsfHeader = 0x75B22630;
constexpr quint32 kAsfData = 0x75B22636;
constexpr quint32 kAsfFileProperties = 0x8CABDCA1;
constexpr quint32 kAsfStreamProperties = 0xB7DC0791;
constexpr quint32 kAsfHeaderExtension = 0x5FBF03B5;
constexpr quint32 kAsfSimpleIndex = 0x33000890;
constexpr quint32 kAsfAudioMedia = 0xF8699E40;
constexpr quint32 kAsfVideoMedia = 0xBC19EFC0;

// Unknown objects are named by their first 32 GUID bits in eight zero-padded hex digits.
QString asfName(quint32 guid)
{
    switch (guid) {
    case kAsfHeader: return QStringLiteral("Header");
    case kAsfData: return QStringLiteral("Data");
    case kAsfFileProperties: return QStringLiteral("FileProperties");
    case kAsfStreamProperties: return QStringLiteral("StreamProperties");
    case kAsfHeaderExtension: return QStringLiteral("HeaderExtension");
    case kAsfSimpleIndex: return QStringLiteral("SimpleIndex");
    default: return QStringLiteral("obj%1").arg(guid, 8, 16, QLatin1Char('0'));
    }
}

// Objects are a 16-byte GUID, then a 64-bit little-endian size at 16, with the body from 24. Only
// the GUID's first 32 bits are compared. At most 64 objects are walked per level.
void walkAsf(const QByteArray& b, Fields& out, qsizetype from, qsizetype end, int depth)
{
    qsizetype pos = from;
    for (int count = 0; pos + 24 <= end && count < 64; ++count) {
        const quint32 guid = le32(b, pos);
        const quint64 size = le64(b, pos + 16);
        const QString name = asfName(guid);
        const auto member = [&](qsizetype at, int width, Kind kind, const char* what) {
            out.add(pos + at, width, false, kind, name + QLatin1Char('.') + QLatin1String(what));
        };
        member(16, 8, Kind::Size, "size");
        if (guid == kAsfHeader) {
            member(24, 4, Kind::Size, "objects");
            // Children start at 30, past the 24-byte object header, the 4-byte object count and 2
            // more bytes; the walk descends only from the top level.
            if (depth == 0)
                walkAsf(b, out, pos + 30, std::min<qsizetype>(end, pos + qsizetype(size)), depth + 1);
        } else if (guid == kAsfFileProperties) {
            member(40, 8, Kind::Size, "fileSize");
            member(56, 8, Kind::Size, "packets");
            member(64, 8, Kind::Size, "playDuration");
            member(72, 8, Kind::Size, "sendDuration");
            member(80, 8, Kind::Size, "preroll");
            member(88, 4, Kind::Code, "flags");
            member(92, 4, Kind::Size, "minPacketSize");
            member(96, 4, Kind::Size, "maxPacketSize");
            member(100, 4, Kind::Size, "maxBitrate");
        } else if (guid == kAsfStreamProperties) {
            member(64, 4, Kind::Size, "typeSpecificLength");
            member(68, 4, Kind::Size, "errorCorrectionLength");
            member(72, 2, Kind::Code, "flags");
            // The stream type GUID starts at 24, and the bounds check comes before reading it.
            if (pos + 28 <= b.size() && le32(b, pos + 24) == kAsfAudioMedia) {
                member(78, 2, Kind::Code, "audio.codec");
                member(80, 2, Kind::Size, "audio.channels");
                member(82, 4, Kind::Size, "audio.rate");
                member(86, 4, Kind::Size, "audio.byterate");
                member(90, 2, Kind::Size, "audio.blockAlign");
                member(92, 2, Kind::Size, "audio.bits");
                member(94, 2, Kind::Size, "audio.extraSize");
            } else if (pos + 28 <= b.size() && le32(b, pos + 24) == kAsfVideoMedia) {
                member(78, 4, Kind::Size, "video.width");
                member(82, 4, Kind::Size, "video.height");
                member(87, 2, Kind::Size, "video.formatSize");
                member(89, 4, Kind::Size, "video.biSize");
                member(93, 4, Kind::Size, "video.biWidth");
                member(97, 4, Kind::Size, "video.biHeight");
                member(103, 2, Kind::Size, "video.bitCount");
                member(105, 4, Kind::Code, "video.compression");
                member(109, 4, Kind::Size, "video.sizeImage");
            }
        } else if (guid == kAsfHeaderExtension) {
            member(42, 4, Kind::Size, "dataSize");
            // Its children start at 46, after the 4-byte data size at 42. Nesting stops at depth
            // 2.
            if (depth < 2)
                walkAsf(b, out, pos + 46, std::min<qsizetype>(end, pos + qsizetype(size)), depth + 1);
        } else if (guid == kAsfData) {
            // The first packet begins at 50, two bytes past the end of the 8-byte packet count at
            // 40.
            member(40, 8, Kind::Size, "packets");
            // The first packet's flags: error correction, then the lengths'
            // types, then the property flags.
            member(50, 1, Kind::Code, "packet[0].errorCorrection");
            member(53, 1, Kind::Code, "packet[0].lengthTypes");
            member(54, 1, Kind::Code, "packet[0].properties");
        } else if (guid == kAsfSimpleIndex) {
            member(40, 8, Kind::Size, "interval");
            member(48, 4, Kind::Size, "maxPacketCount");
            member(52, 4, Kind::Size, "entries");
        }
        // A size under 24 would not pass the object's own header.
        if (size < 24)
            break;
        // The step is clamped to `end`: with pos 30, a size of 2^40 and end 5000, pos becomes 5030
        // and the loop stops.
        pos += qsizetype(std::min<quint64>(size, quint64(end)));
    }
}

// --- MP3: frame headers and the Xing/Info header ---------------------------

void walkMp3(const QByteArray& b, Fields& out)
{
    // Takes the later of the two tags when both exist, or the one found when only one does. It is
    // used only within the first 4096 bytes.
    const qsizetype tag = std::max(b.indexOf("Xing"), b.indexOf("Info"));
    if (tag >= 0 && tag < 4096 && tag + 8 <= b.size()) {
        out.add(tag + 4, 4, true, Kind::Code, QStringLiteral("Xing.flags"));
        const quint32 flags = be32(b, tag + 4);
        qsizetype at = tag + 8;
        // Flag bit 1 adds the frame count and bit 2 the byte count. They follow in that order, so
        // the byte count is at tag + 8 or, after a frame count, at tag + 12.
        if (flags & 1)
            out.add(std::exchange(at, at + 4), 4, true, Kind::Size, QStringLiteral("Xing.frames"));
        if (flags & 2)
            out.add(at, 4, true, Kind::Size, QStringLiteral("Xing.bytes"));
    }
    // MPEG-1 layer III, which is all the encoder writes at 44.1 kHz.
    static constexpr std::array<int, 16> kKbps{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    // Index 3 is reserved, and a 0 here, like bitrate index 0 or 15, ends the walk.
    static constexpr std::array<int, 4> kRate{44100, 48000, 32000, 0};
    std::vector<qsizetype> frames;
    // Starts at the first FF FB.
    qsizetype pos = b.indexOf(QByteArray("\xFF\xFB", 2));
    while (pos >= 0 && pos + 4 <= b.size()) {
        const quint8 h1 = byteAt(b, pos + 1), h2 = byteAt(b, pos + 2);
        // The mask accepts FA as well as FB, ignoring the protection bit. The walk stops at the
        // first byte that is not a frame header.
        if (byteAt(b, pos) != 0xFF || (h1 & 0xFE) != 0xFA)
            break;
        const int kbps = kKbps[h2 >> 4], rate = kRate[(h2 >> 2) & 3];
        if (kbps == 0 || rate == 0)
            break;
        frames.push_back(pos);
        // The frame length is 144 × bitrate / rate, plus the padding bit: 128 kbps at 44100 Hz
        // gives 417 or 418 bytes.
        pos += 144 * kbps * 1000 / rate + ((h2 >> 1) & 1);
    }
    // The first frames, where a decoder settles its format, and a few more
    // spread over the rest.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (i < 8 || i % std::max<std::size_t>(1, frames.size() / 8) == 0)
            out.add(frames[i], 4, true, Kind::Code, QStringLiteral("frame[%1].header").arg(i));
}

// --- MPEG program stream (.dat) --------------------------------------------

void walkMpegPs(const QByteArray& b, Fields& out)
{
    // Only the first 256 KiB are searched.
    const qsizetype end = std::min<qsizetype>(b.size(), 256 * 1024);
    int seen = 0;
    // Each search resumes past the last start code. At most 60 recognised codes get fields.
    for (qsizetype i = b.indexOf(QByteArray("\0\0\1", 3)); i >= 0 && i + 4 <= end && seen < 60;
         i = b.indexOf(QByteArray("\0\0\1", 3), i + 3)) {
        const quint8 code = byteAt(b, i + 3);
        const QString name = QStringLiteral("@%1:%2").arg(seen).arg(code, 2, 16, QLatin1Char('0'));
        // BA is a pack header, BB a system header, B3 a video sequence header, and BD, BE and C0
        // to EF are PES packets.
        if (code == 0xBA) {
            out.add(i + 4, 4, true, Kind::Code, name + QStringLiteral(".pack.scr"));
            out.add(i + 10, 2, true, Kind::Size, name + QStringLiteral(".pack.muxRate"));
            out.add(i + 13, 1, true, Kind::Code, name + QStringLiteral(".pack.stuffing"));
        } else if (code == 0xBB) {
            out.add(i + 4, 2, true, Kind::Size, name + QStringLiteral(".system.length"));
            out.add(i + 6, 4, true, Kind::Code, name + QStringLiteral(".system.rateBound"));
        } else if (code == 0xB3) {
            out.add(i + 4, 4, true, Kind::Code, name + QStringLiteral(".sequence.sizeAndRate"));
            out.add(i + 8, 4, true, Kind::Code, name + QStringLiteral(".sequence.bitRate"));
        } else if (code == 0xBD || code == 0xBE || (code >= 0xC0 && code <= 0xEF)) {
            out.add(i + 4, 2, true, Kind::Size, name + QStringLiteral(".pes.length"));
            out.add(i + 6, 2, true, Kind::Code, name + QStringLiteral(".pes.flags"));
            out.add(i + 8, 1, true, Kind::Size, name + QStringLiteral(".pes.headerLength"));
        } else {
            // Unrecognised codes are skipped without using up the 60.
            continue;
        }
        ++seen;
    }
}

// --- The operations ---------------------------------------------------------

class Draw {
public:
    // The seed fixes the whole sequence of draws.
    explicit Draw(std::uint32_t seed) : rng_(seed) {}
    // 0 .. n-1; n must be positive.
    std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    // A place in `size` bytes: half the time in the first 8 KiB, where the
    // headers are and a fault matters most, else anywhere.
    qsizetype spot(qsizetype size)
    {
        // Returns 0 for no bytes; zeros relies on this for empty input.
        if (size <= 0)
            return 0;
        // The result always lies in [0, size): for 100000 bytes, half the draws fall below 8192
        // and the rest anywhere below 100000.
        return qsizetype(below(chance(0.5) ? std::min<qsizetype>(size, 8192) : size));
    }

private:
    std::mt19937 rng_;
};

// Lowercase hex with no padding: 255 gives "0xff".
QString hex(std::uint64_t v) { return QStringLiteral("0x%1").arg(v, 0, 16); }

QString flip(QByteArray& b, Draw& d)
{
    if (b.isEmpty())
        return QStringLiteral("flip nothing (empty)");
    // Flips 1 to 16 bits, each placed on its own. Two draws of the same bit cancel each other.
    const int bits = 1 + int(d.below(16));
    QStringList at;
    for (int i = 0; i < bits; ++i) {
        const qsizetype pos = d.spot(b.size());
        const int bit = int(d.below(8));
        b[pos] = char(b[pos] ^ (1 << bit));
        at << QStringLiteral("%1.%2").arg(hex(pos)).arg(bit);
    }
    return QStringLiteral("flip %1 bits at %2").arg(bits).arg(at.join(QLatin1Char(',')));
}

QString noise(QByteArray& b, Draw& d)
{
    if (b.isEmpty())
        return QStringLiteral("noise nothing (empty)");
    const int runs = 1 + int(d.below(4));
    QStringList at;
    for (int r = 0; r < runs; ++r) {
        const qsizetype pos = d.spot(b.size());
        // Each run is 1 to 64 random bytes, cut at the end; pos is below size, so at least one
        // byte fits.
        const qsizetype len = std::min<qsizetype>(1 + qsizetype(d.below(64)), b.size() - pos);
        for (qsizetype i = 0; i < len; ++i)
            b[pos + i] = char(d.below(256));
        at << QStringLiteral("%1+%2").arg(hex(pos)).arg(len);
    }
    return QStringLiteral("noise %1 runs at %2").arg(runs).arg(at.join(QLatin1Char(',')));
}

QString zeros(QByteArray& b, Draw& d)
{
    const qsizetype pos = d.spot(b.size());
    // Lengths are 16 shifted by 0 to 8, from 16 to 4096 bytes, cut at the end. On empty bytes,
    // spot gives 0 and the length becomes 0.
    const qsizetype len = std::min<qsizetype>(qsizetype(16) << d.below(9), b.size() - pos);
    std::fill(b.begin() + pos, b.begin() + pos + len, '\0');
    return QStringLiteral("zeros at %1+%2").arg(hex(pos)).arg(len);
}

QString truncate(QByteArray& b, Draw& d)
{
    const qsizetype was = b.size();
    // Keeps fewer bytes than before for any non-empty input: 40% of the time near the start via
    // spot, else uniformly below the size.
    const qsizetype keep = b.isEmpty() ? 0 : (d.chance(0.4) ? d.spot(was) : qsizetype(d.below(was)));
    b.truncate(keep);
    return QStringLiteral("truncate to %1 of %2 bytes").arg(keep).arg(was);
}

QString duplicate(QByteArray& b, Draw& d)
{
    if (b.isEmpty())
        return QStringLiteral("duplicate nothing (empty)");
    // The span is 1 to min(size, 16384) bytes, and `from` is chosen so it fits: for 10 bytes and a
    // length of 10, `from` is 0.
    const qsizetype len = 1 + qsizetype(d.below(std::min<qsizetype>(b.size(), 16384)));
    const qsizetype from = qsizetype(d.below(b.size() - len + 1));
    const qsizetype to = d.spot(b.size());
    // Inserts before the byte at `to`, so the copy never lands past the last byte.
    b.insert(to, b.mid(from, len));
    return QStringLiteral("duplicate %1+%2 to %3").arg(hex(from)).arg(len).arg(hex(to));
}

QString remove(QByteArray& b, Draw& d)
{
    if (b.size() < 2)
        return QStringLiteral("remove nothing (too short)");
    // Removes at most half the bytes: with 2 bytes, one is removed, from 0 or 1.
    const qsizetype len = 1 + qsizetype(d.below(std::min<qsizetype>(b.size() / 2, 16384)));
    const qsizetype from = d.spot(b.size() - len + 1);
    b.remove(from, len);
    return QStringLiteral("remove %1+%2").arg(hex(from)).arg(len);
}

QString editField(QByteArray& b, const QString& format, Draw& d)
{
    // Walks the current bytes, so earlier operations in the same mutant change which fields exist.
    std::vector<Field> fields = headerFields(b, format);
    if (fields.empty()) {
        // Nothing recognised (the container is already broken): a 32-bit
        // word near the start stands in for a field.
        if (b.size() < 4)
            return QStringLiteral("field nothing (too short)");
        const qsizetype at = qsizetype(d.below(std::min<qsizetype>(b.size() - 3, 1024)));
        fields.push_back({at, 4, false, Kind::Size, QStringLiteral("word")});
    }
    // Every field is equally likely to be picked.
    const Field f = fields[d.below(fields.size())];
    // Width 8 is a special case, because shifting 1 left by 64 is undefined.
    const std::uint64_t max = f.width == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * f.width)) - 1;
    const std::uint64_t old = readField(b, f);
    std::uint64_t v = 0;
    // Size fields get extremes, a ×16 growth, an increase of 1 to 256 that wraps (0xFFFF + 1 at
    // width 2 gives 0), a decrement (0 becomes 1), or a random value.
    if (f.kind == Kind::Size) {
        switch (d.below(7)) {
        case 0: v = 0; break;
        case 1: v = max; break;
        case 2: v = max >> 1; break; // the largest signed value
        // At width 2, 0x1234 becomes 0x2340.
        case 3: v = (old << 4) & max; break;
        case 4: v = (old + 1 + d.below(256)) & max; break;
        case 5: v = old ? old - 1 : 1; break;
        // below(max) plus 0 or 1 covers the whole range from 0 to max.
        default: v = d.below(max) + (d.chance(0.5) ? 1 : 0); break;
        }
    } else {
        // Code fields get zero, a single flipped bit, or a random value.
        switch (d.below(3)) {
        case 0: v = 0; break;
        case 1: v = old ^ (std::uint64_t(1) << d.below(8 * f.width)); break;
        default: v = d.below(max) + (d.chance(0.5) ? 1 : 0); break;
        }
    }
    writeField(b, f, v);
    // Reads as name@offset, then LE or BE with the width in bits, then old->new.
    return QStringLiteral("field %1@%2 %3%4 %5->%6")
        .arg(f.name, hex(f.offset), QLatin1String(f.bigEndian ? "BE" : "LE"))
        .arg(8 * f.width)
        .arg(hex(old), hex(v));
}

} // namespace

std::vector<Field> headerFields(const QByteArray& bytes, const QString& format)
{
    Fields out(bytes);
    if (format == QLatin1String("wav") || format == QLatin1String("avi"))
        walkRiff(bytes, out, 0, bytes.size(), QString(), 0);
    else if (format == QLatin1String("mid"))
        walkMidi(bytes, out);
    else if (format == QLatin1String("rm"))
        walkRealMedia(bytes, out);
    else if (format == QLatin1String("wma") || format == QLatin1String("wmv"))
        walkAsf(bytes, out, 0, bytes.size(), 0);
    else if (format == QLatin1String("mp3"))
        walkMp3(bytes, out);
    else if (format == QLatin1String("dat"))
        walkMpegPs(bytes, out);
    // The fields come in walking order and may repeat names.
    return out.take();
}

Mutant mutate(const QByteArray& original, const QString& format, std::uint32_t seed)
{
    Draw d(seed);
    // Starts from a copy of the input with no operation name and no description.
    Mutant m{original, {}, {}};
    // A header field gets the largest share: a demuxer trusts those most.
    static constexpr std::array<std::pair<const char*, int>, 7> kWeights{
        {{"field", 30}, {"flip", 15}, {"noise", 15}, {"zeros", 10}, {"truncate", 10}, {"duplicate", 10}, {"remove", 10}}};
    // 80% of mutants get one operation; the rest get 2 or 3.
    const int ops = d.chance(0.8) ? 1 : 2 + int(d.below(2));
    QStringList done;
    for (int i = 0; i < ops; ++i) {
        // The weights add up to 100. Subtracting them in order maps the draw to an operation: 47
        // passes field (30) to leave 17, passes flip (15) to leave 2, and lands on noise.
        int pick = int(d.below(100));
        std::size_t op = 0;
        while (pick >= kWeights[op].second)
            pick -= kWeights[op++].second;
        const QString name = QLatin1String(kWeights[op].first);
        // Names the first operation, with "+" when more follow, as in "truncate+".
        if (i == 0)
            m.operation = ops == 1 ? name : name + QStringLiteral("+");
        // The case numbers must follow the order of kWeights.
        switch (op) {
        case 0: done << editField(m.bytes, format, d); break;
        case 1: done << flip(m.bytes, d); break;
        case 2: done << noise(m.bytes, d); break;
        case 3: done << zeros(m.bytes, d); break;
        case 4: done << truncate(m.bytes, d); break;
        case 5: done << duplicate(m.bytes, d); break;
        default: done << remove(m.bytes, d); break;
        }
    }
    // Each step's own report, joined by "; ".
    m.description = done.join(QStringLiteral("; "));
    return m;
}

} // namespace zelvora::mutants
