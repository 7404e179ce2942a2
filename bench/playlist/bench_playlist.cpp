// How long a full playlist (32,767 entries) takes to come in and go out, over
// and over in one process, the file in the page cache after the first run
// (warm):
//  - the playlist window coming into being with it, from the file read to the
//    window on screen with every row in its list (target: under 100 ms);
//  - the file alone read into an empty list (for reference);
//  - the whole list written back (target: under 50 ms).
//
//   bench_playlist [--runs N]
//
// Needs a display (bench/run gives it a private Xvfb). Exit status: 0 within
// target, 1 over it, 2 when it cannot measure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWindow>

#include "app/DesktopServices.h"
#include "app/Form1.h"
#include "app/Program.h"
#include "app/SideWindows.h"
#include "base/Services.h"
#include "BenchSupport.h"
#include "playback/MediaDevice.h"
#include "playlist/Form4.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"
#include "ui/ListBox.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelvora::bench::Verdicts;

constexpr Verdicts::Ceiling kOpenMs{100.0, 1, "ms", true};
constexpr Verdicts::Ceiling kWriteMs{50.0, 1, "ms", true};

// A ceiling as the table shows it.
QString shown(const Verdicts::Ceiling& c) { return QString::number(c.limit) + c.unit; }

// The program needs a device; nothing is played here.
class SilentDevice final : public zelvora::MediaDevice {
public:
    qint32 length() const override { return 0; }
    qint32 position() const override { return 0; }
    void open(const QString&) override {}
    void close() override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    void prev() override {}
    void seek(qint32) override {}
    void setMuted(bool) override {}
};

struct Figures {
    std::vector<double> ms;
    double median() { std::sort(ms.begin(), ms.end()); return ms[ms.size() / 2]; }
    double p95() { std::sort(ms.begin(), ms.end()); return ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]; }
};

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool waitExposed(QWindow* w)
{
    QElapsedTimer t;
    t.start();
    while (!(w && w->isExposed()) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return w && w->isExposed();
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    QApplication app(argc, argv);
    zelvora::bench::Verdicts verdicts;
    const auto openTarget = verdicts.expect(
        QStringLiteral("read + playlist window on screen with every row, warm, median"),
        kOpenMs);
    const auto readFigure = verdicts.reference(QStringLiteral("read into an empty list, warm, median"));
    const auto writeTarget =
        verdicts.expect(QStringLiteral("write the whole list, warm, median"),
                        kWriteMs);
    const auto fail = [&](const char* why) {
        std::fprintf(stderr, "bench_playlist: %s\n", why);
        return verdicts.finish(QString::fromUtf8(why));
    };
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail("no temporary folder");
    zelvora::InstallDesktopServices();
    zelvora::services().programFolder = [&] { return folder.path(); };
    zelvora::mediaDeviceMaker() = [] { return std::make_unique<SilentDevice>(); };

    QStringList entries;
    for (int i = 0; i < zelvora::kMaxPlaylistEntries; ++i)
        entries << QStringLiteral("/home/user/音乐/专辑 %1/第 %2 首 - a longer song title.mp3")
                       .arg(i / 12)
                       .arg(i % 12 + 1);
    const QString file = folder.filePath(zelvora::kPlaylistFileName);
    if (!zelvora::WritePlaylistFile(file, entries))
        return fail("cannot write the playlist file");
    zelvora::form1().show();
    if (!waitExposed(zelvora::form1().windowHandle()))
        return fail("the main window never showed");

    Figures open, read, write;
    for (int i = 0; i < runs; ++i) {
        // Each run reads the file afresh, as a playlist not yet in use does.
        zelvora::DiscardPlaylistWindow();
        zelvora::playlist().close();
        QCoreApplication::processEvents();

        auto start = Clock::now();
        zelvora::ShowPlaylist();
        zelvora::Form4& w = zelvora::form4();
        if (!waitExposed(w.windowHandle()) || w.List1().ListCount() != entries.size())
            return fail("the playlist window did not show every row");
        open.ms.push_back(since(start));

        start = Clock::now();
        if (!w.WriteList())
            return fail("the write failed");
        write.ms.push_back(since(start));

        zelvora::ListBox list(nullptr, QStringLiteral("list"), QRect(0, 0, 177, 266));
        start = Clock::now();
        if (const auto read = zelvora::ReadPlaylistFile(file))
            list.AddItems(*read);
        read.ms.push_back(since(start));
        if (list.ListCount() != entries.size())
            return fail("the file lost rows");
    }

    std::printf("%-40s %9s %9s %9s\n", "measure (32,767 entries, warm)", "median", "p95", "target");
    const double openMedian = open.median();
    const double writeMedian = write.median();
    std::printf("%-40s %7.1fms %7.1fms %9s\n", "read + playlist window on screen", openMedian,
                open.p95(), qPrintable(shown(kOpenMs)));
    std::printf("%-40s %7.1fms %7.1fms %9s\n", "read into an empty list", read.median(),
                read.p95(), "-");
    std::printf("%-40s %7.1fms %7.1fms %9s\n", "write the whole list", writeMedian, write.p95(),
                qPrintable(shown(kWriteMs)));
    std::printf("file: %lld bytes, runs: %d\n", static_cast<long long>(QFileInfo(file).size()), runs);
    verdicts.atMost(openTarget, openMedian);
    verdicts.judge(readFigure, zelvora::bench::amount(read.median(), 1, "ms"), true);
    verdicts.atMost(writeTarget, writeMedian);
    zelvora::DiscardWindows();
    return verdicts.finish();
}
