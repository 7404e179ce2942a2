// Our player left running for a long time the way a user leaves it: playing
// a playlist of short tracks at random, the effects drawing, a click on the
// effects button every few seconds. Its memory is read once a second.
// Passes when, after the first minute, resident memory stays within 5 % of
// what it was at one minute, the player never stops moving on to new tracks,
// is still there at the end and leaves normally when asked to end.
//
// Exit status: 0 passed, 1 failed, 2 could not measure.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "device/TestMedia.h"
#include "HotSpots.h"
#include "NullAudio.h"
#include "playlist/PlaylistFile.h"
#include "XScreen.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using zelvora::bench::Verdicts;

namespace {

// Fraction of the RSS at 60 s that later samples may stray by in either direction; the RSS target
// below shows it as a percentage, 100 × 0.05 = 5, against the percentage held in furthest.
constexpr double kRssBand = 0.05;
// Matched, together with the player's pid, against the titles of newly mapped windows to find the
// main window.
constexpr const char* kMainTitle = "ZelvoraPlayer";
// Title of the playlist window, matched the same way once the playlist hot spot has been clicked.
constexpr const char* kPlaylistTitle = "播放列表";

// Tracks of 2 to 4 s, each its own pitch, mp3 and wav in turn, so that the
// player keeps opening new media of both kinds. Returns their paths.
std::optional<QStringList> makeTracks(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Lengths cycle 2, 3, 4 s: track 1 is 2 s, track 2 is 3 s, track 3 is 4 s, track 4 is 2 s
        // again.
        const int seconds = 2 + i % 3;
        // Even indexes give mp3 and odd ones wav, so neighbouring tracks alternate format.
        const bool mp3 = i % 2 == 0;
        // The number is zero-padded to two digits, so index 0 gives track01.mp3 and index 1 gives
        // track02.wav.
        const QString file =
            QDir(folder).filePath(QStringLiteral("track%1.%2").arg(i + 1, 2, 10, QLatin1Char('0'))
                                      .arg(mp3 ? QStringLiteral("mp3") : QStringLiteral("wav")));
        // The buffer count sets the length: for 2 s, 2 × 44100 / 1024 = 86, plus 1 gives 87
        // buffers of 1024 samples, just over 2 s. The pitch rises 55 Hz a track, from 330 Hz for
        // track 1.
        const QString description =
            QStringLiteral("audiotestsrc wave=sine freq=%1 num-buffers=%2 samplesperbuffer=1024 "
                           "! audioconvert ! audio/x-raw,rate=44100,channels=2 ! %3 "
                           "! filesink name=out")
                .arg(330 + 55 * i)
                .arg(seconds * 44100 / 1024 + 1)
                .arg(mp3 ? QStringLiteral("lamemp3enc ! xingmux") : QStringLiteral("wavenc"));
        // An empty string means the file was made; anything else is the reason it was not.
        const QString e = zelvora::testmedia::encode(description.toUtf8().constData(), file);
        if (!e.isEmpty()) {
            std::fprintf(stderr, "bench_soak: could not make %s: %s\n", qPrintable(file), qPrintable(e));
            // One failed track abandons the whole set, so the caller never gets a partial
            // playlist.
            return std::nullopt;
        }
        paths << file;
    }
    return paths;
}

// One reading a second; seconds is the scheduled second of the loop, not a measured time.
struct Sample {
    double seconds; // since the player started
    double rssMiB;
};

// The least-squares slope of RSS over time, in MiB a minute.
double slopePerMinute(const std::vector<Sample>& s)
{
    // With fewer than two samples there is no line to fit, so the slope is 0.
    if (s.size() < 2)
        return 0;
    double mt = 0, mr = 0;
    for (const Sample& x : s) {
        mt += x.seconds;
        mr += x.rssMiB;
    }
    mt /= double(s.size());
    mr /= double(s.size());
    double num = 0, den = 0;
    for (const Sample& x : s) {
        num += (x.seconds - mt) * (x.rssMiB - mr);
        den += (x.seconds - mt) * (x.seconds - mt);
    }
    // den is 0 only when every sample has the same time. Example: 100 MiB at 61 s and 101 MiB at
    // 121 s give num 30 and den 1800, so 60 × 30 / 1800 = 1 MiB a minute.
    return den > 0 ? 60.0 * num / den : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Our player playing a playlist at random with the effects on, for minutes."));
    cli.addHelpOption();
    const QCommandLineOption playerOpt(QStringLiteral("player"), QStringLiteral("Player executable."),
                                       QStringLiteral("path"), QStringLiteral(ZELVORA_PLAYER));
    const QCommandLineOption minutesOpt(QStringLiteral("minutes"), QStringLiteral("How long to run."),
                                        QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption clickOpt(QStringLiteral("click-seconds"),
                                      QStringLiteral("Seconds between clicks on the effects button."),
                                      QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption tracksOpt(QStringLiteral("tracks"), QStringLiteral("Tracks in the playlist."),
                                       QStringLiteral("n"), QStringLiteral("12"));
    cli.addOptions({playerOpt, minutesOpt, clickOpt, tracksOpt});
    cli.process(app);
    // At least two minutes, so some samples come after the 60 s baseline; a value that does not
    // parse reads as 0 and is raised to the floor.
    const int minutes = std::max(2, cli.value(minutesOpt).toInt());
    // Raised to at least 1 s, since the loop below takes the second modulo this value.
    const int clickEvery = std::max(1, cli.value(clickOpt).toInt());
    const int trackCount = std::max(2, cli.value(tracksOpt).toInt());

    Verdicts v;
    const auto rssTarget = v.expect(QStringLiteral("RSS after the first minute, furthest from its value at 60 s"),
                                    Verdicts::Ceiling{100 * kRssBand, 1, "%"});
    const auto movingTarget = v.expect(QStringLiteral("minutes without a new track"), QStringLiteral("none"));
    const auto aliveTarget = v.expect(QStringLiteral("the player alive to the end"), QStringLiteral("yes"));
    const auto exitTarget = v.expect(QStringLiteral("ends normally on SIGTERM"), QStringLiteral("yes"));
    const auto strayTarget = v.expect(QStringLiteral("nothing it started left running"), QStringLiteral("yes"));
    const auto clickTarget = v.expect(QStringLiteral("clicks on the effects button refused"), QStringLiteral("none"));

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_soak: no scratch folder\n");
        return v.finish(QStringLiteral("no scratch folder"));
    }
    const QString media = work.filePath(QStringLiteral("media"));
    const QString program = work.filePath(QStringLiteral("program"));
    const QString runtime = work.filePath(QStringLiteral("run"));
    for (const QString& d : {media, program, runtime})
        QDir().mkpath(d);
    // Only the owner may use the runtime folder handed to the player's environment.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const auto tracks = makeTracks(media, trackCount);
    if (!tracks)
        return v.finish(QStringLiteral("no tracks"));
    // The player keeps its playlist beside itself, so it runs from a copy in
    // a folder of ours.
    const QString player = program + QStringLiteral("/zelvora-player");
    // The copy goes into a fresh folder with the playlist file written beside it, where the player
    // looks for its list.
    if (!QFile::copy(cli.value(playerOpt), player)
        || !zelvora::WritePlaylistFile(program + '/' + QString::fromLatin1(zelvora::kPlaylistFileName),
                                       *tracks)) {
        std::fprintf(stderr, "bench_soak: cannot lay out the program folder\n");
        return v.finish(QStringLiteral("no program folder"));
    }

    zelvora::x11::Xvfb xvfb;
    if (xvfb.display().isEmpty()) {
        std::fprintf(stderr, "bench_soak: Xvfb did not start\n");
        return v.finish(QStringLiteral("no X server"));
    }
    zelvora::x11::XWatcher x(xvfb.display());
    zelvora::audio::NullAudioServer audio;
    if (!x.connected() || !audio.started()) {
        std::fprintf(stderr, "bench_soak: no X server or no sound server\n");
        return v.finish(QStringLiteral("no X server or no sound server"));
    }

    QProcess p;
    p.setProcessEnvironment(zelvora::bench::playerEnvironment(xvfb.display(), audio.address(), runtime));
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString log = work.filePath(QStringLiteral("player.log"));
    p.setStandardOutputFile(log);
    p.setChildProcessModifier(zelvora::bench::ownGroupDyingWithUs);
    // Every sampling second is counted from this moment, taken just before the start.
    const auto t0 = Clock::now();
    // The first track is passed on the command line, so playback begins at once.
    p.start(player, {tracks->first()});
    p.waitForStarted(10000);
    const qint64 pid = p.processId();
    const auto printLog = [&] {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "--- player's output ---\n%s\n", f.readAll().constData());
    };
    // Waits up to 20 s for a window of this player's pid with the given title to be mapped.
    const auto waitFor = [&](const char* title) {
        return x.waitForMapped(
            [&](const zelvora::x11::MappedWindow& m) { return m.pid == pid && m.title == title; }, 20s);
    };
    const auto main = waitFor(kMainTitle);
    // The playlist window reads the list and turns on random play at the end
    // of each track; it stays open.
    if (!main || !x.clickAt(main->id, zelvora::testing::centreOf(zelvora::testing::HotSpot::Playlist))
        || !waitFor(kPlaylistTitle)) {
        std::fprintf(stderr, "bench_soak: the main window or the playlist window did not appear\n");
        printLog();
        zelvora::bench::killGroup(p, pid);
        return v.finish(QStringLiteral("the main window or the playlist window did not appear"));
    }

    std::printf("player %s on %s, sound server %s\n", qPrintable(player), qPrintable(xvfb.display()),
                qPrintable(audio.address()));
    std::printf("%d tracks of 2-4 s (mp3, wav) at random, effects clicked every %d s, %d minutes\n\n",
                trackCount, clickEvery, minutes);
    std::fflush(stdout);

    std::vector<Sample> samples;
    std::set<int> streams;
    std::vector<int> newStreamsByMinute(minutes, 0);
    int clicks = 0, failedClicks = 0;
    bool alive = true;
    for (int second = 1; second <= minutes * 60; ++second) {
        // Sleeping until t0 plus n seconds, rather than for one second, keeps the work done in
        // each pass from pushing later samples off the whole-second marks.
        std::this_thread::sleep_until(t0 + std::chrono::seconds(second));
        // A process that has ended is a zombie until collected, with no VmRSS.
        const auto rss = zelvora::bench::procKiB(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS");
        // No VmRSS means the player has ended; sampling stops and the remaining checks judge what
        // was gathered.
        if (!rss) {
            alive = false;
            // The process is collected here so that its exit status and code can be printed.
            p.waitForFinished(1000);
            std::printf("the player was gone at %d s (%s %d)\n", second,
                        p.exitStatus() == QProcess::NormalExit ? "exit status" : "killed by signal",
                        p.exitCode());
            break;
        }
        // The KiB reading is converted to MiB.
        samples.push_back({double(second), *rss / 1024});
        // A stream index is counted once, in the minute it first shows up: second 60 falls in
        // minute 0 and second 61 in minute 1. A minute with no new index counts as quiet.
        for (const auto& s : audio.streamsOf(pid))
            if (streams.insert(s.index).second)
                ++newStreamsByMinute[(second - 1) / 60];
        // A click the X watcher reports as failed is counted as refused.
        if (second % clickEvery == 0) {
            ++clicks;
            if (!x.clickAt(main->id, zelvora::testing::centreOf(zelvora::testing::HotSpot::Effects)))
                ++failedClicks;
        }
        // One progress line at the end of each minute.
        if (second % 60 == 0) {
            std::printf("  %2d min  RSS %6.1f MiB  streams so far %4zu\n", second / 60, samples.back().rssMiB,
                        streams.size());
            std::fflush(stdout);
        }
    }

    // Asked to end as a closing session asks, it must leave on its own.
    bool cleanExit = false;
    // SIGTERM is sent only to a player still alive; a clean exit needs a normal exit with code 0
    // within 10 s.
    if (alive) {
        ::kill(pid_t(pid), SIGTERM);
        cleanExit = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // The result reports whether anything the player started was still running.
    const bool noStray = zelvora::bench::killGroup(p, pid);

    std::vector<Sample> after;
    std::optional<double> baseline;
    // The baseline is the sample at exactly 60 s, and only samples taken after it are judged, so
    // the first minute's growth is ignored.
    for (const Sample& s : samples) {
        if (s.seconds == 60)
            baseline = s.rssMiB;
        if (s.seconds > 60)
            after.push_back(s);
    }
    // These four are judged before the early return, so they are recorded even when the RSS cannot
    // be judged.
    v.judge(aliveTarget, alive ? QStringLiteral("yes") : QStringLiteral("no"), alive);
    v.judge(exitTarget, cleanExit ? QStringLiteral("yes") : QStringLiteral("no"), cleanExit);
    v.judge(strayTarget, noStray ? QStringLiteral("yes") : QStringLiteral("no"), noStray);
    v.judge(clickTarget, QStringLiteral("%1 of %2").arg(failedClicks).arg(clicks), failedClicks == 0);
    // A player that died before 60 s leaves no baseline; one that died at exactly 60 s leaves
    // nothing after it.
    if (!baseline || after.empty()) {
        std::fprintf(stderr, "bench_soak: the player did not last past the first minute\n");
        printLog();
        return v.finish(QStringLiteral("the player did not last past the first minute"));
    }
    // after is known to be non-empty here, so both iterators point at real samples.
    const auto [lo, hi] = std::minmax_element(after.begin(), after.end(),
                                              [](const Sample& a, const Sample& b) { return a.rssMiB < b.rssMiB; });
    const double slope = slopePerMinute(after);
    // The larger deviation in either direction: baseline 100 MiB, maximum 103 and minimum 98 give
    // max(3, 2) = 3 %.
    const double furthest = 100 * std::max(hi->rssMiB / *baseline - 1, 1 - lo->rssMiB / *baseline);
    // Every minute is counted, the first one included. If the player ended early, the minutes it
    // missed are quiet too.
    int quietMinutes = 0;
    for (const int n : newStreamsByMinute)
        quietMinutes += n == 0;

    std::printf("\nresult after %zu s\n", samples.size());
    std::printf("  %-34s %10.1f MiB\n", "RSS at 60 s (baseline)", *baseline);
    std::printf("  %-34s %10.1f MiB at %.0f s (%+.1f %%)\n", "RSS max after 60 s", hi->rssMiB, hi->seconds,
                100 * (hi->rssMiB / *baseline - 1));
    std::printf("  %-34s %10.1f MiB at %.0f s (%+.1f %%)\n", "RSS min after 60 s", lo->rssMiB, lo->seconds,
                100 * (lo->rssMiB / *baseline - 1));
    std::printf("  %-34s %10.3f MiB/min\n", "RSS slope after 60 s", slope);
    std::printf("  %-34s %10zu (minutes with none: %d)\n", "playback streams seen", streams.size(), quietMinutes);
    std::printf("  %-34s %10d (%d refused)\n\n", "effects clicks", clicks, failedClicks);
    v.atMost(rssTarget, furthest);
    // The moving target also needs the player to have lasted to the end.
    v.judge(movingTarget, QString::number(quietMinutes), alive && quietMinutes == 0);
    std::printf("\n");
    // The player's output is shown only when it died or did not end cleanly.
    if (!alive || !cleanExit)
        printLog();
    return v.finish();
}
