// RealMedia files that would have GStreamer's RealMedia demuxer pull nothing
// for ever, keeping every empty piece, are told apart from those it reads
// through; the device refuses the first kind at once, and the process keeps
// neither the memory nor a busy thread.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/ProcessUse.h"
#include "device/TestMedia.h"
#include "platform/GstMediaDevice.h"
#include "platform/RealMediaCheck.h"

namespace {

using zelvora::platform::GstMediaDevice;
using zelvora::platform::RealMediaDemuxerTrap;
using zelvora::platform::RealMediaFileTrap;
using zelvora::platform::SinkChoice;

QByteArray be(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(v >> (8 * i)));
    return out;
}

QByteArray chunk(const char* name, const QByteArray& body)
{
    return QByteArray(name) + be(quint32(10 + body.size()), 4) + be(0, 2) + body;
}

struct Layout {
    quint32 packetSize = 400;
    quint32 indexOffset = 0;
    quint32 dataOffset = 0; // 0: where the data chunk really is
    int packets = 3;
    qsizetype propertiesKept = 40; // bytes of the properties chunk's fields
};

// The fields of a properties chunk up to its flags.
QByteArray properties(quint32 packetSize, quint32 indexOffset, quint32 dataOffset)
{
    return be(0, 4) + be(0, 4) + be(1024, 4) + be(packetSize, 4) + be(3, 4) + be(2000, 4) + be(0, 4)
        + be(indexOffset, 4) + be(dataOffset, 4) + be(1, 2) + be(0, 2);
}

QByteArray packet(int stream, int n)
{
    const QByteArray payload(100, char('a' + n));
    return be(0, 2) + be(quint32(12 + payload.size()), 2) + be(quint32(stream), 2) + be(quint32(n * 100), 4)
        + be(0, 1) + be(2, 1) + payload;
}

// A RealMedia file the way muxers lay one out: file header, properties,
// one stream's description, the data chunk with its packets.
QByteArray realMedia(const Layout& l = {})
{
    const QByteArray rmf = chunk(".RMF", be(0, 4) + be(4, 4));
    const QByteArray media = chunk("MDPR", QByteArray(60, '\0'));
    const quint32 dataAt = quint32(rmf.size() + 10 + l.propertiesKept + media.size());
    const QByteArray fields = properties(l.packetSize, l.indexOffset, l.dataOffset ? l.dataOffset : dataAt);
    QByteArray packets;
    for (int i = 0; i < l.packets; ++i)
        packets += packet(0, i);
    const QByteArray data = chunk("DATA", be(quint32(l.packets), 4) + be(0, 4) + packets);
    return rmf + chunk("PROP", fields.left(l.propertiesKept)) + media + data;
}

// The same file with an index chunk at its end, which the properties point to.
QByteArray withIndex(quint32 nextIndex)
{
    const qsizetype size = realMedia().size();
    QByteArray file = realMedia({.indexOffset = quint32(size)});
    const QByteArray entry = be(0, 2) + be(0, 4) + be(50, 4) + be(0, 4);
    return file + chunk("INDX", be(1, 4) + be(0, 2) + be(nextIndex, 4) + entry);
}

QByteArray replaced(QByteArray bytes, const QByteArray& what, const QByteArray& with)
{
    bytes.replace(bytes.indexOf(what), with.size(), with);
    return bytes;
}

TEST(RealMediaDemuxerTrap, TellsTheFilesThatWouldHaveTheDemuxerPullNothing)
{
    const QByteArray good = realMedia();
    const qsizetype dataAt = good.indexOf("DATA");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool trap;
    };
    const Case cases[] = {
        {"Good", good, false},
        {"IndexAtTheEnd", withIndex(0), false},
        // An index that points past the end is taken for missing.
        {"IndexPointingPastTheEnd", withIndex(1u << 30), false},
        {"NotRealMedia", QByteArray("RIFF\x10\x00\x00\x00WAVEfmt "), false},
        {"CutShortInTheHeaders", good.left(dataAt - 20), false},
        {"NoDataChunk", good.left(dataAt), false},
        // With no packet size, the data header being the last bytes ends the
        // reading all the same.
        {"NoPacketSizeAndNothingAfterTheDataHeader", realMedia({.packetSize = 0, .packets = 0}), false},
        {"ZeroPacketSize", realMedia({.packetSize = 0}), true},
        // The damage met in the wild: the properties chunk's name is broken,
        // so the demuxer skips it four bytes at a time and never learns a
        // packet size.
        {"PropertiesUnreadable", replaced(good, "PROP", QByteArray("\0ROP", 4)), true},
        {"PropertiesOfUnknownName", replaced(good, "PROP", "PRXP"), true},
        {"DataBeforeProperties", good.left(18) + good.mid(dataAt) + good.mid(18, dataAt - 18), true},
        // The demuxer would read the fields from whatever follows the chunk.
        {"PropertiesTooShort", realMedia({.propertiesKept = 20}), true},
        // An index whose next index is itself has the demuxer read it, and
        // nothing else, for ever; no memory is kept, but a core spins.
        {"IndexThatPointsAtItself", withIndex(quint32(good.size())), true},
    };
    for (const Case& c : cases) {
        const auto trap = RealMediaDemuxerTrap(c.bytes);
        EXPECT_EQ(trap.has_value(), c.trap) << c.name << ": " << trap.value_or(QString()).toStdString();
    }
}

// The RealMedia the test library makes with GStreamer's own muxer, read
// from its file as the player reads it.
TEST(RealMediaDemuxerTrap, LetsThroughWhatTheMuxerWrites)
{
    QTemporaryDir folder;
    const QString file = folder.path() + "/tone.rm";
    const QString error = zelvora::testmedia::encode(
        "audiotestsrc num-buffers=100 ! audioconvert ! avenc_ac3 ! avmux_rm ! filesink name=out", file);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(RealMediaFileTrap(QFile::encodeName(file)));
    EXPECT_TRUE(RealMediaFileTrap(ZELVORA_HOARDS_MEMORY));
}

// A real damaged file: the open fails with the reason, and afterwards the
// process neither spins nor holds more memory than before.
TEST(RealMediaDemuxerTrap, TheDeviceRefusesADamagedFileAndKeepsNothing)
{
    GstMediaDevice dev(SinkChoice{SinkChoice::Audio::Fake, SinkChoice::Video::Fake});
    QSignalSpy failed(&dev, &GstMediaDevice::failed);
    const qint64 before = zelvora::testing::AnonymousResidentKiB();
    dev.open(QStringLiteral(ZELVORA_HOARDS_MEMORY));
    dev.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 8000)) << int(dev.state());
    EXPECT_TRUE(failed.first().first().toString().contains("damaged RealMedia"))
        << failed.first().first().toString().toStdString();
    const double cpu = zelvora::testing::ProcessorSeconds();
    QTest::qWait(1000);
    EXPECT_LT(zelvora::testing::ProcessorSeconds() - cpu, 0.3) << "something spins";
    EXPECT_LT(zelvora::testing::AnonymousResidentKiB() - before, 50 * 1024) << "memory kept";
}

} // namespace
