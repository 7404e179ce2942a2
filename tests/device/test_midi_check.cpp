// MIDI files that would catch GStreamer's MIDI parser in an endless loop are
// told apart from those it gets through; the device refuses the first kind
// at once, and nothing is left spinning.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "common/ProcessUse.h"
#include "platform/GstMediaDevice.h"
#include "platform/MidiCheck.h"

namespace {

using zelvora::platform::GstMediaDevice;
using zelvora::platform::MidiParserTrap;
using zelvora::platform::SinkChoice;

QByteArray be32(quint32 v)
{
    const char b[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QByteArray chunk(const char* tag, const QByteArray& body)
{
    return QByteArray(tag) + be32(quint32(body.size())) + body;
}

// A standard MIDI file of format 0 or 1 with these tracks.
QByteArray song(const QList<QByteArray>& tracks, int format = 0)
{
    QByteArray header("\x00\x00\x00\x00\x00\x60", 6);
    header[1] = char(format);
    header[3] = char(tracks.size());
    QByteArray out = chunk("MThd", header);
    for (const QByteArray& t : tracks)
        out += chunk("MTrk", t);
    return out;
}

QByteArray rmid(const QByteArray& midi)
{
    const auto le32 = [](quint32 v) {
        const char b[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(b, 4);
    };
    const QByteArray data = QByteArray("data") + le32(quint32(midi.size())) + midi;
    return QByteArray("RIFF") + le32(quint32(4 + data.size())) + "RMID" + data;
}

// A note on, its end by running status, and the end of the track.
const QByteArray kNotes("\x00\x90\x3c\x40\x60\x3c\x00\x00\xff\x2f\x00", 11);
const QByteArray kEnd("\x00\xff\x2f\x00", 4);

TEST(MidiParserTrap, TellsTheFilesThatWouldCatchTheParser)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool trap;
    };
    const Case cases[] = {
        {"Notes", song({kNotes}), false},
        {"TwoTracks", song({kEnd, kNotes}, 1), false},
        {"SysexAndTempo", song({QByteArray("\x00\xf0\x02\x01\xf7\x00\xff\x51\x03\x07\xa1\x20", 12) + kEnd}), false},
        {"NotMidiAtAll", QByteArray("ID3\x04 just some mp3"), false},
        // A chunk cut short, or a header the parser turns down, ends its
        // reading with an error: no trap.
        {"CutShort", song({kNotes}).left(20), false},
        {"FormatTwo", song({QByteArray("\x00\xf4", 2)}, 2), false},
        {"ExcessTrackIgnored", song({kNotes}).append(chunk("MTrk", QByteArray("\x00\xf4", 2))), false},
        // What the parser cannot step over.
        {"UnknownSystemMessage", song({QByteArray("\x00\xf4\x00\xff\x2f\x00", 6)}), true},
        // Before any status byte the parser takes a data byte for a meta
        // event, here one cut short.
        {"DataByteFirst", song({QByteArray("\x00\x3c\x40", 3)}), true},
        {"MetaPastItsTrack", song({QByteArray("\x00\xff\x01\x7f\x41\x42", 6)}), true},
        {"SysexWithoutLength", song({QByteArray("\x00\xf0", 2)}), true},
        {"InTheSecondTrack", song({kEnd, QByteArray("\x00\xf5", 2)}, 1), true},
        {"InsideRmid", rmid(song({QByteArray("\x00\xf4", 2)})), true},
        {"ChunkLengthThatWraps", song({kNotes}).append(QByteArray("MTrk\xff\xff\xff\xfc", 8)), true},
    };
    for (const Case& c : cases) {
        const auto trap = MidiParserTrap(c.bytes);
        EXPECT_EQ(trap.has_value(), c.trap) << c.name << ": " << trap.value_or(QString()).toStdString();
    }
}

TEST(MidiParserTrap, LetsThroughTheMidiThePlayerShips)
{
    QFile demo(QStringLiteral(ZELVORA_DEMO_TUNE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    EXPECT_FALSE(MidiParserTrap(demo.readAll()));
}

// A real damaged file: the open fails with the reason, and afterwards the
// process is at rest rather than spinning a core.
TEST(MidiParserTrap, TheDeviceRefusesADamagedFileAndNothingSpins)
{
    GstMediaDevice dev(SinkChoice{SinkChoice::Audio::Fake, SinkChoice::Video::Fake});
    QSignalSpy failed(&dev, &GstMediaDevice::failed);
    dev.open(QStringLiteral(ZELVORA_CATCHES_THE_PARSER));
    dev.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 8000)) << int(dev.state());
    EXPECT_TRUE(failed.first().first().toString().contains("damaged MIDI"))
        << failed.first().first().toString().toStdString();
    const double before = zelvora::testing::ProcessorSeconds();
    QTest::qWait(1000);
    EXPECT_LT(zelvora::testing::ProcessorSeconds() - before, 0.3) << "something spins";
}

} // namespace
