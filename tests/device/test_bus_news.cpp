// The media engine's bus filter: what it lets through, and that what it
// drops is released. A dropped message that is kept holds its source element,
// and with it every element built for a medium, so each new track would
// leave the last one's whole chain behind.
#include <gtest/gtest.h>
#include <gst/gst.h>

#include <functional>
#include <vector>

#include "platform/BusNews.h"

namespace {

// One row of the filter table: `make` builds a message naming the given source, and `kept` is
// whether that message should still be waiting on the bus after posting.
struct News {
    const char* name;
    std::function<GstMessage*(GstObject*)> make;
    bool kept;
    friend void PrintTo(const News& n, std::ostream* os) { *os << n.name; }
};

class BusNews : public ::testing::TestWithParam<News> {
protected:
    // Runs once for the suite, before any element or message below is made.
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_P(BusNews, PassesWhatTheDeviceActsOnAndReleasesTheRest)
{
    GstBus* bus = gst_bus_new();
    // A sync handler sees each message on the posting thread before it is queued, so whatever it
    // drops never reaches the queue for gst_bus_pop.
    gst_bus_set_sync_handler(bus, zelvora::platform::KeepNews, nullptr, nullptr);
    GstElement* source = gst_element_factory_make("fakesink", nullptr);
    ASSERT_NE(source, nullptr);
    // Taking the floating reference leaves the test holding exactly one, dropped below; any other
    // holder, such as a message left behind, keeps the element alive.
    gst_object_ref_sink(source);
    bool released = false;
    // The weak reference fires only when the element is finalized, that is, once every reference
    // to it is gone, so `released` reports whether anything still holds it.
    g_object_weak_ref(G_OBJECT(source), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; },
                      &released);

    // Posting hands the message to the bus, so the test keeps no reference to it.
    gst_bus_post(bus, GetParam().make(GST_OBJECT(source)));
    // gst_bus_pop does not wait: null means the handler dropped the message instead of queuing it.
    GstMessage* passed = gst_bus_pop(bus);
    EXPECT_EQ(passed != nullptr, GetParam().kept);
    // The message that came through holds a reference to its source; without this unref even a
    // kept case would leave `released` false.
    if (passed)
        gst_message_unref(passed);

    gst_object_unref(source);
    // Checked only after the test's own reference is gone, so it fails when the handler neither
    // queued nor released a dropped message.
    EXPECT_TRUE(released) << "something still holds the message's source";
    gst_object_unref(bus);
}

// An error or a warning about a broken stream, made by `make`.
GstMessage* trouble(GstMessage* (*make)(GstObject*, GError*, const gchar*), GstObject* source)
{
    // The error message copies the GError, which is why it is freed straight after the message is
    // built.
    GError* e = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "broken");
    GstMessage* m = make(source, e, "detail");
    g_error_free(e);
    return m;
}

// The last argument names each instance after its row, so a failure reads as BusNews/Tag rather
// than as an index.
INSTANTIATE_TEST_SUITE_P(
    , BusNews,
    ::testing::Values(
        News{"EndOfStream", [](GstObject* s) { return gst_message_new_eos(s); }, true},
        News{"Error", [](GstObject* s) { return trouble(gst_message_new_error, s); }, true},
        News{"AsyncDone", [](GstObject* s) { return gst_message_new_async_done(s, GST_CLOCK_TIME_NONE); },
             true},
        News{"DurationChanged", [](GstObject* s) { return gst_message_new_duration_changed(s); }, true},
        News{"DevicesOwnReport",
             [](GstObject* s) {
                 return gst_message_new_application(s, gst_structure_new_empty("report"));
             },
             true},
        News{"Tag", [](GstObject* s) { return gst_message_new_tag(s, gst_tag_list_new_empty()); }, false},
        News{"TagNamingTheMedium",
             [](GstObject* s) {
                 // An album tag is kept while an empty tag list and a bitrate-only one are not, so
                 // the filter looks at what a tag message carries, not only its type.
                 return gst_message_new_tag(
                     s, gst_tag_list_new(GST_TAG_ALBUM, "第一张", nullptr));
             },
             true},
        News{"BitRate",
             [](GstObject* s) {
                 return gst_message_new_tag(s, gst_tag_list_new(GST_TAG_BITRATE, 128000u, nullptr));
             },
             false},
        News{"StateChanged",
             [](GstObject* s) {
                 return gst_message_new_state_changed(s, GST_STATE_READY, GST_STATE_PAUSED,
                                                      GST_STATE_VOID_PENDING);
             },
             false},
        News{"Warning", [](GstObject* s) { return trouble(gst_message_new_warning, s); }, false},
        News{"StreamStart", [](GstObject* s) { return gst_message_new_stream_start(s); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tags come in pieces (the container's, then the stream's): each piece adds
// what it tells and leaves the rest.
TEST(TagNews, MergeWhatEachMessageTells)
{
    // This test is outside the BusNews suite, so it initialises the library itself.
    gst_init(nullptr, nullptr);
    struct Case {
        const char* name;
        std::vector<GstTagList*> pieces;
        zelvora::MediaTags told;
    };
    // A null title or album, or no artists, leaves that tag out, so the piece says nothing about
    // it.
    const auto list = [](const char* title, std::vector<const char*> artists, const char* album) {
        GstTagList* t = gst_tag_list_new_empty();
        if (title)
            gst_tag_list_add(t, GST_TAG_MERGE_APPEND, GST_TAG_TITLE, title, nullptr);
        for (const char* a : artists)
            gst_tag_list_add(t, GST_TAG_MERGE_APPEND, GST_TAG_ARTIST, a, nullptr);
        if (album)
            gst_tag_list_add(t, GST_TAG_MERGE_APPEND, GST_TAG_ALBUM, album, nullptr);
        return t;
    };
    // In LaterReplaces the second title and artist replace the first, and the album stays empty
    // because neither piece tells one. In BlankIsNothing, whitespace-only values count as untold,
    // so "One" survives.
    const Case cases[] = {
        {"Nothing", {list(nullptr, {}, nullptr)}, {}},
        {"All", {list("晚风", {"甲", "乙"}, "第一张")}, {"晚风", {"甲", "乙"}, "第一张"}},
        {"InPieces", {list("One", {}, nullptr), list(nullptr, {"A"}, "B")}, {"One", {"A"}, "B"}},
        {"LaterReplaces", {list("One", {"A"}, nullptr), list("Two", {"B"}, nullptr)}, {"Two", {"B"}, {}}},
        {"BlankIsNothing", {list("One", {}, nullptr), list("  ", {" "}, nullptr)}, {"One", {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zelvora::MediaTags tags;
        for (GstTagList* piece : c.pieces) {
            // The message takes the piece; unreffing the message below frees that piece too.
            GstMessage* msg = gst_message_new_tag(nullptr, piece);
            zelvora::platform::MergeTags(tags, msg);
            gst_message_unref(msg);
        }
        EXPECT_EQ(tags.title, c.told.title);
        EXPECT_EQ(tags.artists, c.told.artists);
        EXPECT_EQ(tags.album, c.told.album);
    }
}

} // namespace
