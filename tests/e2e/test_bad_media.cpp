// Journey: the player is given a file that is not what its name says, or is
// broken. It must come up as usual naming the file, play whatever sound the
// file holds under its buttons, and still answer and end cleanly from the
// tray's "退出".
#include <QFile>

#include "Desktop.h"

namespace {

using namespace zelvora::testing;

struct BadFile {
    const char* name;
    const char* file;
    std::function<QByteArray(Desktop&)> bytes;
    // Whether there is sound in it to find, whatever its name says.
    bool sounds;
    friend void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }
};

// The media controls tell when the player has given a file up.
class BadMedia : public Desktop, public ::testing::WithParamInterface<BadFile> {
public:
    BadMedia() : Desktop(DesktopSetup{.sessionBus = true}) {}

    QByteArray wavBytes(int seconds)
    {
        QFile f(tone(QStringLiteral("source.wav"), seconds));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// A real WAV whose data chunk says it holds far more than the file does.
QByteArray overlong(Desktop& d)
{
    QByteArray wav = static_cast<BadMedia&>(d).wavBytes(1);
    const qsizetype data = wav.indexOf("data");
    EXPECT_GT(data, 0);
    const QByteArray claimed("\x00\x00\x00\x7f", 4); // 2 GiB, little-endian
    wav.replace(data + 4, 4, claimed);
    return wav;
}

TEST_P(BadMedia, ComesUpAnswersAndEndsCleanly)
{
    const QString path = mediaFolder() + '/' + QString::fromUtf8(GetParam().file);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().bytes(*this));
    }
    const QString me = QStringLiteral("player");
    const auto main = launch(me, {path});
    ASSERT_TRUE(main);
    expectCaptionFor(main->id, path);

    // Each button is pressed once the one before has had its way; a file
    // without sound stays silent whatever is pressed.
    const bool sounds = GetParam().sounds;
    const std::pair<HotSpot, bool> presses[] = {
        {HotSpot::Play, true}, {HotSpot::Pause, false}, {HotSpot::Play, true},
        {HotSpot::Stop, false}, {HotSpot::Play, true}};
    if (sounds) {
        ASSERT_TRUE(eventually([&] { return playing(me); }, 10s)) << "no sound" << logs();
    }
    for (const auto& [spot, thenSounds] : presses) {
        SCOPED_TRACE("hot-spot " + std::to_string(int(spot)));
        ASSERT_TRUE(user_.click(main->id, centreOf(spot)));
        const bool expected = sounds && thenSounds;
        EXPECT_TRUE(eventually([&] { return playing(me) == expected; }))
            << (expected ? "no sound" : "sound flows") << logs();
    }
    if (!sounds) {
        ASSERT_TRUE(eventually([&] { return gaveUpItsMedium(); }, 15s))
            << "the player did not give the file up: "
            << controls("PlaybackStatus").toString().toStdString() << logs();
        EXPECT_FALSE(playing(me)) << "sound from a file that holds none" << logs();
    }

    // The window still answers: mute draws its red stroke over its button.
    const QRect strokeStart(32, 216, 4, 5);
    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Mute)));
    std::optional<QRect> stroke;
    EXPECT_TRUE(eventually([&] {
        stroke = inkWithin(main->id, strokeStart);
        return stroke && !stroke->isEmpty();
    })) << "no mute mark" << logs();
    ASSERT_TRUE(stillRunning(player(me))) << logs();
    screenshot(QStringLiteral("1-after-buttons"));

    // Up from the top of the menu wraps round to its last item, "退出".
    ASSERT_TRUE(openTrayMenu(me)) << logs();
    QThread::msleep(300);
    expectEnd(player(me));
    ASSERT_TRUE(user_.key(QStringLiteral("Up")));
    ASSERT_TRUE(user_.key(QStringLiteral("Return")));
    ASSERT_TRUE(player(me)->waitForFinished(10000)) << "the player did not end" << logs();
    EXPECT_EQ(player(me)->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player(me)->exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , BadMedia,
    ::testing::Values(
        BadFile{"TextNamedMp3", "notes.mp3",
                [](Desktop&) { return QByteArray("This is not music, only a note.\n").repeated(40); },
                false},
        BadFile{"WavDataChunkTooLong", "overlong.wav", overlong, true},
        BadFile{"WavNamedMp3", "really-a-wav.mp3",
                [](Desktop& d) { return static_cast<BadMedia&>(d).wavBytes(2); }, true},
        BadFile{"Empty", "empty.mp3", [](Desktop&) { return QByteArray(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
