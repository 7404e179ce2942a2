// How long "open" takes on the real media device, playing into a private
// sound server with a null output (as the player plays into a real one).
//
//   bench_device [--runs N]     make media, run both measurements, print a table
//
// An open counts until the device reports it complete.
//
// 1. The first open in a fresh process: the program runs itself N times with
//    --first-open FILE SINKS and takes the median. With "fake" and "auto"
//    sinks GStreamer starts inside the timed open; with "player" the process
//    starts as the player does (engine warm-up, then the widget toolkit) and
//    only the open is timed. Target: under 40 ms (MP3) for "player". Each
//    process is fresh, but the page cache and GStreamer's plugin registry are
//    warm from the runs before it.
// 2. Later opens of each format in one process on the real outputs (warm):
//    the median of 20. Target: under 10 ms (MP3).
// A child with real outputs counts only when the sound server saw a stream
// of it; else it played into a fake sink and the run measured nothing.
//
// Exit status: 0 all measured and within target, 1 measured but a target
// missed, 2 could not measure.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "BenchSupport.h"
#include "NullAudio.h"
#include "device/TestMedia.h"
#include "platform/GstMediaDevice.h"

namespace {

using zelvora::platform::GstMediaDevice;
using zelvora::platform::SinkChoice;
using Clock = std::chrono::steady_clock;

constexpr SinkChoice kFake{SinkChoice::Audio::Fake, SinkChoice::Video::Fake};
constexpr SinkChoice kAuto{SinkChoice::Audio::Auto, SinkChoice::Video::Auto};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Opens `file` and runs the event loop until the open has completed or
// failed, as the device reports it: the time an open takes is until then,
// whichever thread does the work.
bool openAndSettle(GstMediaDevice& dev, const QString& file)
{
    dev.open(file);
    QEventLoop loop;
    QObject::connect(&dev, &GstMediaDevice::stateChanged, &loop, [&loop](auto state) {
        if (state != zelvora::MediaDevice::State::Opening)
            loop.quit();
    });
    if (dev.state() == zelvora::MediaDevice::State::Opening)
        loop.exec();
    return dev.isOpen();
}

using zelvora::bench::median;
using zelvora::bench::Verdicts;

// Mp3's opens through the player's own sinks, at most.
constexpr Verdicts::Ceiling kFirstOpen{40.0, 1, "ms", true};
constexpr Verdicts::Ceiling kLaterOpen{10.0, 1, "ms", true};

// Child: one open in a process that has not touched GStreamer yet. It prints
// the time and keeps the medium open until its input ends, so that the
// parent can see its stream on the sound server.
int firstOpen(const QString& file, const QString& sinks)
{
    const auto start = Clock::now();
    GstMediaDevice dev(sinks == QLatin1String("fake") ? kFake : kAuto);
    const bool opened = openAndSettle(dev, file);
    const double ms = msSince(start);
    if (!opened || dev.length() <= 0)
        return 1;
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

// Child: the first open as the player makes it. The engine's warm-up starts
// with the process, the widget toolkit starts meanwhile and the main window
// is shown, and then the medium given on the command line is opened.
int firstOpenAsPlayer(int argc, char** argv)
{
    zelvora::platform::WarmUpMediaEngine();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(401, 312);
    window.show();
    return firstOpen(QString::fromLocal8Bit(argv[2]), QStringLiteral("auto"));
}

// Median of `runs` fresh processes; nothing when a child failed, with the
// reason in `error`.
std::optional<double> firstOpenMedian(zelvora::audio::NullAudioServer& audio, const QString& file,
                                      const char* sinks, int runs, QString* error)
{
    const bool real = std::strcmp(sinks, "fake") != 0;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-open"), file, QString::fromLatin1(sinks)});
        bool ok = child.waitForStarted(10000);
        while (ok && !child.canReadLine() && child.state() == QProcess::Running)
            child.waitForReadyRead(30000);
        const double ms = child.readLine().trimmed().toDouble(&ok);
        const bool heard = !real || !audio.streamsOf(child.processId()).empty();
        child.closeWriteChannel();
        const bool ended = child.waitForFinished(30000) && child.exitStatus() == QProcess::NormalExit
            && child.exitCode() == 0;
        if (!ok || !ended) {
            *error = QStringLiteral("a child failed to open the medium");
            child.kill();
            child.waitForFinished();
            return std::nullopt;
        }
        if (!heard) {
            *error = QStringLiteral("no stream on the sound server: the child played into a fake sink");
            return std::nullopt;
        }
        times.push_back(ms);
    }
    return median(times);
}

// Median of `runs` opens of `file` on a device that has opened it once.
std::optional<double> laterOpenMedian(GstMediaDevice& dev, const QString& file, int runs)
{
    if (!openAndSettle(dev, file))
        return std::nullopt;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const bool opened = openAndSettle(dev, file);
        times.push_back(msSince(start));
        if (!opened)
            return std::nullopt;
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--first-open") == 0
        && std::strcmp(argv[3], "player") == 0)
        return firstOpenAsPlayer(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--first-open"))
        return firstOpen(args[2], args[3]);

    int runs = 15;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i > 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    Verdicts verdicts;
    std::vector<std::pair<const char*, Verdicts::Id>> firstOpens;
    for (const char* sinks : {"fake", "auto", "player"}) {
        const QString what = QStringLiteral("first open of Mp3 in a fresh process, %1 sinks, median").arg(sinks);
        firstOpens.emplace_back(sinks, sinks[0] == 'p' ? verdicts.expect(what, kFirstOpen)
                                                       : verdicts.reference(what));
    }
    const auto laterMp3 = verdicts.expect(QStringLiteral("later open of Mp3 in one process, warm, median"),
                                          kLaterOpen);

    // The children and this process play into the null output; they reach
    // it through PULSE_SERVER, set before GStreamer starts anywhere.
    zelvora::audio::NullAudioServer audio;
    if (!audio.started()) {
        std::fprintf(stderr, "bench_device: the sound server did not start:\n%s\n", qPrintable(audio.log()));
        return verdicts.finish(QStringLiteral("no sound server"));
    }
    qputenv("PULSE_SERVER", audio.address().toLocal8Bit());

    QTemporaryDir dir;
    QString error;
    const auto media = zelvora::testmedia::makeAll(dir.path(), &error);
    if (media.empty()) {
        std::fprintf(stderr, "bench_device: cannot make media: %s\n", qPrintable(error));
        return verdicts.finish(QStringLiteral("no media"));
    }
    QString mp3;
    for (const auto& m : media)
        if (m.name == QLatin1String("Mp3"))
            mp3 = m.file;

    std::printf("First open in a fresh process (GStreamer start-up included), median of %d:\n",
                runs);
    std::printf("  %-12s %-6s %10s %10s\n", "medium", "sinks", "median ms", "target ms");
    std::fflush(stdout);
    // "player" is how the program does it: the engine warms up while the
    // window toolkit starts, and the open that follows is what is timed.
    for (const auto& [sinks, id] : firstOpens) {
        const auto ms = firstOpenMedian(audio, mp3, sinks, runs, &error);
        std::printf("  %-12s %-6s %10s %10s\n", "Mp3", sinks,
                    ms ? qPrintable(QString::number(*ms, 'f', 1)) : "-", sinks[0] == 'p' ? qPrintable(QString::number(kFirstOpen.limit)) : "-");
        std::fflush(stdout);
        if (!ms)
            verdicts.notMeasured(id, error);
        else if (sinks[0] == 'p')
            verdicts.atMost(id, ms);
        else
            verdicts.judge(id, zelvora::bench::amount(*ms, 1, "ms"), true);
    }

    std::printf("\nLater opens in one process on the real outputs (warm), median of 20:\n");
    std::printf("  %-12s %10s %10s\n", "medium", "median ms", "target ms");
    GstMediaDevice dev(kAuto);
    for (const auto& m : media) {
        const auto ms = laterOpenMedian(dev, m.file, 20);
        const bool isMp3 = m.name == QLatin1String("Mp3");
        std::printf("  %-12s %10s %10s\n", qPrintable(m.name),
                    ms ? qPrintable(QString::number(*ms, 'f', 1)) : "-",
                    isMp3 ? qPrintable(QString::number(kLaterOpen.limit)) : "-");
        if (isMp3 && audio.streamsOf(QCoreApplication::applicationPid()).empty())
            verdicts.notMeasured(laterMp3, QStringLiteral("no stream on the sound server: a fake sink was used"));
        else if (isMp3)
            verdicts.atMost(laterMp3, ms);
        else if (!ms)
            verdicts.notMeasured(verdicts.reference(QStringLiteral("later open of %1 in one process").arg(m.name)),
                                 QStringLiteral("the device did not open it"));
    }
    return verdicts.finish();
}
