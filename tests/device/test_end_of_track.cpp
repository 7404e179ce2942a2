// The end of a track on the real device: with restarting off, the status
// tick finds the end by itself and moves on to a playlist entry, which then
// really plays.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "TestMedia.h"
#include "app/ListBox.h"
#include "common/ProgramFixture.h"
#include "platform/GstMediaDevice.h"
#include "playlist/Form4.h"
#include "playlist/PlaylistFile.h"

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
        services().makeMediaDevice = [] {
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
    MediaDevice& device = f.MMControl1();
    OpenMedia(first);
    ShowNowPlaying();
    RestartAtEnd = false;
    ASSERT_EQ(device.fileName(), first);

    QTRY_VERIFY_WITH_TIMEOUT(next.contains(device.fileName()), 10000);
    const Form4* playlist = form4IfExists();
    ASSERT_NE(playlist, nullptr) << "the draw brought the playlist window into being";
    EXPECT_FALSE(playlist->isVisible());
    EXPECT_TRUE(RestartAtEnd) << "its load step turned restarting on";
    EXPECT_EQ(f.Lblfilename().text(),
              QFileInfo(device.fileName()).fileName() + QStringLiteral("   正在播放"));

    // The entry drawn really plays: its position moves on from the start.
    QTRY_VERIFY_WITH_TIMEOUT(device.position() >= 200, 5000);
    EXPECT_GT(device.length(), 900);
}

} // namespace
