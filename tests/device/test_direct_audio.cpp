// The short chains that play the common audio formats: which files they
// take, and that an MP3 starts with its first recorded sample, on the first
// open and on the next one through the same kept output.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>

#include "TestMedia.h"
#include "platform/AudioOutput.h"
#include "platform/DirectAudio.h"

namespace {

using zelvora::platform::AudioOutput;
using zelvora::platform::ClassifyAudio;
using zelvora::platform::DirectAudio;
using zelvora::platform::FirstFrameOffset;
using zelvora::platform::SinkChoice;
using Format = DirectAudio::Format;


QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8 & 0xFF)); }

QByteArray wave(int formatTag, const char* form = "WAVE")
{
    return QByteArray("RIFF\x24\x00\x00\x00", 8) + form + "fmt " + QByteArray("\x10\x00\x00\x00", 4)
        + le16(formatTag) + le16(2) + QByteArray(12, '\0') + "data" + QByteArray(4, '\0');
}

// An ID3v2 tag of `body` bytes.
QByteArray id3(int body)
{
    QByteArray tag("ID3\x04\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char(body >> shift & 0x7F);
    return tag + QByteArray(body, '\0');
}

// A frame of MPEG-1 layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes. With
// `tag`, it is the encoder's header frame ("Xing" or "Info"), which counts
// the frames when `frames` is given; with `encoder`, that header has the
// encoder's extension, which records a lead-in of `delay` samples.
QByteArray frame(const char* tag = nullptr, const char* encoder = nullptr, int delay = 576, int frames = -1)
{
    QByteArray f("\xFF\xFB\x90\x00", 4);
    f += QByteArray(32, '\0'); // side information
    if (tag) {
        f += tag;
        f += QByteArray(3, '\0') + char(frames >= 0 ? 1 : 0);
        if (frames >= 0)
            for (int shift : {24, 16, 8, 0})
                f += char(frames >> shift & 0xFF);
        if (encoder) {
            f += QByteArray(encoder).leftJustified(9, '\0', true);
            f += QByteArray(12, '\0');
            f += char(delay >> 4);
            f += char((delay & 0xF) << 4); // and no padding
        }
    }
    return f.leftJustified(417, '\0');
}

struct Case {
    const char* name;
    QByteArray file;
    Format format;
    std::uint32_t leadIn;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class Classify : public ::testing::TestWithParam<Case> {};

TEST_P(Classify, ByTheFirstBytes)
{
    const QByteArray& file = GetParam().file;
    const qint64 at = FirstFrameOffset(file.left(zelvora::platform::kAudioHeadBytes));
    const DirectAudio what = ClassifyAudio(file.left(zelvora::platform::kAudioHeadBytes),
                                           file.mid(at, zelvora::platform::kAudioHeadBytes));
    EXPECT_EQ(what.format, GetParam().format);
    EXPECT_EQ(what.leadIn, GetParam().leadIn);
    if (what.format == Format::Mp3) {
        EXPECT_EQ(what.rate, 44100u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , Classify,
    ::testing::Values(
        Case{"WavIntegers", wave(1), Format::Wav, 0}, Case{"WavFloats", wave(3), Format::Wav, 0},
        Case{"WavExtensible", wave(0xFFFE), Format::Wav, 0},
        // Compressed sound in a WAV needs a decoder: the general player.
        Case{"WavHoldingMp3", wave(0x55), Format::None, 0},
        Case{"WavHoldingAdpcm", wave(2), Format::None, 0},
        Case{"RiffAvi", wave(1, "AVI "), Format::None, 0},
        Case{"Mp3BareFrames", frame() + frame(), Format::Mp3, 0},
        Case{"Mp3XingWithoutEncoder", frame("Xing") + frame(), Format::Mp3, 0},
        Case{"Mp3EncoderLeadIn", frame("Info", "Lavc59.37") + frame(), Format::Mp3, 576 + 529},
        Case{"Mp3EncoderLeadInBehindTag", id3(5000) + frame("Info", "Lavf58.76", 1105) + frame(),
             Format::Mp3, 1105 + 529},
        // The engine's parser cuts LAME's own lead-in itself.
        Case{"Mp3LameCutsItself", frame("Info", "LAME3.100", 576, 2) + frame(), Format::Mp3, 0},
        Case{"Mp3EncoderLeadInWithCount", frame("Info", "Lavc59.37", 576, 2) + frame(), Format::Mp3,
             576 + 529},
        Case{"Mp3HeaderCutShort", frame("Info", "Lavc59.37").left(60), Format::Mp3, 0},
        Case{"TagBeforeNothing", id3(100) + QByteArray(500, 'x'), Format::None, 0},
        Case{"TagWithBrokenSize", QByteArray("ID3\x04\x00\x00\x80\x80\x80\x80", 10) + frame(),
             Format::None, 0},
        // Layer II (a video CD's sound, say) and a free-format frame.
        Case{"Mp2", QByteArray("\xFF\xFD\x90\x00", 4) + QByteArray(413, '\0'), Format::None, 0},
        Case{"FreeFormat", QByteArray("\xFF\xFB\x00\x00", 4) + QByteArray(413, '\0'), Format::None, 0},
        Case{"Midi", QByteArray("MThd\x00\x00\x00\x06", 8), Format::None, 0},
        Case{"Empty", QByteArray(), Format::None, 0}, Case{"OneByte", QByteArray("\xFF", 1), Format::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Real files.

struct Library {
    QTemporaryDir dir;
    std::vector<zelvora::testmedia::Medium> media;
    QString error;
};

const Library& library()
{
    static const std::unique_ptr<Library> lib = [] {
        auto l = std::make_unique<Library>();
        l->media = zelvora::testmedia::makeAll(l->dir.path(), &l->error);
        return l;
    }();
    return *lib;
}

TEST(DirectAudio, TakesJustTheCommonAudioFormats)
{
    ASSERT_TRUE(library().error.isEmpty()) << library().error.toStdString();
    for (const auto& m : library().media) {
        const Format expected = m.name.startsWith(QLatin1String("Mp3")) ? Format::Mp3
            : m.name == QLatin1String("Wav")                           ? Format::Wav
                                                                         : Format::None;
        EXPECT_EQ(zelvora::platform::SniffAudio(QFile::encodeName(m.file)).format, expected)
            << m.name.toStdString();
    }
    EXPECT_EQ(zelvora::platform::SniffAudio("/nonexistent/file.mp3").format, Format::None);
    EXPECT_EQ(zelvora::platform::SniffAudio("/dev/null").format, Format::None);
}

// What the sink is given first once a medium's segment has come, with that
// segment's start.
struct FirstSound {
    std::mutex lock;
    bool segmentSeen = false;
    GstClockTime segmentStart = 0;
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    QByteArray format;
    int rate = 0;
    int channels = 0;
    QByteArray bytes;
    GstClockTime nextPts = GST_CLOCK_TIME_NONE; // of the buffer after it

    static GstPadProbeReturn see(GstPad* pad, GstPadProbeInfo* info, gpointer self)
    {
        auto* me = static_cast<FirstSound*>(self);
        const std::lock_guard<std::mutex> held(me->lock);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            GstEvent* e = GST_PAD_PROBE_INFO_EVENT(info);
            const GstSegment* s = nullptr;
            if (GST_EVENT_TYPE(e) == GST_EVENT_SEGMENT && !me->segmentSeen) {
                gst_event_parse_segment(e, &s);
                me->segmentStart = s->start;
                me->segmentSeen = true;
            }
        } else if (!me->segmentSeen) {
            // Still the medium before.
        } else if (GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(info); b && !me->bytes.isEmpty()) {
            if (!GST_CLOCK_TIME_IS_VALID(me->nextPts))
                me->nextPts = GST_BUFFER_PTS(b);
        } else if (GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(info); b) {
            GstCaps* caps = gst_pad_get_current_caps(pad);
            const GstStructure* st = gst_caps_get_structure(caps, 0);
            me->format = gst_structure_get_string(st, "format");
            gst_structure_get_int(st, "rate", &me->rate);
            gst_structure_get_int(st, "channels", &me->channels);
            gst_caps_unref(caps);
            me->pts = GST_BUFFER_PTS(b);
            GstMapInfo map;
            if (gst_buffer_map(b, &map, GST_MAP_READ)) {
                me->bytes = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
                gst_buffer_unmap(b, &map);
            }
        }
        return GST_PAD_PROBE_OK;
    }

    // Whether the buffer after the first follows it without a gap.
    bool seamless()
    {
        const std::lock_guard<std::mutex> held(lock);
        const int width = format == "F32LE" ? 4 : 2;
        const qint64 frames = channels ? bytes.size() / (width * channels) : 0;
        const GstClockTime end = pts + gst_util_uint64_scale(frames, GST_SECOND, rate ? rate : 1);
        const GstClockTime diff = nextPts > end ? nextPts - end : end - nextPts;
        // Rounding at the cut may leave a sample over; a gap would be a frame.
        return GST_CLOCK_TIME_IS_VALID(nextPts) && diff <= GST_MSECOND;
    }

    // The loudest of the first `n` samples that are played, on a scale of 1.
    double peakOfFirst(int n)
    {
        const std::lock_guard<std::mutex> held(lock);
        const int width = format == "F32LE" ? 4 : format == "S16LE" ? 2 : 0;
        if (!width || !channels || !rate || !GST_CLOCK_TIME_IS_VALID(pts))
            return -1;
        const qint64 skip = segmentStart > pts
            ? qint64(gst_util_uint64_scale(segmentStart - pts, rate, GST_SECOND))
            : 0;
        const qint64 frames = bytes.size() / (width * channels);
        double peak = 0;
        for (qint64 i = skip; i < std::min<qint64>(frames, skip + n); ++i) {
            const char* at = bytes.constData() + i * width * channels;
            double v = 0;
            if (width == 4) {
                float f;
                std::memcpy(&f, at, 4);
                v = f;
            } else {
                qint16 s;
                std::memcpy(&s, at, 2);
                v = s / 32768.0;
            }
            peak = std::max(peak, std::abs(v));
        }
        return peak;
    }
};

struct LeadInCase {
    const char* name;
    const char* header; // the encoder's header frame: its tag, or none
    const char* encoder;
    int frames; // counted in the header; -1: not counted
    bool audibleAtOnce;
    friend void PrintTo(const LeadInCase& c, std::ostream* os) { *os << c.name; }
};

class LeadIn : public ::testing::TestWithParam<LeadInCase> {};

// Tone starts at the file's first recorded sample; the encoder put 576
// silent samples before it, and the decoder adds 529.
TEST_P(LeadIn, TheFirstSamplePlayedIsTheRecordings)
{
    ASSERT_TRUE(library().error.isEmpty()) << library().error.toStdString();
    QFile bare(library().dir.filePath(QStringLiteral("bare.mp3")));
    ASSERT_TRUE(bare.open(QIODevice::ReadOnly));
    const QString path = library().dir.filePath(QStringLiteral("leadin-%1.mp3").arg(GetParam().name));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QByteArray frames = bare.readAll();
    const int count = GetParam().frames >= 0 ? int(frames.size() / 417) : -1;
    out.write((GetParam().header ? frame(GetParam().header, GetParam().encoder, 576, count) : QByteArray())
              + frames);
    out.close();

    const QByteArray file = QFile::encodeName(path);
    ASSERT_EQ(zelvora::platform::SniffAudio(file).format, Format::Mp3);

    // The first open, and the next through the same output, as a track
    // change has it: each starts with the tone, with no gap after.
    AudioOutput output(SinkChoice::Audio::Fake, false);
    ASSERT_TRUE(output.valid());
    for (unsigned open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open == 1 ? "first open" : "next open");
        FirstSound first;
        GstPad* pad = gst_element_get_static_pad(output.sink.get(), "sink");
        const gulong probe = gst_pad_add_probe(
            pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            FirstSound::see, &first, nullptr);
        auto part = zelvora::platform::MakeDecodingPart(zelvora::platform::SniffAudio(file), file);
        ASSERT_TRUE(part);
        output.attach(std::move(part), open, true);
        // Past the first buffer: the second one tells whether a gap follows.
        const bool heard = QTest::qWaitFor([&] {
            const std::lock_guard<std::mutex> held(first.lock);
            return GST_CLOCK_TIME_IS_VALID(first.nextPts);
        }, 5000);
        gst_pad_remove_probe(pad, probe);
        gst_object_unref(pad);
        ASSERT_TRUE(heard);
        EXPECT_TRUE(first.seamless()) << "the sound pauses after its first samples";

        // The tone rises past a hundredth of full scale within its first
        // samples; the lead-in is far quieter than that.
        const double peak = first.peakOfFirst(16);
        ASSERT_GE(peak, 0) << "format " << first.format.constData();
        if (GetParam().audibleAtOnce)
            EXPECT_GT(peak, 0.01);
        else
            EXPECT_LT(peak, 0.01) << "the lead-in should still be there";
    }
}

INSTANTIATE_TEST_SUITE_P(, LeadIn,
                         ::testing::Values(LeadInCase{"EncoderOnTopOfLame", "Info", "Lavc59.37", 0, true},
                                           LeadInCase{"EncoderOnTopOfLameNoCount", "Info", "Lavc59.37", -1, true},
                                           LeadInCase{"Lame", "Info", "LAME3.100", 0, true},
                                           LeadInCase{"NoHeader", nullptr, nullptr, -1, false},
                                           LeadInCase{"HeaderWithoutEncoder", "Xing", nullptr, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
