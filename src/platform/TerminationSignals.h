#pragma once

#include <functional>

namespace zelvora::platform {

// Runs `quit` on the event loop when the process is asked to end by a signal
// (SIGTERM from a closing session or `kill`, SIGHUP, SIGINT), so that the
// program can save what it holds and leave normally instead of dying at once.
void OnTerminationRequest(std::function<void()> quit);

} // namespace zelvora::platform
