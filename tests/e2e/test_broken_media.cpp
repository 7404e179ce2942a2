// Journey: a player that plays a good file is handed a damaged one over its
// media controls, each a file met in the wild that once crashed it, span a
// core for good or made it hold gigabytes. It keeps answering its window
// manager and the media controls while it tries, says on stderr which file
// it could not play, and a moment after stop it is at rest again, holding
// about the memory it held before the file.
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include "Desktop.h"
#include "common/ProcessUse.h"
#include "common/Sanitizers.h"

namespace {

// A player at rest, its status ticks aside, uses next to nothing; the
// sanitizers' checks make each of those ticks cost several times more.
constexpr double kMostIdleShare = zelvora::testing::kUnderSanitizer ? 0.05 : 0.02;

using namespace zelvora::testing;
using namespace std::chrono_literals;

struct BrokenFile {
    const char* name;
    const char* file; // under the damaged media kept with the tests
    friend void PrintTo(const BrokenFile& b, std::ostream* os) { *os << b.name; }
};


// Processor time process `pid` has used, in seconds; -1 if unknown.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the program's name, which may hold spaces itself:
    // state is the first, user and system time the 12th and 13th.
    const QByteArray all = stat.readAll();
    const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

class BrokenMedia : public Desktop, public ::testing::WithParamInterface<BrokenFile> {
public:
    BrokenMedia() : Desktop(DesktopSetup{.sessionBus = true}) {}
};

TEST_P(BrokenMedia, AnswersThroughoutAndRestsAfterStop)
{
    const QString me = QStringLiteral("player");
    const QString file = QString::fromLatin1(GetParam().file);
    const QString broken = mediaFolder() + '/' + file;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVORA_DAMAGED_MEDIA "/") + file, broken));

    const auto main = launch(me, {silence(QStringLiteral("before.wav"), 60)});
    ASSERT_TRUE(main);
    ASSERT_TRUE(eventually([&] { return controls("PlaybackStatus") == QStringLiteral("Playing"); }, 10s))
        << logs();
    QThread::msleep(1000);
    const qint64 pid = this->pid(me);
    const qint64 before = AnonymousResidentKiB(pid);
    ASSERT_GT(before, 0);

    ASSERT_TRUE(controlsBus_->callPlayer(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(broken).toString()}))
        << logs();
    QElapsedTimer watched;
    watched.start();
    const double cpuAtOpen = cpuSeconds(pid);
    qint64 most = before;
    while (watched.elapsed() < 6000) {
        const qint64 at = watched.elapsed();
        EXPECT_TRUE(x_->answersPing(main->id, 500ms)) << "the window did not answer at " << at << " ms";
        EXPECT_TRUE(controlsBus_->playerProperty(QStringLiteral("PlaybackStatus"), 500).isValid())
            << "the media controls did not answer at " << at << " ms";
        most = std::max(most, AnonymousResidentKiB(pid));
        QThread::msleep(200);
    }
    ASSERT_TRUE(stillRunning(player(me))) << logs();
    const double cpuWhileOpen = (cpuSeconds(pid) - cpuAtOpen) / (double(watched.elapsed()) / 1000);

    ASSERT_TRUE(controlsBus_->callPlayer(QStringLiteral("Stop"))) << logs();
    QThread::msleep(1000);
    const qint64 after = AnonymousResidentKiB(pid);
    // Over 3 s: the kernel counts processor time in hundredths of a second,
    // too coarse to tell 2 % of a single second.
    const double cpu = cpuSeconds(pid);
    QThread::msleep(3000);
    const double busy = (cpuSeconds(pid) - cpu) / 3;
    RecordProperty("RssAnonKiB", QStringLiteral("%1 before, %2 at most, %3 after stop")
                                     .arg(before).arg(most).arg(after).toStdString());
    RecordProperty("CoresBusy", QStringLiteral("%1 while the file was open, %2 a second after stop")
                                    .arg(cpuWhileOpen, 0, 'f', 3).arg(busy, 0, 'f', 3).toStdString());
    EXPECT_LT(busy, kMostIdleShare) << "a second after stop the player still uses " << busy * 100
                          << " % of a core" << logs();
    EXPECT_LT(after - before, 50 * 1024)
        << "the player holds " << (after - before) / 1024 << " MiB more than before the file (at most "
        << (most - before) / 1024 << " MiB more)";
    EXPECT_TRUE(stillRunning(player(me))) << logs();
    const std::string said = logs();
    EXPECT_NE(said.find("cannot play \"" + broken.toStdString() + "\": "), std::string::npos)
        << "stderr does not say which file did not play" << said;
}

INSTANTIATE_TEST_SUITE_P(, BrokenMedia,
                         ::testing::Values(BrokenFile{"VideoThatEndsAtOnce", "ends-at-once.wmv"},
                                           BrokenFile{"MidiThatCatchesTheParser", "catches-the-parser.mid"},
                                           BrokenFile{"RealMediaThatHoardsMemory", "hoards-memory.rm"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
