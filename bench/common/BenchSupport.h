#pragma once

// What the benchmarks share: their verdicts on their targets, reading a
// process's memory and CPU from /proc, medians, the environment a player
// under measurement runs in, and starting processes that can be ended
// together with everything they started.
#include <optional>
#include <utility>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace zelvora::bench {

// A benchmark's verdicts on its targets. Each target is declared before it is
// measured, so that one the benchmark never came to measure (it failed, or
// ended early) is still reported. Every verdict is printed on a line of its
// own, which bench/run collects into its summary:
//   verdict: met: <what> = <measured>; target <target>
//   verdict: missed: <what> = <measured>; target <target>
//   verdict: not measured: <what> = (<why>); target <target>
class Verdicts {
public:
    using Id = std::size_t;
    enum class Outcome { Met, Missed, NotMeasured };

    // A ceiling: a figure within it is met, shown with `decimals` decimals
    // and its unit, as is the ceiling itself.
    struct Ceiling {
        double limit;
        int decimals;
        const char* unit;
        bool strict = false; // below the limit, not at it
    };

    // A target: `what` is measured and held to `target` (both as shown).
    // `what` must not hold " = ".
    Id expect(const QString& what, const QString& target);
    // A figure held to a ceiling; judged by atMost.
    Id expect(const QString& what, const Ceiling& ceiling);
    // A figure shown for reference, held to nothing; reported only when it
    // could not be measured.
    Id reference(const QString& what) { return expect(what, QString()); }

    // The figure was measured as `measured` and `met` says whether it is
    // within its target.
    void judge(Id id, const QString& measured, bool met);
    // Judges a figure declared with a ceiling; not measured when there is no
    // value. The environment variable BENCH_LIMIT_SCALE, when set, multiplies
    // every ceiling: 0 makes each of them impossible, which shows that a
    // benchmark says "missed".
    void atMost(Id id, std::optional<double> value);
    void notMeasured(Id id, const QString& why);
    // Whether anything has been reported on `id` yet.
    bool decided(Id id) const { return entries_.at(id).outcome.has_value(); }

    // Reports every target not yet decided as not measured, with `why`, and
    // returns the exit status: 0 every target measured and met, 1 all
    // measured but one missed, 2 something could not be measured (or no
    // target was declared at all).
    int finish(const QString& why = QStringLiteral("the benchmark ended before measuring it"));

    static double limitScale();

private:
    struct Entry {
        QString what, target;
        std::optional<Ceiling> ceiling;
        std::optional<Outcome> outcome;
    };
    void report(Entry& e, Outcome outcome, const QString& measured);
    std::vector<Entry> entries_;
};

// `value` with `decimals` decimals and its unit, e.g. "62.3 ms".
QString amount(double value, int decimals, const char* unit);

// The value of `key` (in kB) in a /proc file of "Key:   123 kB" lines.
std::optional<double> procKiB(const QString& path, const char* key);

// `pid` and every process below it (children, their children, ...), `pid`
// first; nothing but `pid` when /proc cannot be read.
std::vector<qint64> processTree(qint64 pid);

// The sum of `key` (in kB) in /proc/PID/`file` (e.g. "status" or
// "smaps_rollup") over `pids`; processes that ended meanwhile count nothing.
// Nothing when none of them had the key.
std::optional<double> sumKiB(const std::vector<qint64>& pids, const char* file, const char* key);

// User plus system time the process has used so far, in seconds.
std::optional<double> cpuSeconds(qint64 pid);

// The q-quantile (0..1) of `v`, interpolated between neighbours; `v` must
// not be empty.
double percentile(std::vector<double> v, double q);
inline double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// The environment of a player measured on `display`, playing into the sound
// server at `pulseServer`, with `runtime` as its private runtime and
// temporary folder: a fresh one per start leaves no lock or socket from the
// previous start, so that every start is a first instance.
QProcessEnvironment playerEnvironment(const QString& display, const QString& pulseServer,
                                      const QString& runtime);

// Writes a 440 Hz tone of `seconds` to `path` as a typical song file: 44.1 kHz
// stereo mp3 at a constant 128 kbit/s. Returns an error text, empty on
// success.
QString makeToneMp3(const QString& path, int seconds);
// The same tone as a 16-bit 44.1 kHz stereo wav.
QString makeToneWav(const QString& path, int seconds);
// The same tone, or with `silent` as many seconds of digital silence (every
// sample zero), as an mp3 with a gapless tag: encoded by ffmpeg (its
// libmp3lame encoder, 128 kbit/s constant), as the shared peer harness makes
// its mp3, whose first frame says how many samples of the encoder's delay
// (about 25 ms of near-silence ahead of the first real sample) and padding a
// decoder should drop. GStreamer's own encoder, as in makeToneMp3, writes no
// such tag, and every decoder plays those 25 ms. Not every decoder reads this
// one: libmpg123 (audacious' decoder) does, GStreamer 1.22's mp3 parser takes
// the tag only from files the lame program made.
QString makeTaggedMp3(const QString& path, int seconds, bool silent = false);

// For QProcess::setChildProcessModifier: the child leads a process group of
// its own, so that whatever it starts can be ended with it, and dies with us
// even if we are killed before we can end it.
void ownGroupDyingWithUs();

// Kills process group `group`, which `p` led when it started (see above;
// its id is gone from `p` once it has ended), and waits for `p`. Returns
// whether no member of the group is left afterwards.
bool killGroup(QProcess& p, qint64 group);

} // namespace zelvora::bench
