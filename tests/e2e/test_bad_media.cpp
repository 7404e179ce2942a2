// Journey: the player is given a file that is not what its name says, or is
// broken. It must come up as usual, answer its buttons, and still end
// cleanly from the tray's "退出".
#include <QFile>

#include "Desktop.h"

namespace {

using namespace zelvora::testing;

struct BadFile {
    const char* name;
    const char* file;
    std::function<QByteArray(Desktop&)> bytes;
    friend void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }
};

class BadMedia : public Desktop, public ::testing::WithParamInterface<BadFile> {
public:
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
    for (HotSpot spot : {HotSpot::Play, HotSpot::Pause, HotSpot::Stop, HotSpot::Play})
        ASSERT_TRUE(user_.click(main->id, centreOf(spot)));
    QThread::msleep(500);
    ASSERT_TRUE(stillRunning(player(me))) << logs();
    screenshot(QStringLiteral("1-after-buttons"));

    // Up from the top of the menu wraps round to its last item, "退出".
    ASSERT_TRUE(openTrayMenu(me)) << logs();
    QThread::msleep(300);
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
                [](Desktop&) { return QByteArray("This is not music, only a note.\n").repeated(40); }},
        BadFile{"WavDataChunkTooLong", "overlong.wav", overlong},
        BadFile{"WavNamedMp3", "really-a-wav.mp3",
                [](Desktop& d) { return static_cast<BadMedia&>(d).wavBytes(2); }},
        BadFile{"Empty", "empty.mp3", [](Desktop&) { return QByteArray(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
