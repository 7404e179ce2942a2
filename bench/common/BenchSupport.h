#pragma once

// What the benchmarks that watch real player processes from outside share:
// reading a process's memory and CPU from /proc, medians, and starting
// processes that can be ended together with everything they started.
#include <optional>
#include <utility>
#include <vector>

#include <QProcess>
#include <QString>

namespace zelvora::bench {

// The value of `key` (in kB) in a /proc file of "Key:   123 kB" lines.
std::optional<double> procKiB(const QString& path, const char* key);

// User plus system time the process has used so far, in seconds.
std::optional<double> cpuSeconds(qint64 pid);

// The q-quantile (0..1) of `v`, interpolated between neighbours; `v` must
// not be empty.
double percentile(std::vector<double> v, double q);
inline double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// For QProcess::setChildProcessModifier: the child leads a process group of
// its own, so that whatever it starts can be ended with it, and dies with us
// even if we are killed before we can end it.
void ownGroupDyingWithUs();

// Kills process group `group`, which `p` led when it started (see above;
// its id is gone from `p` once it has ended), and waits for `p`. Returns
// whether no member of the group is left afterwards.
bool killGroup(QProcess& p, qint64 group);

} // namespace zelvora::bench
