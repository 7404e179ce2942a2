// The end of a track on the real device: with restarting off, the status
// tick finds the end by itself and moves on to a playlist entry, which then
// really plays; with it on, the track starts again only once every sample of
// it has played.
#include <gtest/gtest.h>

#include <optional>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "app/SideWindows.h"
#include "common/ProgramFixture.h"
#include "platform/GstMediaDevice.h"
#include "playlist/Form4.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"
#include "TestMedia.h"
#include "ui/ListBox.h"

using namespace zelvora;

namespace {

// One second of tone.
constexpr char kShortTone[] =
    "audiotestsrc num-buffers=50 samplesperbuffer=882 freq=660 "
    "! audio/x-raw,rate=44100,channels=2 ! audioconvert ! wavenc ! filesink name=out";

// 1.41 s of tone: 1 s in whole seconds, which a position of 0.5 s already
// reaches.
constexpr char kToneOfOddLength[] =
    "audiotestsrc num-buffers=141 samplesperbuffer=441 freq=660 "
    "! audio/x-raw,rate=44100,channels=2 ! audioconvert ! wavenc ! filesink name=out";

class EndOfTrack : public fakes::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        mediaDeviceMaker() = [] {
            return std::make_unique<platform::GstMediaDevice>(platform::SinkChoice{
                platform::SinkChoice::Audio::Fake, platform::SinkChoice::Video::Fake});
        };
        ASSERT_TRUE(media.isValid());
    }

    QString makeTone(const QString& name, const char* description = kShortTone)
    {
        const QString file = media.filePath(name);
        const QString error = testmedia::encode(description, file);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return file;
    }

    QTemporaryDir media;
};

TEST_F(EndOfTrack, MovesOnToAPlaylistEntryByItself)
{
    const QString first = makeTone("first.wav");
    const QStringList next = {makeTone("next one.wav"), makeTone("next two.wav")};
    ASSERT_TRUE(WritePlaylistFile(programFolder.filePath(kPlaylistFileName), next));

    Form1& f = form1();
    MediaDevice& device = player().device();
    player().open(first);
    player().setRestartAtEnd(false);
    ASSERT_EQ(device.fileName(), first);

    ASSERT_TRUE(QTest::qWaitFor([&] { return next.contains(device.fileName()); }, 10000))
        << "still " << device.fileName().toStdString();
    EXPECT_EQ(form4IfExists(), nullptr) << "the draw needs no playlist window";
    EXPECT_TRUE(playlist().isOpen());
    EXPECT_TRUE(player().restartAtEnd()) << "the playlist's first use turned restarting on";
    EXPECT_EQ(f.Lblfilename().text(),
              QFileInfo(device.fileName()).fileName() + QStringLiteral("   正在播放"));

    // The entry drawn really plays: its position moves on from the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.position() >= 200; }, 5000))
        << "position " << device.position();
    EXPECT_GT(device.length(), 900);
}

TEST_F(EndOfTrack, StartsAgainOnlyOnceItsLastSampleHasPlayed)
{
    const QString track = makeTone("odd.wav", kToneOfOddLength);
    form1();
    MediaDevice& device = player().device();
    bool ended = false;
    QElapsedTimer clock;
    std::optional<qint64> restartedAfter;
    QObject::connect(&device, &MediaDevice::ended, [&] { ended = true; });
    QObject::connect(&player(), &Player::jumped, [&](qint32 ms) {
        if (!restartedAfter && ms == 0)
            restartedAfter = clock.elapsed();
    });
    clock.start();
    player().open(track);
    player().setRestartAtEnd(true);

    ASSERT_TRUE(QTest::qWaitFor([&] { return restartedAfter.has_value(); }, 10000))
        << "never started again; position " << device.position();
    // The sink plays in real time: 1.41 s of sound take at least that long.
    EXPECT_GE(*restartedAfter, 1410) << "started again before its end";
    EXPECT_TRUE(ended) << "started again before the engine's end";
    // And it does play again, from the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.position() > 100; }, 5000));
    EXPECT_LT(device.position(), 1410);
}

} // namespace
