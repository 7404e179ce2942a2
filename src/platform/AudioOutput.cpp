#include "platform/AudioOutput.h"

#include <algorithm>
#include <mutex>

#include "platform/BusNews.h"
#include "platform/DirectAudio.h"

namespace zelvora::platform {

namespace {

constexpr char kOutputNews[] = "zelvora-output";

// The elements of a decoding part, by format. The tag reader sees an MP3's
// tags at either end and hands on what lies between.
const char* partFor(DirectAudio::Format format)
{
    switch (format) {
    case DirectAudio::Format::Mp3:
        return "filesrc name=source ! id3demux ! mpegaudioparse name=parse ! mpg123audiodec";
    case DirectAudio::Format::Wav:
        return "filesrc name=source ! wavparse";
    case DirectAudio::Format::None:
        break;
    }
    return nullptr;
}

bool hasMute(GstElement* e) { return g_object_class_find_property(G_OBJECT_GET_CLASS(e), "mute"); }

// Runs on the streaming thread: moves the start of every segment that starts
// inside the MP3's lead-in to its end, so that the decoder cuts the lead-in
// away and the first sample played is the recording's first. The timeline
// stays the file's: the medium starts `leadIn` into it.
GstPadProbeReturn skipLeadIn(GstPad*, GstPadProbeInfo* info, gpointer leadIn)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT)
        return GST_PAD_PROBE_OK;
    const GstClockTime skip = *static_cast<GstClockTime*>(leadIn);
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    if (segment->format != GST_FORMAT_TIME || segment->rate < 0 || segment->start >= skip
        || (GST_CLOCK_TIME_IS_VALID(segment->stop) && segment->stop <= skip))
        return GST_PAD_PROBE_OK;
    GstSegment moved;
    gst_segment_copy_into(segment, &moved);
    moved.time += skip - moved.start;
    moved.position = std::max<guint64>(moved.position, skip);
    moved.start = skip;
    GstEvent* replaced = gst_event_new_segment(&moved);
    gst_event_set_seqnum(replaced, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replaced;
    return GST_PAD_PROBE_OK;
}

} // namespace

// The sound server's sink asks the server afresh, and waits for its answer,
// each time it is asked which samples it takes or whether it takes some:
// every track change asks again, with the same question. The server's
// outputs do not change their formats while the player runs, so the last
// answer to the same question is given again without asking.
struct AudioOutput::SinkAnswers {
    std::mutex lock;
    GstCaps* askedFor = nullptr; // the filter of the last question of which samples
    GstCaps* answer = nullptr;
    GstCaps* accepted = nullptr; // the last kind the sink said it takes

    ~SinkAnswers()
    {
        for (GstCaps* c : {askedFor, answer, accepted})
            if (c)
                gst_caps_unref(c);
    }

    static bool same(GstCaps* a, GstCaps* b) { return a == b || (a && b && gst_caps_is_equal(a, b)); }

    // Before the sink answers: answers from memory where it can.
    static GstPadProbeReturn beforeSink(GstPad*, GstPadProbeInfo* info, gpointer self)
    {
        SinkAnswers* me = static_cast<std::shared_ptr<SinkAnswers>*>(self)->get();
        GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
        const std::lock_guard<std::mutex> held(me->lock);
        if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS && me->answer) {
            GstCaps* filter = nullptr;
            gst_query_parse_caps(query, &filter);
            if (!same(filter, me->askedFor))
                return GST_PAD_PROBE_OK;
            gst_query_set_caps_result(query, me->answer);
            return GST_PAD_PROBE_HANDLED;
        }
        if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS && me->accepted) {
            GstCaps* caps = nullptr;
            gst_query_parse_accept_caps(query, &caps);
            if (!same(caps, me->accepted))
                return GST_PAD_PROBE_OK;
            gst_query_set_accept_caps_result(query, TRUE);
            return GST_PAD_PROBE_HANDLED;
        }
        return GST_PAD_PROBE_OK;
    }

    // Once the sink has answered: keeps the answer for the same question.
    static GstPadProbeReturn afterSink(GstPad*, GstPadProbeInfo* info, gpointer self)
    {
        SinkAnswers* me = static_cast<std::shared_ptr<SinkAnswers>*>(self)->get();
        GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
        const std::lock_guard<std::mutex> held(me->lock);
        if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS) {
            GstCaps* filter = nullptr;
            GstCaps* result = nullptr;
            gst_query_parse_caps(query, &filter);
            gst_query_parse_caps_result(query, &result);
            // An empty answer may be a server that was not there: ask again.
            if (result && !gst_caps_is_empty(result)) {
                gst_caps_replace(&me->askedFor, filter);
                gst_caps_replace(&me->answer, result);
            }
        } else if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS) {
            GstCaps* caps = nullptr;
            gboolean ok = FALSE;
            gst_query_parse_accept_caps(query, &caps);
            gst_query_parse_accept_caps_result(query, &ok);
            if (ok)
                gst_caps_replace(&me->accepted, caps);
        }
        return GST_PAD_PROBE_OK;
    }
};

namespace {

void takeDown(gpointer element, gpointer)
{
    gst_element_set_state(GST_ELEMENT(element), GST_STATE_NULL);
    gst_object_unref(element);
}

// Decoding parts cut off from their output go down here: taking one down
// waits for its streaming thread, which a stalled read may hold for good.
// The pool grows a thread for each part that is still going down, so one
// that never does holds up no other.
void takeDownApart(GstRef<GstElement> part)
{
    static GThreadPool* pool = g_thread_pool_new(takeDown, nullptr, -1, FALSE, nullptr);
    g_thread_pool_push(pool, part.release(), nullptr);
}

} // namespace

AudioOutput::AudioOutput(SinkChoice::Audio choice, bool muted)
{
    InitGStreamer();
    GstElement* made = gst_pipeline_new("output");
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstRef<GstElement> out = MakeAudioSink(choice);
    if (!made || !convert || !resample || !out) {
        for (GstElement* e : {made, convert, resample})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return;
    }
    GstRef<GstElement> whole(GST_ELEMENT(gst_object_ref_sink(made)));
    gst_bin_add_many(GST_BIN(made), convert, resample, out.get(), nullptr);
    GstElement* last = resample;
    GstRef<GstElement> mutes;
    if (hasMute(out.get())) {
        mutes.reset(GST_ELEMENT(gst_object_ref(out.get())));
    } else if (GstElement* volume = gst_element_factory_make("volume", nullptr)) {
        gst_bin_add(GST_BIN(made), volume);
        mutes.reset(GST_ELEMENT(gst_object_ref(volume)));
        if (!gst_element_link(last, volume))
            return;
        last = volume;
    } else {
        return;
    }
    if (!gst_element_link(convert, resample) || !gst_element_link(last, out.get()))
        return;
    entry_.reset(gst_element_get_static_pad(convert, "sink"));
    if (const GstRef<GstPad> in{gst_element_get_static_pad(out.get(), "sink")}) {
        // Each probe keeps the answers for as long as the pad keeps it.
        answers_ = std::make_shared<SinkAnswers>();
        const auto probe = [&in, this](GstPadProbeType when, GstPadProbeCallback call) {
            gst_pad_add_probe(in.get(),
                              static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | when),
                              call, new std::shared_ptr<SinkAnswers>(answers_), [](gpointer kept) {
                                  delete static_cast<std::shared_ptr<SinkAnswers>*>(kept);
                              });
        };
        probe(GST_PAD_PROBE_TYPE_PUSH, SinkAnswers::beforeSink);
        probe(GST_PAD_PROBE_TYPE_PULL, SinkAnswers::afterSink);
    }
    pipeline = std::move(whole);
    sink = std::move(out);
    muter = std::move(mutes);
    setMuted(muted);
    bus.reset(gst_element_get_bus(pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), KeepNews, nullptr, nullptr);
}

AudioOutput::~AudioOutput()
{
    if (pipeline)
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
}

void AudioOutput::setMuted(bool on)
{
    if (muter)
        g_object_set(muter.get(), "mute", on ? TRUE : FALSE, nullptr);
}

bool AudioOutput::muted() const
{
    gboolean on = FALSE;
    if (muter)
        g_object_get(muter.get(), "mute", &on, nullptr);
    return on;
}

// Holds the output and flushes it as a seek would, which brings the sink
// back to wait for the next medium's first samples without letting go of
// its stream; the medium's part is unlinked and goes down elsewhere.
void AudioOutput::cutOff()
{
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    gst_pad_send_event(entry_.get(), gst_event_new_flush_start());
    if (part_) {
        // Removed, it has no bus: nothing it says from now on reaches ours.
        gst_bin_remove(GST_BIN(pipeline.get()), part_.get());
        takeDownApart(std::move(part_));
    }
    // The next medium's time starts from naught, as after a seek.
    gst_pad_send_event(entry_.get(), gst_event_new_flush_stop(TRUE));
}

void AudioOutput::post(unsigned generation, bool linked)
{
    generation_ = generation;
    GstStructure* s = gst_structure_new(kOutputNews, "generation", G_TYPE_UINT, generation,
                                        "linked", G_TYPE_BOOLEAN, linked, nullptr);
    gst_bus_post(bus.get(), gst_message_new_application(GST_OBJECT(pipeline.get()), s));
}

void AudioOutput::attach(GstRef<GstElement> part, unsigned generation, bool play)
{
    cutOff();
    post(generation, true);
    gst_bin_add(GST_BIN(pipeline.get()), part.get());
    const GstRef<GstPad> out(gst_element_get_static_pad(part.get(), "src"));
    part_ = std::move(part);
    if (!out || gst_pad_link(out.get(), entry_.get()) != GST_PAD_LINK_OK) {
        GST_ELEMENT_ERROR(part_.get(), CORE, NEGOTIATION, ("cannot link the medium to the output"),
                          (nullptr));
        return;
    }
    // The output is on its way to paused already (flushed, its sink waits
    // for the first samples), which asking it again would not pass on to the
    // new part: the part is brought there itself.
    gst_element_sync_state_with_parent(part_.get());
    if (play)
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
}

void AudioOutput::release(unsigned generation)
{
    cutOff();
    post(generation, false);
}

void AudioOutput::playIfCurrent(unsigned generation)
{
    if (generation_ == generation && part_)
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
}

GstRef<GstElement> MakeDecodingPart(const DirectAudio& what, const QByteArray& file)
{
    InitGStreamer();
    const char* description = partFor(what.format);
    if (!description || file.isEmpty())
        return nullptr;
    // The file's absolute name, as the general player would resolve it.
    g_autofree gchar* uri = gst_filename_to_uri(file.constData(), nullptr);
    g_autofree gchar* local = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
    if (!local)
        return nullptr;
    g_autoptr(GError) error = nullptr;
    GstElement* made = gst_parse_bin_from_description_full(description, TRUE, nullptr,
                                                           GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (!made)
        return nullptr;
    GstRef<GstElement> part(GST_ELEMENT(gst_object_ref_sink(made)));
    const GstRef<GstElement> source(gst_bin_get_by_name(GST_BIN(made), "source"));
    if (error || !source)
        return nullptr;
    g_object_set(source.get(), "location", local, nullptr);
    if (what.format == DirectAudio::Format::Mp3 && what.leadIn > 0 && what.rate > 0) {
        const GstRef<GstElement> parse(gst_bin_get_by_name(GST_BIN(made), "parse"));
        const GstRef<GstPad> out(parse ? gst_element_get_static_pad(parse.get(), "src") : nullptr);
        if (out)
            gst_pad_add_probe(out.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, skipLeadIn,
                              new GstClockTime(gst_util_uint64_scale(what.leadIn, GST_SECOND, what.rate)),
                              [](gpointer t) { delete static_cast<GstClockTime*>(t); });
    }
    return part;
}

void LoadOutputPlugins()
{
    InitGStreamer();
    for (const char* plugin : {"coreelements", "id3demux", "audioparsers", "mpg123", "wavparse",
                               "audioconvert", "audioresample", "volume"})
        if (GstPlugin* loaded = gst_plugin_load_by_name(plugin))
            gst_object_unref(loaded);
}

bool ReadOutputNews(GstMessage* message, unsigned* generation, bool* linked)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION
        || !gst_message_has_name(message, kOutputNews))
        return false;
    guint g = 0;
    gboolean l = FALSE;
    gst_structure_get(gst_message_get_structure(message), "generation", G_TYPE_UINT, &g, "linked",
                      G_TYPE_BOOLEAN, &l, nullptr);
    *generation = g;
    *linked = l;
    return true;
}

} // namespace zelvora::platform
