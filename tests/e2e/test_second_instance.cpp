// Journey: with the player already playing, a second start warns and ends,
// and the first plays on.
#include "Desktop.h"

namespace {

using namespace zelvora::testing;

TEST_F(Desktop, SecondStartWarnsAndLeavesTheFirstPlaying)
{
    const QString track = tone(QStringLiteral("long.mp3"), 30);
    ASSERT_TRUE(launch(QStringLiteral("first"), {track}));
    ASSERT_TRUE(eventually([&] { return playing(QStringLiteral("first")); }, 10s)) << logs();
    const int stream = *flowingStream(QStringLiteral("first"));

    QProcess* second = startPlayer(QStringLiteral("second"), {track});
    expectEnd(second);
    const auto warning = waitForWindow(second, "警告");
    ASSERT_TRUE(warning) << "no warning from the second start" << logs();
    screenshot(QStringLiteral("1-warning"));

    // Answered as a user does: Return on the box, again if the first press
    // came before the box could take it.
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        ASSERT_TRUE(user_.keyIn(warning->id, QStringLiteral("Return")));
        ended = second->waitForFinished(2000);
    }
    ASSERT_TRUE(ended) << "the second start did not end" << logs();
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);

    EXPECT_EQ(flowingStream(QStringLiteral("first")), stream) << "the first stopped playing";
    EXPECT_TRUE(stillRunning(player(QStringLiteral("first")))) << logs();
    screenshot(QStringLiteral("2-first-plays-on"));
}

} // namespace
