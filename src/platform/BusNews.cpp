#include "platform/BusNews.h"

#include <gst/pbutils/missing-plugins.h>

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
    case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(msg))
            return GST_BUS_PASS;
        gst_message_unref(msg);
        return GST_BUS_DROP;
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

QString MissingPlugin(GstMessage* msg)
{
    if (!gst_is_missing_plugin_message(msg))
        return {};
    g_autofree gchar* what = gst_missing_plugin_message_get_description(msg);
    return QString::fromUtf8(what ? what : "a plugin");
}

QString FailureReason(GstMessage* msg, const QStringList& missing)
{
    g_autoptr(GError) error = nullptr;
    gst_message_parse_error(msg, &error, nullptr);
    const QString said = QString::fromUtf8(error && error->message ? error->message : "an error");
    if (!missing.isEmpty())
        return QStringLiteral("no decoder for it is installed (missing: %1)")
            .arg(missing.join(QStringLiteral(", ")));
    if (!error)
        return said;
    if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
            return QStringLiteral("not a kind of media file the player knows, or damaged beyond "
                                  "recognition");
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return QStringLiteral("no decoder for it is installed (%1)").arg(said);
        case GST_STREAM_ERROR_WRONG_TYPE:
        case GST_STREAM_ERROR_DECODE:
        case GST_STREAM_ERROR_DEMUX:
        case GST_STREAM_ERROR_FORMAT:
        case GST_STREAM_ERROR_FAILED:
            return QStringLiteral("the file is damaged or not what its name says (%1)").arg(said);
        default:
            return said;
        }
    }
    if (error->domain == GST_RESOURCE_ERROR) {
        // The outputs are the only sinks: an error of theirs is the sound
        // server's (or the display's), not the file's.
        GstObject* source = GST_MESSAGE_SRC(msg);
        if (source && GST_IS_ELEMENT(source)
            && GST_OBJECT_FLAG_IS_SET(source, GST_ELEMENT_FLAG_SINK))
            return QStringLiteral("the sound output cannot be used (%1)").arg(said);
        switch (error->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
            return QStringLiteral("no such file");
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_READ:
        case GST_RESOURCE_ERROR_SEEK:
            return QStringLiteral("the file cannot be read (%1)").arg(said);
        default:
            return said;
        }
    }
    return said;
}

QString FailureDetail(GstMessage* msg)
{
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* debug = nullptr;
    gst_message_parse_error(msg, &error, &debug);
    g_autofree gchar* source = GST_MESSAGE_SRC(msg) ? gst_object_get_path_string(GST_MESSAGE_SRC(msg))
                                                    : nullptr;
    return QStringLiteral("%1 (from %2: %3)")
        .arg(QString::fromUtf8(error && error->message ? error->message : "error"),
             QString::fromUtf8(source ? source : "?"), QString::fromUtf8(debug ? debug : ""));
}

} // namespace zelvora::platform
