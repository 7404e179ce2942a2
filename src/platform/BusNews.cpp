#include "platform/BusNews.h"

namespace zelvora::platform {

// The device keeps just the news it acts on rather than wake up for tags,
// state changes and QoS reports. A handler that drops a message owns it: a
// dropped message that is not released keeps its source element, and with it
// the whole chain of elements built for the medium, alive for good.
GstBusSyncReply KeepNews(GstBus*, GstMessage* msg, gpointer)
{
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_APPLICATION:
        return GST_BUS_PASS;
    default:
        gst_message_unref(msg);
        return GST_BUS_DROP;
    }
}

} // namespace zelvora::platform
