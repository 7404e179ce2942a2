#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace zelvora {

// A timer whose ticks come due every interval() milliseconds, measured on a
// steady clock from start(), but which wakes the program only every
// wakeInterval() milliseconds and then hands out, one timeout() after
// another, every tick that has come due since it last woke. What the ticks
// do happens in the same order and number as with a timer that woke for
// each; only the wake-ups are fewer.
class PacedTimer : public QObject {
    Q_OBJECT
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    // Ticks that have waited longer than this are dropped rather than handed
    // out in one burst, as a timer that could not run for a while drops them.
    static constexpr int kMostBehindMs = 1000;

    PacedTimer(int intervalMs, int wakeIntervalMs, QObject* parent = nullptr);

    int interval() const { return interval_; }
    int wakeInterval() const { return wake_.interval(); }
    bool isActive() const { return wake_.isActive(); }

    // Starts counting ticks from now; a running timer starts over.
    void start();
    void stop();

    // Hands out the ticks due by now. The wake-ups call it; so may a test.
    void catchUp();

    // Replaces the steady clock, for tests that step time by hand.
    void setClock(Clock clock) { clock_ = std::move(clock); }

signals:
    // One tick.
    void timeout();

private:
    qint64 now() const;

    int interval_;
    QTimer wake_;
    Clock clock_;
    QElapsedTimer steady_;
    qint64 startedAt_ = 0;
    // Ticks handed out since start().
    qint64 delivered_ = 0;
    // Counts starts and stops, so that a tick that stops or restarts the
    // timer ends the batch it came in.
    quint64 run_ = 0;
};

} // namespace zelvora
