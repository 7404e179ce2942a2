#pragma once

#include <chrono>
#include <functional>

#include <QTimer>

// The sound server's client library, named without its headers.
struct pa_context;
struct pa_glib_mainloop;

namespace zelvora::platform {

// Asks the sound server whether it answers, without waiting for it: the
// question and its answer go through the event loop. A server that stalls
// (stopped, or busy for good) still takes a new connection, and then never
// says hello back; one that has gone refuses it at once. Only the first is
// "silent": an output waiting on a silent server is not held up by its
// medium, and will go on once the server does.
class SoundServerCheck {
public:
    SoundServerCheck();
    ~SoundServerCheck();
    SoundServerCheck(const SoundServerCheck&) = delete;
    SoundServerCheck& operator=(const SoundServerCheck&) = delete;

    // Asks, giving up on an answer after `limit`; `told` then gets, on the
    // event loop, whether the server was silent. A question still open is
    // dropped, and never told.
    void ask(std::chrono::milliseconds limit, std::function<void(bool silent)> told);
    // Drops the question still open, if any.
    void cancel();
    bool asking() const { return context_ != nullptr; }

private:
    static void onState(pa_context* context, void* self);
    void finish(bool silent);

    pa_glib_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    QTimer limit_;
    std::function<void(bool)> told_;
};

} // namespace zelvora::platform
