#pragma once

namespace zelvora {

// Turns a timer on or off the way a switch does: turning on a timer that is
// already running leaves its rhythm alone instead of starting the interval
// over, as QTimer::start would. For QTimer and PacedTimer alike.
template <class Timer>
void SetEnabled(Timer& timer, bool on)
{
    if (!on)
        timer.stop();
    else if (!timer.isActive())
        timer.start();
}

} // namespace zelvora
