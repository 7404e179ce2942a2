// The real media device on a real (virtual) X display: media with pictures
// play in a window of their own, media without pictures open none.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "TestMedia.h"
#include "XScreen.h"
#include "platform/GstMediaDevice.h"

namespace {

using zelvora::platform::GstMediaDevice;
using zelvora::platform::SinkChoice;

class VideoWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        xvfb = new zelvora::x11::Xvfb();
        // The device looks for a display the first time it opens anything.
        if (!xvfb->display().isEmpty())
            qputenv("DISPLAY", xvfb->display().toLocal8Bit());
        QString error;
        dir = new QTemporaryDir();
        for (const auto& m : zelvora::testmedia::makeAll(dir->path(), &error))
            files[m.name] = m.file;
        // GStreamer's ASF muxer writes an index that its own demuxer cannot
        // follow to the pictures once a sound stream is interleaved with
        // them; a WMV of pictures alone plays them.
        const QString wmv = dir->filePath("pictures.wmv");
        if (zelvora::testmedia::encode(
                "videotestsrc num-buffers=50 pattern=smpte "
                "! video/x-raw,width=352,height=288,framerate=25/1 ! videoconvert "
                "! avenc_wmv2 ! asfmux packet-size=65536 ! filesink name=out",
                wmv).isEmpty())
            files["WmvPictures"] = wmv;
    }

    static void TearDownTestSuite()
    {
        delete dir;
        delete xvfb;
    }

    void SetUp() override
    {
        ASSERT_FALSE(xvfb->display().isEmpty()) << xvfb->log().toStdString();
        ASSERT_FALSE(files.isEmpty());
        watcher = std::make_unique<zelvora::x11::XWatcher>(xvfb->display());
        ASSERT_TRUE(watcher->connected());
    }

    // Opens and plays `name`; true when the medium plays on (its position moves).
    bool play(GstMediaDevice& device, const QString& name)
    {
        device.close();
        device.open(files.value(name));
        device.play();
        if (!QTest::qWaitFor([&] { return device.isOpen(); }, 5000))
            return false;
        const qint32 start = device.position();
        return QTest::qWaitFor([&] { return device.position() > start + 200; }, 5000);
    }

    std::size_t windowsSeen()
    {
        watcher->drain();
        return watcher->mapped().size();
    }

    static inline zelvora::x11::Xvfb* xvfb = nullptr;
    static inline QTemporaryDir* dir = nullptr;
    static inline QMap<QString, QString> files;
    std::unique_ptr<zelvora::x11::XWatcher> watcher;
};

TEST_F(VideoWindow, PicturesGetAWindowAndSoundDoesNot)
{
    GstMediaDevice device(SinkChoice{SinkChoice::Audio::Fake, SinkChoice::Video::Auto});

    ASSERT_TRUE(play(device, "Mp3"));
    EXPECT_EQ(windowsSeen(), 0u) << "a medium without pictures opened a window";

    for (const char* video : {"Avi", "WmvPictures", "Dat"}) {
        SCOPED_TRACE(video);
        const std::size_t before = windowsSeen();
        ASSERT_TRUE(play(device, video));
        EXPECT_TRUE(QTest::qWaitFor([&] { return windowsSeen() > before; }, 5000))
            << "no video window was mapped";
    }

    // Back to sound only: no new window, and the sound plays.
    device.close();
    const std::size_t before = windowsSeen();
    ASSERT_TRUE(play(device, "Wav"));
    QTest::qWait(300);
    EXPECT_EQ(windowsSeen(), before);
}

} // namespace
