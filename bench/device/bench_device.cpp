// How long "open" takes on the real media device.
//
//   bench_device [--runs N]     make media, run both measurements, print a table
//
// 1. The first open in a fresh process: the program runs itself N times with
//    --first-open FILE SINKS and takes the median. With "fake" and "auto"
//    sinks GStreamer starts inside the timed open; with "player" the process
//    starts as the player does (engine warm-up, then the widget toolkit) and
//    only the open is timed. Target: under 40 ms (MP3) for "player".
// 2. Later opens of each format in one process: the median of 20. Target:
//    under 10 ms (MP3).
//
// GStreamer's plugin registry should be warm (scripts/setup warms it), or the
// first child pays for scanning every plugin.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "TestMedia.h"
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

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Child: one open in a process that has not touched GStreamer yet.
int firstOpen(const QString& file, const QString& sinks)
{
    const auto start = Clock::now();
    GstMediaDevice dev(sinks == QLatin1String("fake") ? kFake : kAuto);
    dev.setFileName(file);
    dev.Command(QStringLiteral("open"));
    const double ms = msSince(start);
    if (!dev.isOpen() || dev.length() <= 0)
        return 1;
    std::printf("%.3f\n", ms);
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

// Median of `runs` fresh processes; negative when a child failed.
double firstOpenMedian(const QString& file, const char* sinks, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-open"), file, QString::fromLatin1(sinks)});
        if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0)
            return -1;
        bool ok = false;
        const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok)
            return -1;
        times.push_back(ms);
    }
    return median(times);
}

// Median of `runs` opens of `file` on a device that has opened it once.
double laterOpenMedian(GstMediaDevice& dev, const QString& file, int runs)
{
    dev.setFileName(file);
    dev.Command(QStringLiteral("open"));
    if (!dev.isOpen())
        return -1;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        dev.Command(QStringLiteral("open"));
        times.push_back(msSince(start));
        if (!dev.isOpen())
            return -1;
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

    QTemporaryDir dir;
    QString error;
    const auto media = zelvora::testmedia::makeAll(dir.path(), &error);
    if (media.empty()) {
        std::fprintf(stderr, "bench_device: cannot make media: %s\n", qPrintable(error));
        return 1;
    }
    QString mp3;
    for (const auto& m : media)
        if (m.name == QLatin1String("Mp3"))
            mp3 = m.file;

    std::printf("First open in a fresh process (GStreamer start-up included), median of %d:\n",
                runs);
    std::printf("  %-12s %-6s %10s %10s\n", "medium", "sinks", "median ms", "target ms");
    // "player" is how the program does it: the engine warms up while the
    // window toolkit starts, and the open that follows is what is timed.
    for (const char* sinks : {"fake", "auto", "player"}) {
        const double ms = firstOpenMedian(mp3, sinks, runs);
        std::printf("  %-12s %-6s %10.1f %10s\n", "Mp3", sinks, ms,
                    sinks[0] == 'p' ? "40" : "-");
    }

    std::printf("\nLater opens in one process, median of 20:\n");
    std::printf("  %-12s %10s %10s\n", "medium", "median ms", "target ms");
    GstMediaDevice dev(kFake);
    for (const auto& m : media) {
        const double ms = laterOpenMedian(dev, m.file, 20);
        std::printf("  %-12s %10.1f %10s\n", qPrintable(m.name), ms,
                    m.name == QLatin1String("Mp3") ? "10" : "-");
    }
    return 0;
}
