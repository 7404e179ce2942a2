#pragma once

#include <QString>

namespace zelvora::mutants {

// The child's side of a mutant run, in a process of its own so that a crash
// is caught as a signal by the parent. On the real media device it plays
// `good` briefly (the baseline: GStreamer loaded, sinks made), then `mutant`
// for up to `playMs` (with a seek half way through, as a user would), stops,
// measures CPU and memory at rest, opens and plays `good` again, closes, and
// measures once more. It prints what it sees as "key=value" lines on stdout,
// one at a time and flushed, so that the parent knows how far it got when
// it dies. A crash, a main thread held for over 2 s, or CPU still burning
// once everything is stopped also write every thread's stack (gdb attached
// to the process itself) into `stackFile`.
int playOne(int argc, char** argv, const QString& mutant, const QString& good, const QString& stackFile,
            int playMs);

} // namespace zelvora::mutants
