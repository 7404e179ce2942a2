// Faults the real media device must get through, on a real (private) sound
// server: the server going away mid-track, FIFOs, reads that stall, and
// media deleted or cut short while they play. After each the device is in a
// sane state, a later open plays, and no call waited for the fault.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <functional>
#include <memory>
#include <mutex>

#include "NullAudio.h"
#include "StallingFile.h"
#include "TestMedia.h"
#include "platform/GstMediaDevice.h"
#include "platform/Sinks.h"

namespace {

using zelvora::MediaDevice;
using zelvora::platform::GstMediaDevice;
using zelvora::platform::SinkChoice;
using zelvora::testing::StallingFile;
using State = MediaDevice::State;

// The real sound output; no window.
constexpr SinkChoice kRealSound{SinkChoice::Audio::Auto, SinkChoice::Video::Fake};
// Generous: only there so that a fault shows as a failure, not a hang.
constexpr int kWaitMs = 10000;

class Faults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        audio = new zelvora::audio::NullAudioServer();
        // Before any device looks for the machine's outputs.
        qputenv("PULSE_SERVER", audio->address().toLocal8Bit());
        media = new QTemporaryDir();
        // Six seconds of tone, and a short MP3 for the opens that follow a
        // fault.
        longWav = media->filePath(QStringLiteral("long.wav"));
        error = zelvora::testmedia::encode(
            "audiotestsrc num-buffers=300 samplesperbuffer=882 freq=440 "
            "! audio/x-raw,rate=44100,channels=2 ! audioconvert ! wavenc ! filesink name=out",
            longWav);
        otherWav = media->filePath(QStringLiteral("other.wav"));
        if (error.isEmpty())
            error = zelvora::testmedia::encode(
                "audiotestsrc num-buffers=100 samplesperbuffer=882 freq=330 "
                "! audio/x-raw,rate=44100,channels=2 ! audioconvert ! wavenc ! filesink name=out",
                otherWav);
        shortMp3 = media->filePath(QStringLiteral("short.mp3"));
        if (error.isEmpty())
            error = zelvora::testmedia::encode(
                "audiotestsrc num-buffers=100 samplesperbuffer=882 freq=660 "
                "! audio/x-raw,rate=44100,channels=2 ! audioconvert ! lamemp3enc ! xingmux "
                "! filesink name=out",
                shortMp3);
    }

    static void TearDownTestSuite()
    {
        delete media;
        delete audio;
    }

    void SetUp() override
    {
        ASSERT_TRUE(audio->started()) << audio->log().toStdString();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

    static bool settled(const GstMediaDevice& dev) { return dev.state() != State::Opening; }

    // Whether this process has a stream flowing into the sound server.
    static bool soundFlows()
    {
        for (const auto& s : audio->streamsOf(QCoreApplication::applicationPid()))
            if (!s.corked)
                return true;
        return false;
    }

    // Opens `file` and plays it: true once its position has moved on.
    static ::testing::AssertionResult playsOn(GstMediaDevice& dev, const QString& file)
    {
        dev.open(file);
        dev.play();
        if (waitFor([&] { return dev.position() >= 300; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "stuck in state " << int(dev.state()) << " at " << dev.position() << " ms";
    }

    // Every command, and every reading.
    static void touchEverything(GstMediaDevice& dev)
    {
        dev.play();
        dev.pause();
        dev.seek(700);
        dev.play();
        dev.prev();
        dev.stop();
        dev.setMuted(true);
        dev.setMuted(false);
        (void)dev.length();
        (void)dev.position();
    }

    static inline zelvora::audio::NullAudioServer* audio = nullptr;
    static inline QTemporaryDir* media = nullptr;
    static inline QString longWav;
    static inline QString otherWav;
    static inline QString shortMp3;
    static inline QString error;
};

// The sound server ends while a track plays (a crash, or the user restarts
// it). The medium breaks and the device closes it; once the server is back,
// "play" opens it again where it was, and "prev" then "play" from its start.
TEST_F(Faults, SoundServerGoesAwayAndComesBack)
{
    GstMediaDevice dev(kRealSound);
    QSignalSpy failures(&dev, &MediaDevice::failed);
    ASSERT_TRUE(playsOn(dev, longWav));
    ASSERT_TRUE(waitFor([&] { return soundFlows() && dev.position() >= 1500; }));

    audio->stop();
    ASSERT_TRUE(waitFor([&] { return dev.state() == State::Closed; }));
    EXPECT_GE(failures.count(), 1);
    EXPECT_EQ(dev.length(), 0);
    EXPECT_EQ(dev.position(), 0);

    // With no server, play tries and fails quietly.
    dev.play();
    EXPECT_TRUE(waitFor([&] { return settled(dev); }));
    EXPECT_EQ(dev.state(), State::Closed);

    ASSERT_TRUE(audio->start()) << audio->log().toStdString();
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.state() == State::Playing && soundFlows(); }))
        << "state " << int(dev.state());
    EXPECT_GE(dev.position(), 1300) << "not reopened where it broke";
    EXPECT_LT(dev.position(), 4000);

    // Again, and this time back to the start.
    audio->stop();
    ASSERT_TRUE(waitFor([&] { return dev.state() == State::Closed; }));
    ASSERT_TRUE(audio->start()) << audio->log().toStdString();
    dev.prev();
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.state() == State::Playing && dev.position() >= 100; }));
    EXPECT_LT(dev.position(), 1300) << "prev then play did not start from the beginning";

    // A later open plays on the returned server.
    ASSERT_TRUE(playsOn(dev, shortMp3));
    EXPECT_TRUE(waitFor(soundFlows));
}

// The sound server stalls (stopped, as a server swapped out or busy for good
// is) while the device opens a medium: at a track change on the kept output,
// or at a device's first open, whose output has no stream yet. The server
// holds the open past its timeout; the medium is not to blame and is not
// given up: no failure, nothing torn down half-way to leave threads held
// meanwhile, and once the server goes on the same medium plays, with the one
// stream on the server, and none left behind.
struct StallCaseOpen {
    const char* name;
    bool playingBefore; // a track plays when the server stalls
    friend void PrintTo(const StallCaseOpen& c, std::ostream* os) { *os << c.name; }
};

class ServerStalls : public Faults, public ::testing::WithParamInterface<StallCaseOpen> {
protected:
    static int threads()
    {
        return int(QDir(QStringLiteral("/proc/self/task"))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                       .size());
    }

    void TearDown() override { audio->thaw(); }
};

TEST_P(ServerStalls, TheOpenWaitsForTheServerAndLeavesNothingBehind)
{
    GstMediaDevice dev(kRealSound);
    QSignalSpy failures(&dev, &MediaDevice::failed);
    if (GetParam().playingBefore) {
        ASSERT_TRUE(playsOn(dev, longWav));
        ASSERT_TRUE(waitFor(soundFlows));
    }
    const int threadsBefore = threads();

    audio->freeze();
    dev.open(otherWav);
    dev.play();
    // Over two open timeouts: the medium is still being opened, and the
    // threads do not grow with each timeout.
    int most = threadsBefore;
    for (int i = 0; i < 24; ++i) {
        QTest::qWait(500);
        most = std::max(most, threads());
        ASSERT_EQ(dev.state(), State::Opening) << "after " << (i + 1) * 500 << " ms";
    }
    EXPECT_EQ(failures.count(), 0);
    EXPECT_LE(most, threadsBefore + 2) << "threads grew from " << threadsBefore;

    audio->thaw();
    ASSERT_TRUE(waitFor([&] { return dev.state() == State::Playing && dev.position() >= 300; }))
        << "state " << int(dev.state()) << ", failed: "
        << (failures.isEmpty() ? QString() : failures.first().first().toString()).toStdString();
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(dev.fileName(), otherWav);
    EXPECT_TRUE(waitFor(soundFlows));
    // One stream, and it plays: none of a dropped sink lingers, corked. The
    // medium may be opened afresh once the server goes on (its sink's clock
    // leapt through the stall), which replaces its stream: the one left is
    // what counts, not one moment's reading.
    const auto ours = [] { return audio->streamsOf(QCoreApplication::applicationPid()); };
    QTest::qWait(1000);
    std::size_t count = 0;
    std::size_t corked = 0;
    EXPECT_TRUE(waitFor([&] {
        const auto streams = ours();
        count = streams.size();
        corked = std::count_if(streams.begin(), streams.end(), [](const auto& s) { return s.corked; });
        // The medium is short; once it has ended, its stream rests corked.
        return count == 1 && (corked == 0 || dev.state() != State::Playing);
    })) << count << " streams of ours on the server, " << corked << " of them corked";
    EXPECT_LE(threads(), threadsBefore + 2);
}

// Once the server goes on, the medium plays on from where the sound stopped:
// the start of the medium being opened, or where a playing track was. The
// sink's clock runs on through the stall, and its sink would otherwise skip
// as far into the medium as the stall lasted.
struct StallWhilePlaying {
    const char* name;
    bool trackChange; // the next medium is opened while the server stalls
    friend void PrintTo(const StallWhilePlaying& c, std::ostream* os) { *os << c.name; }
};

class ServerStallsWhilePlaying : public Faults,
                                 public ::testing::WithParamInterface<StallWhilePlaying> {
protected:
    void TearDown() override { audio->thaw(); }
};

TEST_P(ServerStallsWhilePlaying, PlaysOnFromWhereTheSoundStopped)
{
    GstMediaDevice dev(kRealSound);
    QSignalSpy failures(&dev, &MediaDevice::failed);
    ASSERT_TRUE(playsOn(dev, longWav));
    ASSERT_TRUE(waitFor([&] { return soundFlows() && dev.position() >= 1000; }));
    audio->freeze();
    qint32 stoppedAt = dev.position();
    if (GetParam().trackChange) {
        dev.open(longWav);
        dev.play();
        stoppedAt = 0;
    }
    // Read as the player reads it, every status tick.
    for (int i = 0; i < 140; ++i) {
        QTest::qWait(50);
        (void)dev.position();
    }
    audio->thaw();
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dev.state() == State::Playing && dev.position() >= stoppedAt + 300; }, kWaitMs))
        << "state " << int(dev.state()) << " at " << dev.position();
    // Whatever it shows now, and a second on, is no further than the time
    // since the server went on allows, with the 2 s a leap may take before
    // it is told from a clock that runs fast; the leap of the whole stall
    // (7 s) is well past that.
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(dev.position(), stoppedAt + since.elapsed() + 2500) << "skipped ahead";
        QTest::qWait(1000);
    }
    EXPECT_FALSE(dev.atEnd());
    EXPECT_EQ(failures.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(, ServerStallsWhilePlaying,
                         ::testing::Values(StallWhilePlaying{"AtATrackChange", true},
                                           StallWhilePlaying{"MidTrack", false}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(, ServerStalls,
                         ::testing::Values(StallCaseOpen{"AtATrackChange", true},
                                           StallCaseOpen{"AtTheFirstOpen", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps hold of the last sound-server sink the engine adds to a bin in this
// process: the test reaches the one that plays.
class SinkCatcher {
public:
    SinkCatcher()
    {
        zelvora::platform::InitGStreamer();
        g_type_class_unref(g_type_class_ref(GST_TYPE_BIN));
        signal_ = g_signal_lookup("element-added", GST_TYPE_BIN);
        hook_ = g_signal_add_emission_hook(signal_, 0, &SinkCatcher::added, this, nullptr);
    }
    ~SinkCatcher()
    {
        g_signal_remove_emission_hook(signal_, hook_);
        if (latest_)
            gst_object_unref(latest_);
    }
    SinkCatcher(const SinkCatcher&) = delete;
    SinkCatcher& operator=(const SinkCatcher&) = delete;

    // A new reference to the sink, or null.
    GstElement* latest()
    {
        const std::lock_guard<std::mutex> held(lock_);
        return latest_ ? GST_ELEMENT(gst_object_ref(latest_)) : nullptr;
    }

private:
    static gboolean added(GSignalInvocationHint*, guint, const GValue* values, gpointer self)
    {
        auto* me = static_cast<SinkCatcher*>(self);
        GstElement* element = GST_ELEMENT(g_value_get_object(&values[1]));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "pulsesink")) {
            const std::lock_guard<std::mutex> held(me->lock_);
            gst_object_replace(reinterpret_cast<GstObject**>(&me->latest_), GST_OBJECT(element));
        }
        return TRUE;
    }

    guint signal_ = 0;
    gulong hook_ = 0;
    std::mutex lock_;
    GstElement* latest_ = nullptr;
};

// The sink takes no more samples: they are held before it for good, while
// the sound server goes on answering. So the output stood still, as it was
// seen to after the server stalled at a track change.
void HoldSamples(GstElement* sink)
{
    GstPad* in = gst_element_get_static_pad(sink, "sink");
    ASSERT_TRUE(in);
    gst_pad_add_probe(
        in, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
        [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
    gst_object_unref(in);
}

// An output standing still while the medium plays and the server answers
// (the position does not move on, and the end never comes) is left behind:
// the medium plays on from where it stood, to its end.
TEST_F(Faults, AnOutputStandingStillIsLeftBehind)
{
    GstMediaDevice dev(kRealSound);
    SinkCatcher sinks;
    QSignalSpy failures(&dev, &MediaDevice::failed);
    ASSERT_TRUE(playsOn(dev, longWav));
    ASSERT_TRUE(waitFor([&] { return soundFlows() && dev.position() >= 1000; }));
    GstElement* sink = sinks.latest();
    ASSERT_TRUE(sink);
    HoldSamples(sink);
    gst_object_unref(sink);
    const qint32 stoodAt = dev.position();
    // Read as the player reads it, every status tick: the first reading past
    // where it stood is no further than a tick or two of playing.
    qint32 movedTo = stoodAt;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            movedTo = dev.position();
            return dev.state() == State::Playing && movedTo > stoodAt;
        },
        kWaitMs))
        << "state " << int(dev.state()) << " at " << dev.position() << " (stood at " << stoodAt << ")";
    EXPECT_LE(movedTo, stoodAt + 500) << "skipped ahead";
    // The rest of the medium, at real time on a loaded machine whose output
    // may run short now and then: given twice the usual wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dev.atEnd(); }, 2 * kWaitMs)) << "at " << dev.position();
    EXPECT_EQ(failures.count(), 0);
}

// A FIFO named like a medium: nobody may ever write to it, or a writer may
// feed it slowly. Either way it is not a medium to open.
struct FifoCase {
    const char* name;
    const char* writer; // shell command line writing to "$1", or null
    friend void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }
};

class FifoFaults : public Faults, public ::testing::WithParamInterface<FifoCase> {};

TEST_P(FifoFaults, FailsAndTheNextOpenPlays)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("song.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess writer;
    if (GetParam().writer) {
        writer.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QString::fromLatin1(GetParam().writer),
                      QStringLiteral("writer"), fifo});
        ASSERT_TRUE(writer.waitForStarted());
    }

    GstMediaDevice dev(kRealSound);
    QSignalSpy failures(&dev, &MediaDevice::failed);
    dev.open(fifo);
    touchEverything(dev);
    ASSERT_TRUE(waitFor([&] { return settled(dev); }));
    EXPECT_EQ(dev.state(), State::Closed);
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(dev.length(), 0);
    EXPECT_EQ(dev.position(), 0);

    EXPECT_TRUE(playsOn(dev, shortMp3));
    writer.kill();
    writer.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(
    , FifoFaults,
    ::testing::Values(FifoCase{"NobodyWriting", nullptr},
                      FifoCase{"WriterFeedingSlowly",
                               "while :; do printf 'ID3'; sleep 0.1; done > \"$1\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A track change keeps the sound server's stream: the next MP3 or WAV of the
// same sample format plays into the stream the one before had, and so do
// starting over and an open after a close.
TEST_F(Faults, ATrackChangeKeepsTheStream)
{
    const auto ours = [] {
        std::vector<int> indexes;
        for (const auto& s : audio->streamsOf(QCoreApplication::applicationPid()))
            indexes.push_back(s.index);
        return indexes;
    };
    GstMediaDevice dev(kRealSound);
    ASSERT_TRUE(playsOn(dev, longWav));
    ASSERT_TRUE(waitFor(soundFlows));
    const std::vector<int> first = ours();
    ASSERT_EQ(first.size(), 1u);

    for (const QString& next : {longWav, otherWav, shortMp3, longWav}) {
        ASSERT_TRUE(playsOn(dev, next)) << next.toStdString();
        EXPECT_TRUE(dev.playsThroughOutput());
        EXPECT_EQ(ours(), first) << "a new stream for " << next.toStdString();
    }
    dev.prev();
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.position() >= 300; }));
    EXPECT_EQ(ours(), first) << "a new stream to start over";
    dev.close();
    EXPECT_TRUE(waitFor([&] { return !soundFlows(); })) << "closing leaves the stream playing";
    ASSERT_TRUE(playsOn(dev, longWav));
    EXPECT_EQ(ours(), first) << "a new stream after a close";
}

// A good clip after a damaged one, as a listener skipping through a list
// meets them: the good clip plays, is closed; the damaged one is opened,
// played a while (sought half-way if it has a length) and stopped; then the
// good clip again. The damaged medium may fail or play noise, but the good
// one after it plays: it must not sit "playing" at the start for good, as it
// did on the kept output now and then on a busy machine (the player at a low
// priority against other work). The test keeps the processor busy itself,
// and is best run under `nice`.
struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
};

TEST_F(Faults, AGoodClipPlaysAfterADamagedOne)
{
    const auto noise = [](QByteArray& b, qsizetype from, qsizetype n) {
        for (qsizetype i = from; i < std::min(b.size(), from + n); ++i)
            b[i] = char((i * 7919 + 13) >> 2);
    };
    const Damage damages[] = {
        {"noise", [&](QByteArray& b) { noise(b, b.size() / 3, 2000); }},
        {"zeros", [](QByteArray& b) { b.replace(b.size() / 2, 4000, QByteArray(4000, 0)); }},
        {"header", [&](QByteArray& b) { noise(b, 20, 24); }},
        {"truncated", [](QByteArray& b) { b.truncate(b.size() * 2 / 5); }},
    };
    // Work that competes with the output's threads for the processor.
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (int i = 0; i < 2; ++i)
        load.emplace_back([&busy] {
            volatile unsigned spin = 0;
            while (busy.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    const auto unload = qScopeGuard([&] {
        busy = false;
        for (auto& t : load)
            t.join();
    });
    QTemporaryDir dir;
    for (const QString& good : {longWav, shortMp3}) {
        QFile in(good);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.name);
            SCOPED_TRACE(good.toStdString());
            const QString damaged = dir.filePath(QString::fromLatin1(d.name) + QFileInfo(good).fileName());
            QByteArray changed = bytes;
            d.apply(changed);
            QFile out(damaged);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(changed) == changed.size());
            out.close();

            GstMediaDevice dev(kRealSound);
            QStringList failures;
            QObject::connect(&dev, &MediaDevice::failed,
                             [&failures](const QString& why) { failures << why; });
            ASSERT_TRUE(playsOn(dev, good)) << failures.join(u'|').toStdString();
            dev.close();
            QTest::qWait(300);
            dev.open(damaged);
            dev.play();
            ASSERT_TRUE(waitFor([&] { return settled(dev); }));
            QTest::qWait(700);
            if (dev.length() > 0)
                dev.seek(dev.length() / 2);
            QTest::qWait(700);
            dev.stop();
            QTest::qWait(1300);
            EXPECT_TRUE(playsOn(dev, good)) << failures.join(u'|').toStdString() << " open " << dev.isOpen()
                                            << " end " << dev.atEnd() << " length " << dev.length()
                                            << " output " << dev.playsThroughOutput();
        }
    }
}

// Reads that stall: from the first byte (the open never completes), or from
// a quarter of the way in (the track stops mid-way). No call waits for them:
// every call below returns while the reads are still held back, and a later
// open plays meanwhile.
struct StallCase {
    const char* name;
    int stallPercent;
    friend void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }
};

class StalledReads : public Faults, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StalledReads, NoCallWaitsAndTheNextOpenPlays)
{
    const qint64 stallAt = QFile(longWav).size() * GetParam().stallPercent / 100;
    StallingFile stalling(longWav, stallAt);
    if (stalling.path().isEmpty())
        GTEST_SKIP() << "no FUSE file system here: " << stalling.why().toStdString();

    GstMediaDevice dev(kRealSound);
    QSignalSpy failures(&dev, &MediaDevice::failed);
    dev.open(stalling.path());
    EXPECT_EQ(dev.state(), State::Opening);
    dev.play();
    if (GetParam().stallPercent > 0) {
        // It plays up to the stall, and no further.
        ASSERT_TRUE(waitFor([&] { return dev.position() >= 300; }));
        qint32 last = -1;
        ASSERT_TRUE(waitFor([&] {
            const qint32 now = dev.position();
            const bool still = now == last;
            last = now;
            QTest::qWait(300);
            return still && dev.position() == now;
        })) << "still moving at " << dev.position();
        EXPECT_LT(last, 3000);
    }
    touchEverything(dev);
    dev.play();
    EXPECT_FALSE(stalling.released()) << "a call waited for the stalled read";

    if (GetParam().stallPercent == 0) {
        // The open gives up.
        ASSERT_TRUE(waitFor([&] { return settled(dev); }));
        EXPECT_EQ(dev.state(), State::Closed);
        EXPECT_EQ(failures.count(), 1);
        EXPECT_EQ(dev.position(), 0);
    }
    EXPECT_TRUE(playsOn(dev, shortMp3));
    EXPECT_TRUE(waitFor(soundFlows));
    dev.close();
    EXPECT_FALSE(stalling.released()) << "a call waited for the stalled read";
}

INSTANTIATE_TEST_SUITE_P(, StalledReads,
                         ::testing::Values(StallCase{"FromTheStart", 0},
                                           StallCase{"MidTrack", 25}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file under a playing medium is deleted, or cut to a quarter.
struct ChangeCase {
    const char* name;
    std::function<bool(const QString&)> change;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class ChangedWhilePlaying : public Faults, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedWhilePlaying, EndsOrClosesAndTheNextOpenPlays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("changing.wav"));
    ASSERT_TRUE(QFile::copy(longWav, file));
    GstMediaDevice dev(kRealSound);
    ASSERT_TRUE(playsOn(dev, file));
    ASSERT_TRUE(GetParam().change(file));

    // Played to its end (what was read stays readable), or broken off.
    ASSERT_TRUE(waitFor([&] {
        return dev.atEnd() || dev.state() == State::Closed;
    })) << "state " << int(dev.state()) << " at " << dev.position();
    EXPECT_LE(dev.position(), dev.length());
    EXPECT_TRUE(playsOn(dev, shortMp3));
    EXPECT_TRUE(waitFor(soundFlows));
}

INSTANTIATE_TEST_SUITE_P(
    , ChangedWhilePlaying,
    ::testing::Values(ChangeCase{"Deleted", [](const QString& f) { return QFile::remove(f); }},
                      ChangeCase{"Truncated",
                                 [](const QString& f) {
                                     QFile file(f);
                                     return file.resize(file.size() / 4);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
