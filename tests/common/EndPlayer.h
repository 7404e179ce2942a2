#pragma once

// Ends a player that a test started the way a session ends it: SIGTERM, so
// that it quits through its event loop and returns from main. Only then do its
// exit-time checks run (in a sanitized build, LeakSanitizer's), which a
// SIGKILL would skip. A player that does not end on SIGTERM is a fault of its
// own; it is reported and then killed, so that the test run goes on. So is a
// player that is already gone, exited or crashed, when the test did not say
// it would end: nothing else may have noticed.
#include <string.h>

#include <functional>
#include <string>

#include <QProcess>
#include <gtest/gtest.h>

namespace zelvora::testing {

// Generous: a sanitized player checks its whole heap for leaks on the way out.
inline constexpr int kEndWaitMs = 30000;

// Who ends a player.
enum class Ending {
    // The teardown, by SIGTERM: until then the player must keep running.
    ByTeardown,
    // The test itself (a quit from a menu, a kill, a second copy that ends
    // after its warning), which checks how it ended; the teardown ends it
    // only if it still runs.
    ByTheTest,
};

// How a finished player ended, for failure messages.
inline std::string HowItEnded(const QProcess& p)
{
    if (p.exitStatus() == QProcess::CrashExit)
        return "killed by signal " + std::to_string(p.exitCode()) + ", " + strsignal(p.exitCode());
    return "exit status " + std::to_string(p.exitCode());
}

// `what` names the player in failure messages; `logs` tells what it printed,
// and is read only when the player fails.
inline void EndPlayer(QProcess& p, const std::string& what,
                      const std::function<std::string()>& logs, Ending ending = Ending::ByTeardown)
{
    // QProcess learns of an end only when it looks: a player that died since
    // the test last asked still counts as running until then.
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(0);
    if (p.state() == QProcess::NotRunning) {
        if (ending == Ending::ByTeardown)
            ADD_FAILURE() << what << " was gone before the test ended it (" << HowItEnded(p) << ")"
                          << logs();
        return;
    }
    p.terminate();
    if (!p.waitForFinished(kEndWaitMs)) {
        ADD_FAILURE() << what << " did not end on SIGTERM" << logs();
        p.kill();
        p.waitForFinished(5000);
        return;
    }
    EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << what << " ended badly on SIGTERM (" << HowItEnded(p) << ")" << logs();
}

} // namespace zelvora::testing
