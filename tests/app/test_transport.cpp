/*
 * Checks how a path becomes a media device type, how a medium is opened and shown as playing, the
 * open dialog's filters, and the status ticks the fake device sends. The type test runs each path
 * through both the device-facing OpenMedia and the pure DeviceTypeFor, so both must agree. Caption
 * and type cases are table-driven, named by their first field so a failing row shows by name. The
 * tick test drives a real event loop, so its timings set its length.
 */
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/FileNames.h"
#include "common/FakeMediaDevice.h"
#include "platform/QtDialogs.h"
#include "playback/Transport.h"
#include "app/Form1.h"

using namespace zelvora;
using zelvora::fakes::FakeMediaDevice;

namespace {

struct TypeCase {
    const char* name;
    QString path;
    QString type;
};

// Each row gives a path and the type it must map to. Per the rows, only "dat" and "avi" in all
// lower or all upper case give a type, mixed case gives none, and no dot is needed ("favi").
class DeviceTypeTable : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DeviceTypeTable, ComesFromTheLastThreeCharacters)
{
    FakeMediaDevice device;
    OpenMedia(device, GetParam().path);
    EXPECT_EQ(device.openedType, GetParam().type);
    EXPECT_EQ(DeviceTypeFor(GetParam().path), GetParam().type);
}

const QString kMpeg = "mpegvideo";
const QString kAvi = "avivideo";

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceTypeTable,
    ::testing::Values(
        TypeCase{"DatUpper", "/v/CLIP.DAT", kMpeg},
        TypeCase{"DatLower", "/v/clip.dat", kMpeg},
        TypeCase{"DatMixed", "/v/clip.Dat", ""},
        TypeCase{"AviLower", "/v/clip.avi", kAvi},
        TypeCase{"AviUpper", "/v/clip.AVI", kAvi},
        TypeCase{"AviMixed", "/v/clip.Avi", ""},
        TypeCase{"AviWithoutDot", "/v/favi", kAvi},
        TypeCase{"Mp3", "/a/song.mp3", ""},
        TypeCase{"Wav", "/a/song.wav", ""},
        TypeCase{"Wma", "/a/song.wma", ""},
        TypeCase{"Mid", "/a/tune.mid", ""},
        TypeCase{"Rm", "/a/clip.rm", ""},
        TypeCase{"Wmv", "/a/clip.wmv", ""},
        TypeCase{"TwoCharacters", "at", ""},
        TypeCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

TEST(OpenMedia, ClosesThenOpensThenPlaysWhateverTheOutcome)
{
    FakeMediaDevice device;
    // The switch starts off so the check below shows OpenMedia turned it on.
    device.setPreOpenSwitch(false);
    // A missing file still gets the full close, open, play sequence; the outcome of the open is
    // not checked.
    OpenMedia(device, "/nowhere/missing.mp3");
    EXPECT_EQ(device.commands, QStringList({"close", "open", "play"}));
    EXPECT_EQ(device.openedFile, QString("/nowhere/missing.mp3"));
    EXPECT_EQ(device.FileName(), QString("/nowhere/missing.mp3"));
    EXPECT_TRUE(device.preOpenSwitch());
}

struct CaptionCase {
    const char* name;
    QString fileName;
    QString caption;
};

class NowPlayingCaptionTable : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(NowPlayingCaptionTable, ShowsTheBareFileName)
{
    EXPECT_EQ(NowPlayingCaption(GetParam().fileName), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NowPlayingCaptionTable,
    ::testing::Values(
        CaptionCase{"WithFolders", "/home/u/music/song.mp3", "song.mp3   正在播放"},
        CaptionCase{"NoSeparator", "song.mp3", "song.mp3   正在播放"},
        CaptionCase{"EndsInSeparator", "/home/u/music/", "   正在播放"},
        CaptionCase{"Empty", "", "   正在播放"},
        CaptionCase{"Chinese", "/音乐/月亮 代表.mp3", "月亮 代表.mp3   正在播放"},
        CaptionCase{"NotUtf8", PathFromBytes("/\xd2\xf4/\xb3\xa4\xb8\xe8.mp3"),
                    "\uFFFD\uFFFD\uFFFD\uFFFD.mp3   正在播放"}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

TEST(ShowNowPlaying, PublishesTheDeviceFileNameAndStartsTicks)
{
    FakeMediaDevice device;
    QLabel caption;
    device.setFileName("/m/track one.wav");
    // The interval starts at zero, so the 50 below can only come from ShowNowPlaying.
    ASSERT_EQ(device.statusInterval(), 0);
    ShowNowPlaying(device, caption);
    EXPECT_EQ(caption.text(), QString("track one.wav   正在播放"));
    EXPECT_EQ(device.statusInterval(), 50);
}

TEST(OpenDialogFilters, KeepTheirOrderAndAllFilesMeansEveryFile)
{
    const QStringList filters = platform::NameFiltersFromFilterText(kOpenDialogFilter);
    EXPECT_EQ(filters, QStringList({"AllFile (*)", "WavFile (*.wav)", "Mp3File (*.mp3)",
                                    "AviFile (*.avi)", "WmvFile (*.wmv)"}));
}

TEST(StatusTicks, FollowTheInterval)
{
    FakeMediaDevice device;
    int ticks = 0;
    QObject::connect(&device, &MediaDevice::statusUpdate, [&] { ++ticks; });
    QEventLoop loop;
    // One loop is reused; each single shot ends one exec, giving three timed windows in turn.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ticks, 0) << "no status event before an interval is set";

    device.setStatusInterval(50);
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    // At 50 ms, 400 ms has room for up to eight ticks; only three are required.
    EXPECT_GE(ticks, 3);

    device.setStatusInterval(0);
    const int stopped = ticks;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ticks, stopped);
}

} // namespace
