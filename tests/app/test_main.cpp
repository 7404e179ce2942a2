/*
 * Runs Main with command-line text as the program start would. The fixture's device records
 * commands, and the warnings list and ends counter show whether a second instance was refused. A
 * path that is given is opened and played and makes the medium restart at its end; no path opens
 * nothing and leaves ticks off.
 */
#include <QLabel>
#include <gtest/gtest.h>

#include "base/CommandLine.h"
#include "base/FileNames.h"
#include "common/ProgramFixture.h"

using namespace zelvora;

namespace {

class MainTest : public fakes::ProgramFixture {};

TEST_F(MainTest, NoPathOpensNothingAndShowsTheWindow)
{
    Main("");
    ASSERT_TRUE(form1Exists());
    EXPECT_TRUE(device->commands.isEmpty());
    EXPECT_FALSE(player().restartAtEnd());
    EXPECT_TRUE(form1().isVisible());
    EXPECT_FALSE(player().ticking());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(MainTest, QuotedPathIsStartedAndRestartsAtEnd)
{
    Main("\"/media/my song.mp3\"");
    EXPECT_EQ(device->commands, QStringList({"close", "open", "play"}));
    EXPECT_EQ(device->openedFile, QString("/media/my song.mp3"));
    EXPECT_EQ(form1().Lblfilename().text(), QString("my song.mp3   正在播放"));
    EXPECT_TRUE(player().ticking());
    EXPECT_TRUE(player().restartAtEnd());
    EXPECT_TRUE(form1().isVisible());
}

TEST_F(MainTest, UnquotedFourLetterExtensionIsTakenWhole)
{
    Main("/media/song.flac");
    EXPECT_EQ(device->openedFile, QString("/media/song.flac"));
}

// A name from an old archive, in GBK: opened by its own bytes, and shown with
// a replacement character for each byte that cannot be decoded.
TEST_F(MainTest, NameThatIsNotUtf8IsOpenedByItsBytes)
{
    // argv holds raw bytes, joined by CommandLineText as at start. PathBytes compares what was
    // opened byte for byte, since these bytes do not decode as UTF-8.
    const char* argv[] = {"zelvora-player", "\"/media/\xb3\xa4\xb8\xe8.mp3\""};
    Main(CommandLineText(CommandLineArguments(2, argv)));
    EXPECT_EQ(PathBytes(device->openedFile), QByteArray("/media/\xb3\xa4\xb8\xe8.mp3"));
    EXPECT_EQ(form1().Lblfilename().text(), QString(4, QChar(0xFFFD)) + ".mp3   正在播放");
}

TEST_F(MainTest, SecondInstanceWithoutPathWarnsAndEndsUnseen)
{
    anotherInstance = true;
    Main("");
    EXPECT_EQ(warnings, QStringList({"警告|系统已经运行了该程序。"}));
    EXPECT_EQ(ends, 1);
    // The window exists but is never shown when a second instance ends without a path.
    ASSERT_TRUE(form1Exists()) << "the main window was made before the check";
    EXPECT_FALSE(form1().isVisible());
}

TEST_F(MainTest, SecondInstanceWithPathPlaysThenWarnsAndEnds)
{
    anotherInstance = true;
    Main("/media/song.mp3");
    // With a path the medium still plays and the window shows before the warning and the end.
    EXPECT_EQ(device->commands, QStringList({"close", "open", "play"}));
    EXPECT_TRUE(form1().isVisible());
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(ends, 1);
}

} // namespace
