// Our player side by side with two others that play the same mp3, the way a
// user meets them, on one private X server and one private sound server:
//   window   starting the executable to its first top-level window mapped;
//   sound    starting the executable to the first audible sample on the sound
//            server's null output;
//   memory   resident and proportional set size after some seconds of play;
//   CPU      user plus system time over a stretch of play, as % of one core
//            (ours with its spiral running, as it does by default).
// The players take turns run by run (A B C A B C ...), so that a slow spell of
// the machine falls on all of them alike; the table shows medians.
//
// Exit status: 0 all measured and every target met, 1 measured but a target
// missed, 2 could not measure.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "NullAudio.h"
#include "XScreen.h"
#include "device/TestMedia.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using zelvora::bench::cpuSeconds;
using zelvora::bench::median;
using zelvora::bench::procKiB;

namespace {

// Our targets against the better of the two others.
constexpr double kSoundRatioTarget = 0.8;
constexpr double kCpuTargetPercent = 1.5;
// With its window shown and nothing playing (our spiral running), at most.
constexpr double kIdleCpuTargetPercent = 0.4;
// How long a player started without a file settles before its idle CPU is
// read.
constexpr auto kIdleSettle = 3s;

constexpr int kRate = 44100;
// A sample louder than this (about -30 dBFS) is sound; the tone peaks near
// 26,000, the null output's silence is exactly 0.
constexpr int kLoud = 1000;
// The fragment size asked of the recorder: the monitor hands us samples at
// most this late, which only ever adds, and the same for every player.
constexpr int kRecordLatencyMs = 10;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Records the null output's monitor from before a player starts, and tells
// when it first carried sound after a given moment.
//
// It reads parec's raw output through a pipe. The samples come in fragments,
// each some milliseconds after it was played, so the arrival time of a
// fragment is not the time of its samples. The monitor's stream is continuous
// at 44.1 kHz, though: sample n was played at origin + n / rate. Each
// fragment gives an upper bound of the origin (arrival - samples so far /
// rate); the least of those over the last two seconds is the fragment that was
// delayed least, and dates every sample to within that least delay. A late
// wake-up of this thread therefore does not count against a player.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const QString& server) : server_(server) {}
    ~MonitorRecorder()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // Starts recording; false when parec could not start or sent nothing.
    bool start()
    {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return samples_ > 0 || failed_; }) && !failed_;
    }

    // Waits until the output has been silent for `quiet`.
    bool waitForSilence(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        std::unique_lock lock(mutex_);
        while (Clock::now() < deadline && !failed_) {
            const auto lastLoud = lastLoud_.value_or(Clock::time_point{});
            if (samples_ > 0 && Clock::now() - lastLoud >= quiet)
                return true;
            changed_.wait_for(lock, 20ms);
        }
        return false;
    }

    // Starts listening for the first loud sample played at or after `since`.
    // Called before the player starts, so that none of its sound can come
    // before we listen.
    void listenFrom(Clock::time_point since)
    {
        std::lock_guard lock(mutex_);
        since_ = since;
        firstLoud_.reset();
    }

    // The time of that sample, waiting at most until `deadline` for it.
    std::optional<Clock::time_point> firstSound(Clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [this] { return firstLoud_.has_value() || failed_; });
        return firstLoud_;
    }

    // Whether a loud sample arrived within the last `within`.
    bool soundingNow(std::chrono::milliseconds within)
    {
        std::lock_guard lock(mutex_);
        return lastLoud_ && Clock::now() - *lastLoud_ <= within;
    }

private:
    void run()
    {
        QProcess parec;
        parec.setChildProcessModifier(zelvora::bench::ownGroupDyingWithUs);
        parec.setStandardErrorFile(QProcess::nullDevice());
        // One channel: the server mixes the tone's two equal channels down,
        // and there is half as much to read.
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("--server=") + server_,
                     QStringLiteral("--device=") + zelvora::audio::NullAudioServer::monitorSource(),
                     QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                     QStringLiteral("--latency-msec=%1").arg(kRecordLatencyMs)});
        const qint64 group = parec.processId();
        if (!parec.waitForStarted(10000)) {
            fail();
            return;
        }
        QByteArray pending;
        while (!stop_) {
            if (!parec.waitForReadyRead(100)) {
                if (parec.state() == QProcess::NotRunning) {
                    fail();
                    break;
                }
                continue;
            }
            const auto arrival = Clock::now();
            pending += parec.readAllStandardOutput();
            const qsizetype n = pending.size() / 2;
            consume(arrival, reinterpret_cast<const qint16*>(pending.constData()), n);
            pending.remove(0, n * 2);
        }
        zelvora::bench::killGroup(parec, group);
    }

    void consume(Clock::time_point arrival, const qint16* s, qsizetype n)
    {
        using Secs = std::chrono::duration<double>;
        std::lock_guard lock(mutex_);
        samples_ += n;
        const auto bound =
            arrival - std::chrono::duration_cast<Clock::duration>(Secs(double(samples_) / kRate));
        bounds_.push_back({arrival, bound});
        while (!bounds_.empty() && arrival - bounds_.front().arrival > 2s)
            bounds_.pop_front();
        Clock::time_point origin = bound;
        for (const auto& b : bounds_)
            origin = std::min(origin, b.origin);
        const auto playedAt = [&](qsizetype i) {
            const double index = double(samples_ - n + i);
            return origin + std::chrono::duration_cast<Clock::duration>(Secs(index / kRate));
        };
        for (qsizetype i = 0; i < n; ++i) {
            if (std::abs(int(s[i])) <= kLoud)
                continue;
            lastLoud_ = arrival;
            if (!firstLoud_) {
                const auto at = playedAt(i);
                if (at >= since_)
                    firstLoud_ = at;
            }
        }
        changed_.notify_all();
    }

    void fail()
    {
        std::lock_guard lock(mutex_);
        failed_ = true;
        changed_.notify_all();
    }

    struct Bound {
        Clock::time_point arrival;
        Clock::time_point origin;
    };

    const QString server_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point since_ = Clock::time_point::max();
    std::optional<Clock::time_point> firstLoud_;
    std::optional<Clock::time_point> lastLoud_;
    std::deque<Bound> bounds_;
    qint64 samples_ = 0;
    bool failed_ = false;
};

struct Player {
    QString name;
    QString program;
    QStringList arguments;
    bool hasWindow = true;
    // Puts the player's files back as they were before its first run.
    std::function<void()> reset = [] {};
};

// One run's figures; nothing where the player has no such thing.
struct Figures {
    std::optional<double> windowMs, soundMs, rssMiB, pssMiB, cpuPercent, idleCpuPercent;
};

struct Settings {
    QString display;
    QString pulseServer;
    QString home; // shared by every player, kept from run to run
    QString scratch;
    int playSeconds = 10;
    int cpuSeconds = 30;
    int idleSeconds = 20;
};

class Bench {
public:
    Bench(const Settings& s, zelvora::x11::XWatcher& x, MonitorRecorder& recorder)
        : s_(s), x_(x), recorder_(recorder)
    {
    }

    // One run of `p`; an error text on failure. With `full` false it only
    // waits for the window and the sound (the uncounted warm-up).
    std::optional<Figures> run(const Player& p, bool full, QString* error)
    {
        return start(p, p.arguments, error, [&](QProcess& proc, qint64 pid, Clock::time_point t0) {
            return measure(p, proc, pid, t0, full, error);
        });
    }

    // A windowed player started without a file: its CPU with the window shown
    // and nothing playing, over the idle seconds.
    std::optional<double> idle(const Player& p, QString* error)
    {
        const auto f = start(p, {}, error, [&](QProcess& proc, qint64 pid, Clock::time_point) {
            std::optional<Figures> out;
            if (!proc.waitForStarted(10000)
                || !x_.waitForMapped([&](const zelvora::x11::MappedWindow& m) { return m.pid == pid; },
                                     20s)) {
                *error = QStringLiteral("no window of it was mapped within 20 s (idle)");
                return out;
            }
            std::this_thread::sleep_for(kIdleSettle);
            if (const auto cpu = cpuOver(proc, pid, s_.idleSeconds, error)) {
                out.emplace();
                out->idleCpuPercent = cpu;
            }
            return out;
        });
        return f ? f->idleCpuPercent : std::nullopt;
    }

private:
    using Measure = std::function<std::optional<Figures>(QProcess&, qint64, Clock::time_point)>;

    // Starts `p` with `arguments` in a fresh runtime folder, has `measure`
    // read it, and ends it with everything it started.
    std::optional<Figures> start(const Player& p, const QStringList& arguments, QString* error,
                                 const Measure& measure)
    {
        if (!recorder_.waitForSilence(300ms, 10s)) {
            *error = QStringLiteral("the null output did not fall silent before the start");
            return std::nullopt;
        }
        p.reset();
        QTemporaryDir runtime(QDir(s_.scratch).filePath(QStringLiteral("run-XXXXXX")));
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess proc;
        proc.setProcessEnvironment(environment(runtime.path()));
        proc.setStandardOutputFile(QProcess::nullDevice());
        proc.setStandardErrorFile(QProcess::nullDevice());
        proc.setChildProcessModifier(zelvora::bench::ownGroupDyingWithUs);
        x_.forgetMapped();
        const auto t0 = Clock::now();
        recorder_.listenFrom(t0);
        proc.start(p.program, arguments);
        const qint64 pid = proc.processId();
        std::optional<Figures> f = measure(proc, pid, t0);
        if (!zelvora::bench::killGroup(proc, pid) && f) {
            *error = QStringLiteral("a process it started outlived it");
            f.reset();
        }
        return f;
    }

    // The share of a core `pid` used over `seconds`.
    static std::optional<double> cpuOver(QProcess& proc, qint64 pid, int seconds, QString* error)
    {
        const auto c0 = cpuSeconds(pid);
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto c1 = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
        if (!c0 || !c1 || proc.state() != QProcess::Running) {
            *error = QStringLiteral("it ended while its CPU was measured");
            return std::nullopt;
        }
        return 100.0 * (*c1 - *c0) / wall;
    }

    QProcessEnvironment environment(const QString& runtime) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), s_.display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("PULSE_SERVER"), s_.pulseServer);
        // Settings of their own, the same home for every run; the cache stays
        // the user's, so that GStreamer's plugin registry (scanned by
        // scripts/setup) serves the two GStreamer players alike.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        env.insert(QStringLiteral("HOME"), s_.home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), s_.home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), s_.home + QStringLiteral("/.local/share"));
        // A fresh runtime folder per start: no instance lock or socket is
        // left from the previous run, so every start is a first instance.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TMPDIR"), runtime);
        // No session bus, and no way to start one: a bus daemon launched on
        // demand would outlive the run, and the players would wait on it
        // differently from run to run.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=%1/no-bus").arg(runtime));
        return env;
    }

    std::optional<Figures> measure(const Player& p, QProcess& proc, qint64 pid, Clock::time_point t0,
                                   bool full, QString* error)
    {
        if (!proc.waitForStarted(10000)) {
            *error = QStringLiteral("it did not start");
            return std::nullopt;
        }
        Figures f;
        if (p.hasWindow) {
            const auto w = x_.waitForMapped(
                [&](const zelvora::x11::MappedWindow& m) { return m.pid == pid; }, 20s);
            if (!w) {
                *error = QStringLiteral("no window of it was mapped within 20 s");
                return std::nullopt;
            }
            f.windowMs = msBetween(t0, w->seenAt);
        }
        const auto sound = recorder_.firstSound(t0 + 20s);
        if (!sound) {
            *error = QStringLiteral("nothing was heard on the null output within 20 s");
            return std::nullopt;
        }
        f.soundMs = msBetween(t0, *sound);
        if (!full)
            return f;

        std::this_thread::sleep_until(t0 + std::chrono::seconds(s_.playSeconds));
        const QString rollup = QStringLiteral("/proc/%1/smaps_rollup").arg(pid);
        const auto rss = procKiB(rollup, "Rss");
        const auto pss = procKiB(rollup, "Pss");
        if (!rss || !pss || proc.state() != QProcess::Running) {
            *error = QStringLiteral("it ended before its memory could be read");
            return std::nullopt;
        }
        f.rssMiB = *rss / 1024;
        f.pssMiB = *pss / 1024;

        f.cpuPercent = cpuOver(proc, pid, s_.cpuSeconds, error);
        if (!f.cpuPercent)
            return std::nullopt;
        // CPU of a player that has stopped playing says nothing.
        if (!recorder_.soundingNow(1s)) {
            *error = QStringLiteral("it had stopped playing by the end of the CPU window");
            return std::nullopt;
        }
        return f;
    }

    const Settings& s_;
    zelvora::x11::XWatcher& x_;
    MonitorRecorder& recorder_;
};

QString cell(const std::optional<double>& v, int decimals)
{
    return v ? QString::number(*v, 'f', decimals) : QStringLiteral("n/a");
}

struct Row {
    const char* name;
    std::optional<double> Figures::*field;
    int decimals;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Our player beside audacious and gst-play-1.0, run by run on the same mp3."));
    cli.addHelpOption();
    const QCommandLineOption playerOpt(QStringLiteral("player"), QStringLiteral("Our player's executable."),
                                       QStringLiteral("path"), QStringLiteral(ZELVORA_PLAYER));
    const QCommandLineOption displayOpt(QStringLiteral("display"),
                                        QStringLiteral("Use this bare X server instead of a private Xvfb."),
                                        QStringLiteral(":N"));
    const QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Measured runs of each player."),
                                     QStringLiteral("n"), QStringLiteral("9"));
    const QCommandLineOption playOpt(QStringLiteral("play-seconds"),
                                     QStringLiteral("Seconds from the start to reading memory."),
                                     QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption cpuOpt(QStringLiteral("cpu-seconds"),
                                    QStringLiteral("Seconds of play over which CPU is measured."),
                                    QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption idleOpt(QStringLiteral("idle-seconds"),
                                     QStringLiteral("Seconds over which the CPU of a player started without a "
                                                    "file, its window shown, is measured."),
                                     QStringLiteral("s"), QStringLiteral("20"));
    cli.addOptions({playerOpt, displayOpt, runsOpt, playOpt, cpuOpt, idleOpt});
    cli.process(app);

    Settings s;
    const int runs = std::max(1, cli.value(runsOpt).toInt());
    s.playSeconds = std::max(2, cli.value(playOpt).toInt());
    s.cpuSeconds = std::max(1, cli.value(cpuOpt).toInt());
    s.idleSeconds = std::max(1, cli.value(idleOpt).toInt());

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "bench_compare: no scratch folder\n");
        return 2;
    }
    s.scratch = scratch.path();
    s.home = scratch.filePath(QStringLiteral("home"));
    QDir().mkpath(s.home);

    for (const char* tool : {"audacious", "gst-play-1.0", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "bench_compare: %s is not installed (make bench installs it)\n", tool);
            return 2;
        }
    }

    // The tone outlasts the whole run, so that no player reaches its end
    // (and ours, which starts over there, is measured playing like the rest).
    const int toneSeconds = s.playSeconds + s.cpuSeconds + 10;
    const QString mp3 = scratch.filePath(QStringLiteral("tone.mp3"));
    const QString description =
        QStringLiteral("audiotestsrc wave=sine freq=440 num-buffers=%1 samplesperbuffer=2048 "
                       "! audioconvert ! audio/x-raw,rate=44100,channels=2 "
                       "! lamemp3enc target=bitrate bitrate=128 cbr=true ! xingmux "
                       "! filesink name=out")
            .arg(toneSeconds * kRate / 2048 + 1);
    if (const QString e = zelvora::testmedia::encode(description.toUtf8().constData(), mp3); !e.isEmpty()) {
        std::fprintf(stderr, "bench_compare: could not make the mp3: %s\n", qPrintable(e));
        return 2;
    }

    std::optional<zelvora::x11::Xvfb> xvfb;
    s.display = cli.value(displayOpt);
    if (s.display.isEmpty()) {
        xvfb.emplace();
        if (xvfb->display().isEmpty()) {
            std::fprintf(stderr, "bench_compare: Xvfb did not start\n");
            return 2;
        }
        s.display = xvfb->display();
    }
    zelvora::x11::XWatcher x(s.display);
    if (!x.connected()) {
        std::fprintf(stderr, "bench_compare: cannot connect to %s\n", qPrintable(s.display));
        return 2;
    }
    zelvora::audio::NullAudioServer audio;
    if (!audio.started()) {
        std::fprintf(stderr, "bench_compare: the sound server did not start:\n%s\n",
                     qPrintable(audio.log()));
        return 2;
    }
    s.pulseServer = audio.address();
    MonitorRecorder recorder(audio.address());
    if (!recorder.start()) {
        std::fprintf(stderr, "bench_compare: parec could not record the null output\n");
        return 2;
    }

    // Ours runs from a program folder of its own, where it keeps its files.
    const QString program = scratch.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    const QString ours = program + QStringLiteral("/zelvora-player");
    if (!QFile::copy(cli.value(playerOpt), ours)) {
        std::fprintf(stderr, "bench_compare: cannot copy %s\n", qPrintable(cli.value(playerOpt)));
        return 2;
    }
    const QString audaciousConfig = s.home + QStringLiteral("/.config/audacious");
    std::vector<Player> players = {
        {QStringLiteral("ours"), ours, {mp3}},
        // Its first start writes its plugin registry, picking PulseAudio (the
        // output it ranks first, reachable through PULSE_SERVER); that start
        // is the uncounted warm-up. It saves the playlist it was given, so
        // every run begins again without one, or it would hold the mp3 twice
        // and play the copy from where the last run stopped.
        {QStringLiteral("audacious"), QStringLiteral("audacious"), {mp3}, true,
         [audaciousConfig] {
             QDir(audaciousConfig + QStringLiteral("/playlists")).removeRecursively();
             QFile::remove(audaciousConfig + QStringLiteral("/playlist-state"));
         }},
        {QStringLiteral("gst-play"), QStringLiteral("gst-play-1.0"),
         {QStringLiteral("--no-interactive"), mp3}, false},
    };

    std::printf("same %d s mp3 (440 Hz tone, 128 kbit/s); display %s; sound server %s\n",
                toneSeconds, qPrintable(s.display), qPrintable(s.pulseServer));
    std::printf("%d runs each, taking turns; memory at %d s, CPU over the next %d s\n\n", runs,
                s.playSeconds, s.cpuSeconds);
    std::fflush(stdout);

    Bench bench(s, x, recorder);
    std::vector<std::vector<Figures>> results(players.size());
    for (int round = -1; round < runs; ++round) { // round -1 warms caches and settings; not counted
        for (size_t i = 0; i < players.size(); ++i) {
            QString error;
            const auto f = bench.run(players[i], round >= 0, &error);
            if (!f) {
                std::fprintf(stderr, "bench_compare: %s, run %d: %s\n", qPrintable(players[i].name),
                             round + 1, qPrintable(error));
                return 2;
            }
            if (round < 0)
                continue;
            results[i].push_back(*f);
            if (players[i].hasWindow) {
                results[i].back().idleCpuPercent = bench.idle(players[i], &error);
                if (!results[i].back().idleCpuPercent) {
                    std::fprintf(stderr, "bench_compare: %s, run %d: %s\n", qPrintable(players[i].name),
                                 round + 1, qPrintable(error));
                    return 2;
                }
            }
            const Figures& r = results[i].back();
            std::printf("run %2d %-10s window %8s ms  sound %8s ms  RSS %6s MiB  PSS %6s MiB  CPU %5s %%"
                        "  idle CPU %5s %%\n",
                        round + 1, qPrintable(players[i].name), qPrintable(cell(r.windowMs, 1)),
                        qPrintable(cell(r.soundMs, 1)), qPrintable(cell(r.rssMiB, 1)),
                        qPrintable(cell(r.pssMiB, 1)), qPrintable(cell(r.cpuPercent, 2)),
                        qPrintable(cell(r.idleCpuPercent, 2)));
            std::fflush(stdout);
        }
    }

    const auto medianOf = [&](size_t player, std::optional<double> Figures::*field) -> std::optional<double> {
        std::vector<double> v;
        for (const Figures& f : results[player])
            if (f.*field)
                v.push_back(*(f.*field));
        if (v.empty())
            return std::nullopt;
        return median(v);
    };
    const std::vector<Row> rows = {
        {"start to window mapped (ms)", &Figures::windowMs, 1},
        {"start to first sound (ms)", &Figures::soundMs, 1},
        {"RSS after play (MiB)", &Figures::rssMiB, 1},
        {"PSS after play (MiB)", &Figures::pssMiB, 1},
        {"CPU while playing (% core)", &Figures::cpuPercent, 2},
        {"CPU idle, window shown (%)", &Figures::idleCpuPercent, 2},
    };

    std::printf("\nmedians of %d runs (lower is better)\n", runs);
    std::printf("  %-28s %10s %10s %10s %10s %10s\n", "", "ours", "audacious", "gst-play", "ours/aud",
                "ours/gst");
    bool allMet = true;
    std::vector<std::string> verdicts;
    for (const Row& r : rows) {
        const auto a = medianOf(0, r.field), b = medianOf(1, r.field), c = medianOf(2, r.field);
        const auto ratio = [&](const std::optional<double>& base) -> std::optional<double> {
            if (!a || !base || *base <= 0)
                return std::nullopt;
            return *a / *base;
        };
        std::printf("  %-28s %10s %10s %10s %10s %10s\n", r.name, qPrintable(cell(a, r.decimals)),
                    qPrintable(cell(b, r.decimals)), qPrintable(cell(c, r.decimals)),
                    qPrintable(cell(ratio(b), 2)), qPrintable(cell(ratio(c), 2)));

        char line[200];
        if (r.field == &Figures::idleCpuPercent) {
            // Idle, ours is held to a ceiling; the others' figures are shown
            // beside it.
            const bool low = a && *a <= kIdleCpuTargetPercent;
            std::snprintf(line, sizeof line, "%-28s ours <= %.1f %% of a core -> %s", r.name,
                          kIdleCpuTargetPercent, low ? "met" : "MISSED");
            verdicts.push_back(line);
            allMet = allMet && low;
            continue;
        }
        std::optional<double> better;
        for (const auto& base : {b, c})
            if (base)
                better = better ? std::min(*better, *base) : *base;
        const bool sound = r.field == &Figures::soundMs;
        const double factor = sound ? kSoundRatioTarget : 1.0;
        bool met = a && better && *a <= factor * *better;
        std::snprintf(line, sizeof line, "%-28s ours <= %.1fx the better other (%s) -> %s", r.name, factor,
                      qPrintable(cell(better, r.decimals)), met ? "met" : "MISSED");
        verdicts.push_back(line);
        allMet = allMet && met;
        if (r.field == &Figures::cpuPercent) {
            const bool low = a && *a < kCpuTargetPercent;
            std::snprintf(line, sizeof line, "%-28s ours < %.1f %% of a core -> %s", r.name, kCpuTargetPercent,
                          low ? "met" : "MISSED");
            verdicts.push_back(line);
            allMet = allMet && low;
        }
    }
    std::printf("\ntargets\n");
    for (const std::string& v : verdicts)
        std::printf("  %s\n", v.c_str());
    std::printf("\n");
    return allMet ? 0 : 1;
}
