#include "base/PacedTimer.h"

#include <algorithm>

#include <QPointer>

namespace zelvora {

PacedTimer::PacedTimer(int intervalMs, int wakeIntervalMs, QObject* parent)
    : QObject(parent), interval_(std::max(1, intervalMs))
{
    // A timer slower than the wake-ups simply wakes for each of its ticks.
    wake_.setInterval(std::max(interval_, wakeIntervalMs));
    // A coarse timer is woken early and then sleeps again until it is due,
    // which doubles the wake-ups this timer exists to save.
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &PacedTimer::catchUp);
    steady_.start();
}

qint64 PacedTimer::now() const { return clock_ ? clock_() : steady_.elapsed(); }

void PacedTimer::start()
{
    ++run_;
    startedAt_ = now();
    delivered_ = 0;
    wake_.start();
}

void PacedTimer::stop()
{
    ++run_;
    wake_.stop();
}

void PacedTimer::catchUp()
{
    if (!isActive())
        return;
    const qint64 due = (now() - startedAt_) / interval_;
    const qint64 mostBehind = std::max<qint64>(1, kMostBehindMs / interval_);
    delivered_ = std::max(delivered_, due - mostBehind);
    // A tick may stop or restart the timer, or destroy its owner and with it
    // the timer; the ticks still owed to the old run are dropped.
    QPointer<PacedTimer> self(this);
    const quint64 run = run_;
    while (delivered_ < due) {
        ++delivered_;
        emit timeout();
        if (!self || run_ != run)
            return;
    }
}

} // namespace zelvora
