// Runs the real player on a private X server and checks what a user sees when
// a second copy is started: a warning box, and after answering it the second
// copy is gone while the first plays on. Asked to end by a signal while its
// warning shows, as a session or a script ends it, it ends at once.
#include <csignal>

#include <QFile>
#include <QThread>

#include "PlayerFixture.h"

namespace {

using namespace zelvora::testing;

const std::string kWarningTitle = "警告";

class InstanceCheck : public PlayerFixture {
protected:
    QString lockPath() const
    {
        return QDir(privateTemp()).filePath(QStringLiteral("zelvora-player.lock"));
    }

    // Answers the warning the way a user does: focus it and press Return.
    // Pressed again if the first press came before the box could take it.
    bool answerWarning(const MappedWindow& box, QProcess* owner)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!x_->focusAndPressReturn(box.id))
                return false;
            if (owner->waitForFinished(2000))
                return true;
        }
        return false;
    }

    static bool waitForFile(const QString& path)
    {
        for (int i = 0; i < 100 && !QFile::exists(path); ++i)
            QThread::msleep(50);
        return QFile::exists(path);
    }

    int viewableMainWindows()
    {
        x_->drain();
        int n = 0;
        for (const MappedWindow& w : x_->mapped()) {
            if (w.title == kMainTitle && x_->isViewable(w.id))
                ++n;
        }
        return n;
    }
};

struct SecondStart {
    const char* name;
    bool withMedium;
    int signal; // sent while the warning shows; 0: the warning is answered
    friend void PrintTo(const SecondStart& s, std::ostream* os) { *os << s.name; }
};

class SecondInstance : public InstanceCheck, public ::testing::WithParamInterface<SecondStart> {};

TEST_P(SecondInstance, IsWarnedAndEndsWhileTheFirstPlaysOn)
{
    QProcess* first = startPlayer(QStringLiteral("first"));
    const auto firstMain = waitForWindow(first, kMainTitle);
    ASSERT_TRUE(firstMain) << "the first player never showed its main window" << logs();

    QStringList args;
    if (GetParam().withMedium)
        args << QStringLiteral(ZELVORA_DEMO_TUNE);
    QProcess* second = startPlayer(QStringLiteral("second"), args);
    expectEnd(second);
    const qint64 secondPid = second->processId(); // QProcess forgets it at the end
    const auto warning = waitForWindow(second, kWarningTitle);
    ASSERT_TRUE(warning) << "the second player showed no warning" << logs();

    if (GetParam().signal == 0) {
        ASSERT_TRUE(answerWarning(*warning, second))
            << "the second player did not end after its warning was answered" << logs();
    } else {
        ASSERT_EQ(::kill(pid_t(secondPid), GetParam().signal), 0);
        ASSERT_TRUE(second->waitForFinished(5000))
            << "the second player did not end on the signal while its warning showed" << logs();
    }
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit) << logs();
    EXPECT_EQ(second->exitCode(), 0) << logs();

    if (!GetParam().withMedium) {
        // Without a medium the second copy's main window is made but must
        // never appear, not even for a moment before the warning.
        x_->drain();
        EXPECT_TRUE(x_->mappedBy(secondPid, kMainTitle).empty())
            << "the second player showed a main window of its own";
    }

    EXPECT_TRUE(stillRunning(first)) << "the first player ended too" << logs();
    EXPECT_TRUE(x_->isViewable(firstMain->id)) << "the first player's window went away";
    EXPECT_EQ(viewableMainWindows(), 1);
}

TEST_F(InstanceCheck, MainWindowStaysOutOfTheTaskBar)
{
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    EXPECT_TRUE(x_->hasState(main->id, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(x_->hasState(main->id, "_NET_WM_STATE_SKIP_PAGER"));
}

INSTANTIATE_TEST_SUITE_P(Starts, SecondInstance,
                         ::testing::Values(SecondStart{"NoPath", false, 0},
                                           SecondStart{"WithMediaPath", true, 0},
                                           SecondStart{"NoPathTerminated", false, SIGTERM},
                                           SecondStart{"WithMediaPathTerminated", true, SIGTERM},
                                           SecondStart{"Interrupted", false, SIGINT},
                                           SecondStart{"HungUp", true, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstanceCheck, LockOfAKilledPlayerDoesNotBlockTheNext)
{
    QProcess* crashed = startPlayer(QStringLiteral("crashed"));
    ASSERT_TRUE(waitForWindow(crashed, kMainTitle)) << logs();
    ASSERT_TRUE(waitForFile(lockPath())) << "the player took no lock in its private runtime folder";
    expectEnd(crashed);
    crashed->kill(); // SIGKILL: no chance to release the lock
    ASSERT_TRUE(crashed->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(lockPath())) << "a killed player should leave its lock file behind";

    QProcess* next = startPlayer(QStringLiteral("next"));
    ASSERT_TRUE(waitForWindow(next, kMainTitle))
        << "a player did not start over a stale lock" << logs();
    x_->drain();
    EXPECT_TRUE(x_->mappedBy(next->processId(), kWarningTitle).empty())
        << "a stale lock was taken for a running player" << logs();
    EXPECT_TRUE(stillRunning(next)) << logs();

    // The player that took over the lock now holds it against the next copy.
    QProcess* third = startPlayer(QStringLiteral("third"));
    expectEnd(third);
    const auto warning = waitForWindow(third, kWarningTitle);
    ASSERT_TRUE(warning) << "the lock taken over from a killed player does not hold" << logs();
    EXPECT_TRUE(answerWarning(*warning, third)) << logs();
    EXPECT_TRUE(stillRunning(next)) << logs();
}

} // namespace
