#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/Form1.h"
#include "base/FileNames.h"
#include "common/FakeMediaDevice.h"
#include "common/Warnings.h"
#include "platform/QtDialogs.h"
#include "playback/Player.h"
#include "playback/StatusTick.h"

using namespace zelvora;
using zelvora::fakes::FakeMediaDevice;

namespace {

// Stands in for the playlist when a track ends.
struct Entries : TrackList {
    QStringList rows;
    int asked = 0;
    int count() override
    {
        ++asked;
        return rows.size();
    }
    QString entry(int row) override { return rows.value(row); }
};

struct Fixture {
    FakeMediaDevice* device = new FakeMediaDevice;
    Player player{std::unique_ptr<MediaDevice>(device)};
};

TEST(Player, OpenClosesThenOpensThenPlaysAndPublishesWhateverTheOutcome)
{
    Fixture f;
    QStringList published;
    QObject::connect(&f.player, &Player::nowPlaying, [&](const QString& name) { published << name; });
    ASSERT_FALSE(f.player.ticking());
    f.player.open("/nowhere/missing.mp3");
    EXPECT_EQ(f.device->commands, QStringList({"close", "open", "play"}));
    EXPECT_EQ(f.player.fileName(), QString("/nowhere/missing.mp3"));
    EXPECT_EQ(published, QStringList({"/nowhere/missing.mp3"}));
    EXPECT_TRUE(f.player.ticking());
}

// What a tick does with what it reads, in each play mode and device state:
// the end action happens once per tick that finds the end.
TEST(Player, EndOfTrackActsByModeAndState)
{
    using State = MediaDevice::State;
    struct Case {
        const char* name;
        qint32 length, position;
        State state;
        bool restart;
        QStringList commands;
    };
    const QStringList opened = {"close", "open", "play"};
    const Case cases[] = {
        {"RepeatAtTheEnd", 10500, 10500, State::Playing, true, {"prev", "play"}},
        {"RepeatBeforeTheEnd", 10500, 10499, State::Playing, true, {}},
        {"NoLengthToReach", 0, 3000, State::Playing, true, {}},
        {"DrawAtTheEnd", 10500, 10500, State::Stopped, false, opened},
        {"NothingOpenIsAnEnd", 0, 0, State::Closed, false, opened},
        {"AnOpenUnderWayIsNot", 0, 0, State::Opening, false, {}},
        {"NorInRepeatMode", 0, 0, State::Opening, true, {}},
        {"PausedMidTrack", 200000, 100000, State::Paused, false, {}},
    };
    for (const Case& c : cases) {
        Fixture f;
        Entries list;
        list.rows = {"/m/only.mp3"};
        f.player.setTrackList(&list);
        f.player.setRestartAtEnd(c.restart);
        f.device->fakeLength = c.length;
        f.device->fakePosition = c.position;
        f.device->setState(c.state);
        int ends = 0;
        QList<QPair<qint32, qint32>> statuses;
        QObject::connect(&f.player, &Player::ended, [&] { ++ends; });
        QObject::connect(&f.player, &Player::status,
                         [&](qint32 a, qint32 b) { statuses.append({a, b}); });
        f.player.tick();
        EXPECT_EQ(f.device->commands, c.commands) << c.name;
        EXPECT_EQ(ends, c.commands.isEmpty() ? 0 : 1) << c.name;
        EXPECT_EQ(list.asked, c.commands == opened ? 1 : 0) << c.name;
        // The status always shows what the tick read, whatever it then opened.
        EXPECT_EQ(statuses, (QList<QPair<qint32, qint32>>{
                                {WholeSeconds(c.length), WholeSeconds(c.position)}}))
            << c.name;
    }
}

// A medium that plays to its end is an end whatever its length reads, once
// the engine says so; the next start of the medium forgets it.
TEST(Player, TheEnginesEndIsAnEnd)
{
    Fixture f;
    f.player.setRestartAtEnd(true);
    f.device->setState(MediaDevice::State::Playing);
    f.device->fakePosition = 4000; // no length: the engine could not tell it
    f.player.tick();
    ASSERT_TRUE(f.device->commands.isEmpty());
    emit f.device->ended();
    f.player.tick();
    EXPECT_EQ(f.device->commands, QStringList({"prev", "play"}));
    f.device->commands.clear();
    f.device->fakePosition = 0;
    f.player.tick();
    EXPECT_TRUE(f.device->commands.isEmpty()) << "the end was acted on already";
}

// Media that cannot be played are not tried again and again: repeat mode
// tries one once more, random mode draws until every entry has failed or
// ten have failed in a row. Then the player rests, tick after tick, until the
// user acts; a stop or pause rests it as well.
// Each medium's failure is written to the log once, however often the ticks
// try it, and again once the user asks for it.
TEST(Player, FailuresInARowEndInRest)
{
    struct Case {
        const char* name;
        bool restart;
        int rows;           // entries, none of which can be opened
        int userStopsAfter; // ticks; 0: never
        int fewestTries, mostTries; // opens or restarts the ticks make
    };
    const Case cases[] = {
        {"RepeatTriesOnceMore", true, 1, 0, 1, 1},
        {"RandomStopsAfterTenInARow", false, 20, 0, 9, 9},
        {"RandomStopsOnceEveryEntryFailed", false, 3, 0, 2, 9},
        {"RandomWithOneEntryDrawsNothing", false, 1, 0, 0, 0},
        {"StopStopsRandom", false, 20, 2, 1, 1},
        {"StopStopsRepeat", true, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Entries list;
        for (int i = 0; i < c.rows; ++i) {
            list.rows << QStringLiteral("/gone/%1.mp3").arg(i);
            f.device->missing << list.rows.last();
        }
        f.player.setTrackList(&list);
        f.player.setRestartAtEnd(c.restart);
        zelvora::testing::Warnings log;
        QSet<QString> opened;
        QObject::connect(&f.player, &Player::nowPlaying,
                         [&](const QString& name) { opened << name; });
        f.player.open(list.rows.first());
        const QString again = QString::fromLatin1(c.restart ? "prev" : "open");
        const auto tries = [&] { return f.device->commands.count(again) - (c.restart ? 0 : 1); };
        for (int i = 1; i <= 200; ++i) {
            if (i == c.userStopsAfter)
                f.player.stop();
            f.player.tick();
        }
        EXPECT_GE(tries(), c.fewestTries);
        EXPECT_LE(tries(), c.mostTries);
        // Stopped before ten in a row: because every entry had failed.
        if (!c.restart && c.userStopsAfter == 0 && tries() < 9) {
            EXPECT_EQ(opened, QSet<QString>(list.rows.begin(), list.rows.end()));
        }

        const auto told = [&](const QString& medium) {
            return log.lines.filter(QStringLiteral("zelvora.playback: cannot play \"%1\": no such file")
                                        .arg(medium))
                .size();
        };
        for (const QString& medium : opened) {
            EXPECT_EQ(told(medium), 1) << medium.toStdString() << "\n"
                                       << log.lines.join('\n').toStdString();
        }
        EXPECT_EQ(log.lines.filter(QStringLiteral("cannot play")).size(), opened.size());

        // The user acts: the failed medium, or a draw, is tried again, and
        // its failure told again.
        f.device->commands.clear();
        log.lines.clear();
        f.player.play();
        for (int i = 0; i < 5; ++i)
            f.player.tick();
        EXPECT_GE(f.device->commands.count(again), c.restart || c.rows > 1 ? 1 : 0);
        if (c.restart) {
            EXPECT_EQ(told(f.player.fileName()), 1) << log.lines.join('\n').toStdString();
        }
    }
}

// A new play mode may succeed where the old one failed: a medium that could
// not be opened in repeat mode rests the player, and turning to the list
// plays the list.
TEST(Player, ANewPlayModeLiftsTheRest)
{
    Fixture f;
    Entries list;
    list.rows = {QStringLiteral("/m/here.mp3")};
    f.device->missing << QStringLiteral("/gone/pipe.mp3");
    f.player.setTrackList(&list);
    f.player.setRestartAtEnd(true);
    f.player.open(QStringLiteral("/gone/pipe.mp3"));
    for (int i = 0; i < 20; ++i)
        f.player.tick();
    ASSERT_EQ(f.device->commands.count(QStringLiteral("prev")), 1) << "tried once more, then rests";
    f.player.setRestartAtEnd(false);
    f.player.tick();
    EXPECT_EQ(f.player.fileName(), QStringLiteral("/m/here.mp3"));
}

// Failures are counted in a row: a medium that plays to its end in between
// starts the count again.
TEST(Player, AMediumThatPlaysToItsEndForgetsTheFailures)
{
    Fixture f;
    Entries list;
    for (int i = 0; i < 20; ++i) {
        list.rows << QStringLiteral("/gone/%1.mp3").arg(i);
        f.device->missing << list.rows.last();
    }
    f.player.setTrackList(&list);
    f.player.open(list.rows.first());
    for (int i = 0; i < 5; ++i)
        f.player.tick();
    // The last draw did play after all, to its end.
    f.device->setState(MediaDevice::State::Playing);
    f.device->fakeLength = f.device->fakePosition = 1000;
    f.device->commands.clear();
    for (int i = 0; i < 200; ++i)
        f.player.tick();
    EXPECT_EQ(f.device->commands.count(QStringLiteral("open")), 10)
        << "the draw at the end, then nine more until ten failed in a row";
}

TEST(Player, AnEmptyOrMissingListDrawsNothing)
{
    Fixture f;
    f.player.tick();
    Entries empty;
    f.player.setTrackList(&empty);
    f.player.tick();
    EXPECT_TRUE(f.device->commands.isEmpty());
    EXPECT_EQ(empty.asked, 1);
}

// "Next" from outside is the end of the track now, wherever the medium is:
// the same mode decides, and whether it can do anything is told beforehand.
TEST(Player, NextActsAsTheEndOfTrackWouldAndSaysWhetherItCan)
{
    using State = MediaDevice::State;
    struct Case {
        const char* name;
        bool restart;
        State state;
        QStringList rows;
        bool knownEmpty;
        bool can;
        QStringList commands;
    };
    const QStringList opened = {"close", "open", "play"};
    const Case cases[] = {
        {"RepeatRestartsMidTrack", true, State::Playing, {}, false, true, {"prev", "play"}},
        {"RepeatWithNothingOpen", true, State::Closed, {"/m/a.mp3"}, false, false, {"prev", "play"}},
        {"RandomDrawsMidTrack", false, State::Paused, {"/m/a.mp3"}, false, true, opened},
        {"RandomWithNothingOpen", false, State::Closed, {"/m/a.mp3"}, false, true, opened},
        {"RandomFromAListNotYetRead", false, State::Playing, {}, false, true, {}},
        {"RandomFromAListKnownEmpty", false, State::Playing, {}, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct KnownList : Entries {
            bool knownEmpty = false;
            bool mayHaveEntries() const override { return !knownEmpty; }
        } list;
        list.rows = c.rows;
        list.knownEmpty = c.knownEmpty;
        Fixture f;
        f.player.setTrackList(&list);
        f.player.setRestartAtEnd(c.restart);
        f.device->fakeLength = 200000;
        f.device->fakePosition = 100000;
        f.device->setState(c.state);
        int ends = 0;
        QObject::connect(&f.player, &Player::ended, [&] { ++ends; });
        EXPECT_EQ(f.player.canGoNext(), c.can);
        EXPECT_EQ(list.asked, 0) << "asking whether it can used the list";
        f.player.next();
        EXPECT_EQ(f.device->commands, c.commands);
        EXPECT_EQ(f.player.fileName(), c.commands == opened ? c.rows.first() : QString());
        EXPECT_EQ(ends, 0) << "no track ended";
    }
}

TEST(Player, SeekToSeeksThenPlays)
{
    Fixture f;
    f.player.seekTo(1234);
    EXPECT_EQ(f.device->commands, QStringList({"seek 1234", "play"}));
}

// Until an open completes the length is unknown, so a place on the bar
// cannot be turned into a time yet; it is, once the open completes.
TEST(Player, APlaceAskedForWhileOpeningIsSoughtOnceTheOpenCompletes)
{
    const auto half = [](qint32 lengthMs) { return lengthMs / 2; };
    {
        SCOPED_TRACE("open already complete");
        Fixture f;
        f.device->fakeLength = 8000;
        f.device->setState(MediaDevice::State::Playing);
        f.player.seekToPlaceIn(half);
        EXPECT_EQ(f.device->commands, QStringList({"seek 4000", "play"}));
    }
    {
        SCOPED_TRACE("open under way, then complete");
        Fixture f;
        f.device->setState(MediaDevice::State::Opening);
        f.player.seekToPlaceIn(half);
        EXPECT_TRUE(f.device->commands.isEmpty()) << "sought before the length was known";
        f.device->fakeLength = 100000;
        f.device->setState(MediaDevice::State::Playing);
        EXPECT_EQ(f.device->commands, QStringList({"seek 50000", "play"}));
    }
    {
        SCOPED_TRACE("open under way, then failed");
        Fixture f;
        f.device->setState(MediaDevice::State::Opening);
        f.player.seekToPlaceIn(half);
        f.device->setState(MediaDevice::State::Closed);
        f.device->fakeLength = 100000;
        f.device->setState(MediaDevice::State::Playing);
        EXPECT_TRUE(f.device->commands.isEmpty()) << "a failed open's seek was kept";
    }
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

TEST(OpenDialogFilters, KeepTheirOrderAndAllFilesMeansEveryFile)
{
    const QStringList filters = platform::NameFiltersFromFilterText(kOpenDialogFilter);
    EXPECT_EQ(filters, QStringList({"AllFile (*)", "WavFile (*.wav)", "Mp3File (*.mp3)",
                                    "AviFile (*.avi)", "WmvFile (*.wmv)"}));
}

TEST(StatusTicks, StartWithTheFirstOpenAndStopWhenAsked)
{
    Fixture f;
    int ticks = 0;
    f.device->fakeLength = 60000;
    QObject::connect(&f.player, &Player::status, [&] { ++ticks; });
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ticks, 0) << "no status before a medium is published";

    f.player.open("/m/a.mp3");
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(ticks, 3);

    f.player.setTicking(false);
    const int stopped = ticks;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ticks, stopped);
}

} // namespace
