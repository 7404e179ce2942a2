#pragma once

// Ends a player that a test started the way a session ends it: SIGTERM, so
// that it quits through its event loop and returns from main. Only then do its
// exit-time checks run (in a sanitized build, LeakSanitizer's), which a
// SIGKILL would skip. A player that does not end on SIGTERM is a fault of its
// own; it is reported and then killed, so that the test run goes on.
#include <functional>
#include <string>

#include <QProcess>
#include <gtest/gtest.h>

namespace zelvora::testing {

// Generous: a sanitized player checks its whole heap for leaks on the way out.
inline constexpr int kEndWaitMs = 30000;

// `what` names the player in failure messages; `logs` tells what it printed,
// and is read only when the player fails.
inline void EndPlayer(QProcess& p, const std::string& what,
                      const std::function<std::string()>& logs)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(kEndWaitMs)) {
        ADD_FAILURE() << what << " did not end on SIGTERM" << logs();
        p.kill();
        p.waitForFinished(5000);
        return;
    }
    EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << what << " ended badly on SIGTERM (exit " << p.exitCode() << ", "
        << (p.exitStatus() == QProcess::CrashExit ? "crash" : "normal") << ")" << logs();
}

} // namespace zelvora::testing
