// How long cutting the main window's shape from the shipped skin takes: the
// pixel scan and the region built from its runs, as the window's load step
// runs them, over and over in one process with the skin loaded once (warm).
// Target: under 1 ms median.
//
//   bench_skin [--runs N]
//
// Exit status: 0 within target, 1 over it, 2 when it cannot measure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "ui/Skin.h"

namespace {

constexpr zelvora::bench::Verdicts::Ceiling kShapeUs{1000.0, 1, "us", true};

} // namespace

int main(int argc, char** argv)
{
    int runs = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    zelvora::bench::Verdicts verdicts;
    const auto target = verdicts.expect(QStringLiteral("cutting the main window's shape, warm, median"),
                                        kShapeUs);
    const QImage skin = zelvora::LoadSkinBitmap();
    if (skin.isNull()) {
        std::fprintf(stderr, "bench_skin: the skin did not load\n");
        return verdicts.finish(QStringLiteral("the skin did not load"));
    }

    using Clock = std::chrono::steady_clock;
    std::vector<double> us;
    us.reserve(runs);
    std::size_t rects = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const auto region = zelvora::MakeSkinRegion(skin);
        const auto end = Clock::now();
        rects = region ? std::size_t(region->rectCount()) : 0;
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    const double p95 = us[std::min(us.size() - 1, us.size() * 95 / 100)];
    std::printf("%-28s %10s %10s %10s\n", "measure (warm)", "median", "p95", "target");
    std::printf("%-28s %8.1fus %8.1fus %8s\n", "MakeSkinRegion (skin 101)", median, p95,
                qPrintable(QString::number(kShapeUs.limit) + kShapeUs.unit));
    std::printf("region rectangles: %zu, runs timed: %d\n", rects, runs);
    if (rects == 0)
        verdicts.notMeasured(target, QStringLiteral("the skin gave no region"));
    verdicts.atMost(target, median);
    return verdicts.finish();
}
