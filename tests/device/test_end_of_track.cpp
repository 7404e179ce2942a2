// The end of a track on the real device: with restarting off, the status
// tick finds the end by itself and moves on to a playlist entry, which then
// really plays.
#include <gtest/gtest.h>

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

    QString makeTone(const QString& name)
    {
        const QString file = media.filePath(name);
        const QString error = testmedia::encode(kShortTone, file);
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

} // namespace
