#include "platform/SoundServer.h"

#include <QMetaObject>

#include <pulse/context.h>
#include <pulse/glib-mainloop.h>

namespace zelvora::platform {

SoundServerCheck::SoundServerCheck()
{
    limit_.setSingleShot(true);
    QObject::connect(&limit_, &QTimer::timeout, [this] { finish(true); });
}

SoundServerCheck::~SoundServerCheck()
{
    cancel();
    if (loop_)
        pa_glib_mainloop_free(loop_);
}

void SoundServerCheck::ask(std::chrono::milliseconds limit, std::function<void(bool)> told)
{
    cancel();
    // The client library's events run on GLib's default main context, which
    // is the event loop's on Linux: no thread of its own is needed.
    if (!loop_)
        loop_ = pa_glib_mainloop_new(nullptr);
    context_ = loop_ ? pa_context_new(pa_glib_mainloop_get_api(loop_), "zelvora-check") : nullptr;
    told_ = std::move(told);
    if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // No server to ask, or none reachable: nothing to wait for.
        finish(false);
        return;
    }
    pa_context_set_state_callback(context_, onState, this);
    limit_.start(limit);
}

void SoundServerCheck::onState(pa_context* context, void* self)
{
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        static_cast<SoundServerCheck*>(self)->finish(false);
        break;
    default:
        break;
    }
}

void SoundServerCheck::cancel()
{
    limit_.stop();
    told_ = nullptr;
    if (!context_)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

// The answer is told from the event loop, not from the client library's
// callback: whoever is told may well ask again, or let this check go.
void SoundServerCheck::finish(bool silent)
{
    std::function<void(bool)> told = std::move(told_);
    cancel();
    if (told)
        QMetaObject::invokeMethod(
            &limit_, [told = std::move(told), silent] { told(silent); }, Qt::QueuedConnection);
}

} // namespace zelvora::platform
