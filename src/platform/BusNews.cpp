#include "platform/BusNews.h"

namespace zelvora::platform {

namespace {

// Decoders tell their bit rate again and again while they play; only the
// title, the artists and the album are news to the program.
bool tellsAboutTheMedium(GstMessage* msg)
{
    g_autoptr(GstTagList) tags = nullptr;
    gst_message_parse_tag(msg, &tags);
    return tags
        && (gst_tag_list_get_tag_size(tags, GST_TAG_TITLE) > 0
            || gst_tag_list_get_tag_size(tags, GST_TAG_ARTIST) > 0
            || gst_tag_list_get_tag_size(tags, GST_TAG_ALBUM) > 0);
}

QString tagText(const GstTagList* tags, const char* tag, guint index)
{
    const gchar* text = nullptr;
    if (!gst_tag_list_peek_string_index(tags, tag, index, &text) || !text)
        return {};
    return QString::fromUtf8(text).trimmed();
}

} // namespace

// The device keeps just the news it acts on rather than wake up for bit
// rates, state changes and QoS reports. A handler that drops a message owns
// it: a dropped message that is not released keeps its source element, and
// with it the whole chain of elements built for the medium, alive for good.
GstBusSyncReply KeepNews(GstBus*, GstMessage* msg, gpointer)
{
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_APPLICATION:
        return GST_BUS_PASS;
    case GST_MESSAGE_TAG:
        if (tellsAboutTheMedium(msg))
            return GST_BUS_PASS;
        gst_message_unref(msg);
        return GST_BUS_DROP;
    default:
        gst_message_unref(msg);
        return GST_BUS_DROP;
    }
}

// The engine hands every tag over as UTF-8, whatever the file held.
void MergeTags(MediaTags& into, GstMessage* tagMessage)
{
    g_autoptr(GstTagList) tags = nullptr;
    gst_message_parse_tag(tagMessage, &tags);
    if (!tags)
        return;
    if (const QString title = tagText(tags, GST_TAG_TITLE, 0); !title.isEmpty())
        into.title = title;
    if (const QString album = tagText(tags, GST_TAG_ALBUM, 0); !album.isEmpty())
        into.album = album;
    QStringList artists;
    for (guint i = 0, n = gst_tag_list_get_tag_size(tags, GST_TAG_ARTIST); i < n; ++i)
        if (const QString artist = tagText(tags, GST_TAG_ARTIST, i); !artist.isEmpty())
            artists << artist;
    if (!artists.isEmpty())
        into.artists = artists;
}

} // namespace zelvora::platform
