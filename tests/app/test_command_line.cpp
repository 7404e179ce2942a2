/*
 * Checks, through a table of cases, how MediaPathFromCommandLine picks a path out of the raw
 * command-line text, and that CommandLineText joins arguments. A pair of quotes at both ends is
 * stripped. A quote at one end only, a lone quote or quotes inside are kept as they are. Unquoted
 * text comes back whole, whatever its spaces or the length of its extension.
 */
#include <gtest/gtest.h>

#include "base/CommandLine.h"

using zelvora::CommandLineText;
using zelvora::MediaPathFromCommandLine;

namespace {

// name becomes the generated test's name through the lambda below, so it may hold only letters,
// digits and underscores.
struct Case {
    const char* name;
    QString text;
    QString path;
};

class CommandLineRule : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineRule, TakesThePathTheTextNames)
{
    EXPECT_EQ(MediaPathFromCommandLine(GetParam().text), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRule,
    ::testing::Values(
        Case{"NoText", "", ""},
        Case{"QuotedThreeLetterExtension", "\"/media/a song.mp3\"", "/media/a song.mp3"},
        Case{"QuotedTwoLetterExtension", "\"/media/clip.rm\"", "/media/clip.rm"},
        Case{"QuotedFourLetterExtension", "\"/media/clip.flac\"", "/media/clip.flac"},
        Case{"UnquotedThreeLetterExtension", "/media/song.mp3", "/media/song.mp3"},
        Case{"UnquotedFourLetterExtension", "/media/song.flac", "/media/song.flac"},
        Case{"UnquotedMpeg", "/media/my clip.mpeg", "/media/my clip.mpeg"},
        Case{"UnquotedWithSpaces", "/media/my music/the song.wav", "/media/my music/the song.wav"},
        Case{"FourCharactersNoDot", "abcd", "abcd"},
        Case{"NoExtension", "/media/README", "/media/README"},
        Case{"OnlyOpeningQuote", "\"/media/song.mp3", "\"/media/song.mp3"},
        Case{"OnlyClosingQuote", "/media/song.mp3\"", "/media/song.mp3\""},
        Case{"LoneQuote", "\"", "\""},
        Case{"EmptyQuotes", "\"\"", ""},
        Case{"QuotesInside", "/media/say \"hi\".mp3", "/media/say \"hi\".mp3"},
        Case{"Chinese", "\"/音乐/歌曲.mp3\"", "/音乐/歌曲.mp3"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(CommandLineText, JoinsArgumentsWithSingleSpaces)
{
    // No arguments give an empty string, and quotes already in an argument pass through untouched.
    EXPECT_EQ(CommandLineText({}), QString());
    EXPECT_EQ(CommandLineText({"/media/a song.mp3"}), QString("/media/a song.mp3"));
    EXPECT_EQ(CommandLineText({"/media/a", "song.mp3"}), QString("/media/a song.mp3"));
    EXPECT_EQ(CommandLineText({"\"/m/x.mp3\""}), QString("\"/m/x.mp3\""));
}

} // namespace
