// The real media device on real media: every format the player opens, bad
// input of every kind, and the properties that outlive a medium.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <ostream>
#include <memory>
#include <mutex>
#include <random>
#include <utility>

#include "TestMedia.h"
#include "platform/GstMediaDevice.h"

// Readable test names and failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

using zelvora::platform::GstMediaDevice;
using zelvora::platform::SinkChoice;
using zelvora::testmedia::Medium;
using State = zelvora::MediaDevice::State;

constexpr SinkChoice kFake{SinkChoice::Audio::Fake, SinkChoice::Video::Fake};
// Generous: only there so that a fault shows as a failure, not a hang.
constexpr int kWaitMs = 8000;

// The media, made once for the whole test program.
struct Library {
    QTemporaryDir dir;
    std::vector<Medium> media;
    QString error;

    const Medium& get(const QString& name) const
    {
        for (const Medium& m : media)
            if (m.name == name)
                return m;
        static const Medium none{};
        return none;
    }
};

const Library& library()
{
    static const std::unique_ptr<Library> lib = [] {
        auto l = std::make_unique<Library>();
        if (!l->dir.isValid())
            l->error = QStringLiteral("no temporary folder");
        else
            l->media = zelvora::testmedia::makeAll(l->dir.path(), &l->error);
        return l;
    }();
    return *lib;
}

// Runs the test from another folder, and goes back afterwards.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& path) : previous_(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

// Counts the engine's opens of one file, by whichever thread: its file
// sources log each open, and the count is read from that log. (The kernel's
// own account, inotify, merges opens that follow one another into one
// event.) A medium the device takes over from the warm-up is not opened
// again; one it opens the ordinary way is.
class FileOpens {
public:
    explicit FileOpens(const QString& file)
    {
        Log& l = log();
        {
            const std::lock_guard<std::mutex> held(l.lock);
            l.told = QByteArray("opening file ") + QFile::encodeName(file);
            l.opens = 0;
        }
        // Said at INFO, below what is shown by default.
        gst_debug_set_threshold_for_name("filesrc", GST_LEVEL_INFO);
    }
    ~FileOpens()
    {
        gst_debug_unset_threshold_for_name("filesrc");
        Log& l = log();
        const std::lock_guard<std::mutex> held(l.lock);
        l.told.clear();
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // The opens since the last call (since the watch began, at first).
    int take()
    {
        Log& l = log();
        const std::lock_guard<std::mutex> held(l.lock);
        return std::exchange(l.opens, 0);
    }

private:
    // The engine's log goes through here for the rest of the process, which
    // may log from any thread at any time; what is not a file source's
    // INFO goes on to where it went before.
    struct Log {
        std::mutex lock;
        QByteArray told; // empty: no watch
        int opens = 0;
        bool shown = false; // the default log function was in place
    };

    static Log& log()
    {
        static Log* const l = [] {
            auto* made = new Log;
            made->shown = gst_debug_remove_log_function(gst_debug_log_default) > 0;
            gst_debug_add_log_function(&FileOpens::read, made, nullptr);
            return made;
        }();
        return *l;
    }

    static void read(GstDebugCategory* category, GstDebugLevel level, const gchar* file,
                     const gchar* function, gint line, GObject* object, GstDebugMessage* message,
                     gpointer data)
    {
        Log& l = *static_cast<Log*>(data);
        if (level == GST_LEVEL_INFO && qstrcmp(gst_debug_category_get_name(category), "filesrc") == 0) {
            const std::lock_guard<std::mutex> held(l.lock);
            if (!l.told.isEmpty() && l.told == gst_debug_message_get(message))
                ++l.opens;
            return;
        }
        if (l.shown)
            gst_debug_log_default(category, level, file, function, line, object, message, nullptr);
    }
};

// Expects the first open of `file` by `dev`, just completed, to have taken
// over the medium opened ahead: `opens` has counted, since before the
// warm-up, only the warm-up's own opens, which are as many as those of one
// ordinary open; had the device opened the file itself, they would be
// twice that. The ordinary open to compare with is the device's next; what
// the medium opened since its first open (a reopen after a fault) is left
// out.
void expectTakenOver(GstMediaDevice& dev, const QString& file, int firstOpens, FileOpens& opens)
{
    ASSERT_GT(firstOpens, 0) << "the engine's log told of no open at all";
    opens.take();
    dev.open(file);
    ASSERT_TRUE(waitFor([&] { return dev.state() != State::Opening; }));
    ASSERT_TRUE(dev.isOpen());
    EXPECT_EQ(firstOpens, opens.take())
        << "the first open read the file again instead of taking over the medium opened ahead";
}

bool copyTo(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    return QFile::copy(from, to);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Opens `file` and lets the event loop run until the open has completed or
// failed; whether the medium is open.
bool openAndWait(GstMediaDevice& dev, const QString& file)
{
    dev.open(file);
    EXPECT_EQ(dev.state(), State::Opening) << "open waited for the engine";
    // An open that hangs is not a failed one: a case that wants the open to
    // fail must not pass on that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dev.state() != State::Opening; }, kWaitMs))
        << "the open of " << file.toStdString() << " neither completed nor failed";
    return dev.isOpen();
}

// Every command, ending with close.
void sendEveryCommand(GstMediaDevice& dev)
{
    dev.play();
    dev.pause();
    dev.seek(1000);
    dev.stop();
    dev.prev();
    dev.play();
    dev.close();
}

// From near the end: the medium ends, holds its length there, and play
// starts it over from the beginning.
void endHoldsThenPlayStartsOver(GstMediaDevice& dev, qint32 length)
{
    dev.seek(std::max(0, length - 300));
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.atEnd(); })) << "position " << dev.position();
    EXPECT_EQ(dev.position(), length);
    QTest::qWait(300);
    EXPECT_EQ(dev.position(), length) << "the end holds";
    EXPECT_EQ(dev.length(), length);

    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.position() < length / 2; })) << "play at the end restarts";
    ASSERT_TRUE(waitFor([&] { return dev.position() >= 100; })) << "and plays";
}

// Paused on the way, prev goes back to the beginning, from where play starts
// again.
void prevThenPlayStartsAgain(GstMediaDevice& dev)
{
    dev.pause();
    dev.prev();
    EXPECT_EQ(dev.position(), 0);

    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.position() >= 100; }));
    EXPECT_LT(dev.position(), 450) << "play went on from before the prev";
}

// ---------------------------------------------------------------------------
// Each format through the transport.

class FormatTest : public ::testing::TestWithParam<QString> {
protected:
    static void SetUpTestSuite() { library(); }

    void SetUp() override
    {
        ASSERT_TRUE(library().error.isEmpty()) << library().error.toStdString();
        medium = library().get(GetParam());
        ASSERT_FALSE(medium.file.isEmpty());
        openAndWait(dev, medium.file);
        ASSERT_TRUE(dev.isOpen()) << medium.file.toStdString();
        length = dev.length();
    }

    // Plays until the position has reached `ms`.
    ::testing::AssertionResult playTo(qint32 ms)
    {
        dev.play();
        if (waitFor([&] { return dev.position() >= ms; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "position stuck at " << dev.position();
    }

    Medium medium;
    GstMediaDevice dev{kFake};
    qint32 length = 0;
};

TEST_P(FormatTest, OpenKnowsTheLengthAndStartsAtZero)
{
    EXPECT_NEAR(length, medium.lengthMs, medium.toleranceMs);
    EXPECT_EQ(dev.position(), 0);
}

TEST_P(FormatTest, PlayAdvancesPauseHoldsStopRewinds)
{
    ASSERT_TRUE(playTo(300));

    dev.pause();
    const qint32 held = dev.position();
    QTest::qWait(300);
    EXPECT_EQ(dev.position(), held) << "pause must hold the position";
    EXPECT_GE(held, 300);
    EXPECT_LE(held, length);

    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.position() > held; })) << "play resumes";

    dev.stop();
    EXPECT_EQ(dev.position(), 0);
    QTest::qWait(300);
    EXPECT_EQ(dev.position(), 0) << "stop leaves the medium paused at the beginning";

    ASSERT_TRUE(playTo(100)) << "play after stop";
}

TEST_P(FormatTest, SeekThenPlayGoesOnFromTheTarget)
{
    const qint32 to = length / 2;
    dev.seek(to);
    EXPECT_EQ(dev.position(), to) << "right after the seek";

    dev.play();
    qint32 lowest = dev.position();
    qint32 reached = 0;
    ASSERT_TRUE(waitFor([&] {
        reached = dev.position();
        lowest = std::min(lowest, reached);
        return reached >= to + 200;
    }));
    EXPECT_GE(lowest, to - 60) << "play went on from somewhere before the target";
    EXPECT_LT(reached, to + 1000) << "jumped instead of playing";
    EXPECT_FALSE(dev.atEnd());
}

// From the middle, a seek before the beginning goes to the beginning and one
// past the end to the end, from where play ends the medium.
TEST_P(FormatTest, SeekIsClampedToTheMedium)
{
    const qint32 middle = length / 2;
    ASSERT_GT(middle, 0);
    const auto seekFromTheMiddle = [&](qint32 to) {
        dev.seek(middle);
        EXPECT_EQ(dev.position(), middle);
        dev.seek(to);
    };

    seekFromTheMiddle(-5000);
    EXPECT_EQ(dev.position(), 0) << "before the beginning";

    seekFromTheMiddle(length + 60000);
    EXPECT_EQ(dev.position(), length) << "past the end";
    EXPECT_TRUE(dev.isOpen());
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.atEnd(); })) << "position " << dev.position();
    EXPECT_EQ(dev.position(), length);
}

TEST_P(FormatTest, PrevThenPlayStartsAgainFromTheBeginning)
{
    ASSERT_TRUE(playTo(500));
    prevThenPlayStartsAgain(dev);
}

TEST_P(FormatTest, EndHoldsTheLengthUntilPlayStartsAgain) { endHoldsThenPlayStartsOver(dev, length); }

TEST_P(FormatTest, PrevAtTheEndWaitsAtTheBeginning)
{
    dev.seek(std::max(0, length - 200));
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.atEnd(); }));

    dev.prev();
    EXPECT_EQ(dev.position(), 0);
    QTest::qWait(300);
    EXPECT_EQ(dev.position(), 0) << "prev after the end must not play";
    ASSERT_TRUE(playTo(100));
}

TEST_P(FormatTest, OpenAgainStartsFromTheBeginning)
{
    ASSERT_TRUE(playTo(300));
    ASSERT_TRUE(openAndWait(dev, medium.file));
    EXPECT_EQ(dev.position(), 0);
    QTest::qWait(200);
    EXPECT_EQ(dev.position(), 0) << "open leaves the medium paused";
    ASSERT_TRUE(playTo(100));
}

TEST_P(FormatTest, CloseReadsZeroAndLaterCommandsDoNothing)
{
    ASSERT_TRUE(playTo(100));
    dev.close();
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.length(), 0);
    EXPECT_EQ(dev.position(), 0);
    sendEveryCommand(dev);
    QTest::qWait(100);
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.length(), 0);
    EXPECT_EQ(dev.position(), 0);
}

// RealMedia without an index cannot seek; it is tested on its own below.
INSTANTIATE_TEST_SUITE_P(Media, FormatTest,
                         ::testing::Values("Wav", "Mp3", "Mp3NoHeader", "Wma", "Avi", "Wmv",
                                           "Dat", "Mid"),
                         [](const auto& info) { return info.param.toStdString(); });

// ---------------------------------------------------------------------------
// Input that must fail, quickly and without leaving anything behind.

struct BadInput {
    const char* name;
    // Makes the file (if any) in `folder` and returns the FileName to open.
    std::function<QString(const QString& folder)> prepare;

    friend void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }
};

class BadInputTest : public ::testing::TestWithParam<BadInput> {
protected:
    static void SetUpTestSuite() { library(); }
};

TEST_P(BadInputTest, FailsCleanlyAndLeavesTheDeviceClosed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CurrentFolder cd(folder.path());
    const QString name = GetParam().prepare(folder.path());

    GstMediaDevice dev(kFake);
    // A medium that was open before is closed by the failed open. The one
    // before that went to the general player, which the failed open may
    // take up again.
    openAndWait(dev, library().get(QStringLiteral("Avi")).file);
    openAndWait(dev, library().get(QStringLiteral("Wav")).file);
    ASSERT_TRUE(dev.isOpen());
    dev.play();

    // Well within the time an open is given before it counts as stalled.
    QElapsedTimer failing;
    failing.start();
    openAndWait(dev, name);
    EXPECT_LT(failing.elapsed(), 2000) << "the failure was not told at once";
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.length(), 0);
    EXPECT_EQ(dev.position(), 0);

    sendEveryCommand(dev);
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.length(), 0);
    EXPECT_EQ(dev.position(), 0);

    // And the device still works.
    openAndWait(dev, library().get(QStringLiteral("Wav")).file);
    EXPECT_TRUE(dev.isOpen());
}

QByteArray randomBytes(int n)
{
    std::mt19937 gen(20240601);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(gen() & 0xFF);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Input, BadInputTest,
    ::testing::Values(
        BadInput{"Empty", [](const QString&) { return QString(); }},
        BadInput{"Missing", [](const QString& d) { return d + "/nothing here.mp3"; }},
        BadInput{"Folder", [](const QString& d) { return d; }},
        BadInput{"ZeroBytes",
                 [](const QString& d) {
                     writeFile(d + "/empty.mp3", {});
                     return d + "/empty.mp3";
                 }},
        BadInput{"RandomBytes",
                 [](const QString& d) {
                     writeFile(d + "/noise.mp3", randomBytes(64 * 1024));
                     return d + "/noise.mp3";
                 }},
        BadInput{"Text",
                 [](const QString& d) {
                     writeFile(d + "/notes.mp3", QByteArray("Not a song at all.\n").repeated(200));
                     return d + "/notes.mp3";
                 }},
        BadInput{"MidiCutShort",
                 [](const QString& d) {
                     writeFile(d + "/cut.mid", zelvora::testmedia::midiTune().left(30));
                     return d + "/cut.mid";
                 }},
        // Looks like a URL, but is a file name, and no such file exists here.
        BadInput{"HttpLookalike", [](const QString&) { return QStringLiteral("http://127.0.0.1:9/x.mp3"); }},
        BadInput{"FileUrlLookalike",
                 [](const QString&) { return QStringLiteral("file:///etc/hostname"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Odd names of real media: they open and play.

struct OddName {
    const char* name;
    // The FileName to open; the test copies the MP3 to where it points.
    QString fileName;

    friend void PrintTo(const OddName& n, std::ostream* os) { *os << n.fileName.toStdString(); }
};

class OddNameTest : public ::testing::TestWithParam<OddName> {
protected:
    static void SetUpTestSuite() { library(); }
};

TEST_P(OddNameTest, OpensAndPlaysTheLocalFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CurrentFolder cd(folder.path());
    const Medium& mp3 = library().get(QStringLiteral("Mp3"));
    const QString name = GetParam().fileName;
    // Relative names land in the test's own folder, however they look.
    const QString where = QDir::isAbsolutePath(name) ? name : folder.path() + "/" + name;
    ASSERT_TRUE(copyTo(mp3.file, QDir::cleanPath(where))) << where.toStdString();

    GstMediaDevice dev(kFake);
    openAndWait(dev, name);
    ASSERT_TRUE(dev.isOpen());
    EXPECT_NEAR(dev.length(), mp3.lengthMs, mp3.toleranceMs);
    dev.play();
    EXPECT_TRUE(waitFor([&] { return dev.position() >= 100; }));
}

INSTANTIATE_TEST_SUITE_P(
    Names, OddNameTest,
    ::testing::Values(
        OddName{"Relative", QStringLiteral("song.mp3")},
        OddName{"Punctuation",
                QStringLiteral("a song, with 'single' \"double\" quotes #1 %20 & more;.mp3")},
        OddName{"Cjk", QStringLiteral("泽沃播放器 歌曲.mp3")},
        OddName{"LeadingDash", QStringLiteral("-rf.mp3")},
        // Read as paths under the current folder, never as addresses.
        OddName{"HttpLookalike", QStringLiteral("http://127.0.0.1:9/x.mp3")},
        OddName{"FileUrlLookalike", QStringLiteral("file:///etc/hostname")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Media that break in less common ways.

class DeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library(); }
    void SetUp() override { ASSERT_TRUE(library().error.isEmpty()) << library().error.toStdString(); }
    static const Medium& medium(const char* name) { return library().get(QString::fromLatin1(name)); }
};

TEST_F(DeviceTest, NothingOpenReadsZero)
{
    GstMediaDevice dev(kFake);
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.length(), 0);
    EXPECT_EQ(dev.position(), 0);
    sendEveryCommand(dev);
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.position(), 0);
}

TEST_F(DeviceTest, RefusedSeekReopensAndPlaysOn)
{
    const Medium& rm = medium("Rm");
    GstMediaDevice dev(kFake);
    openAndWait(dev, rm.file);
    ASSERT_TRUE(dev.isOpen());
    EXPECT_NEAR(dev.length(), rm.lengthMs, rm.toleranceMs);

    dev.seek(1000);
    EXPECT_TRUE(dev.isOpen());
    EXPECT_NEAR(dev.length(), rm.lengthMs, rm.toleranceMs);
    EXPECT_TRUE(waitFor([&] { return dev.position() >= 200; })) << "plays on after the seek";
    dev.stop();
    EXPECT_TRUE(dev.isOpen());
}

// The index of this WMV points into the middle of frames, and the demuxer
// ends the medium as soon as it has sought with it. Back to the beginning
// must still work.
TEST_F(DeviceTest, BrokenIndexStillGoesBackToTheBeginning)
{
    GstMediaDevice dev(kFake);
    openAndWait(dev, medium("WmvBadIndex").file);
    ASSERT_TRUE(dev.isOpen());
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.position() >= 500; }));

    dev.prev();
    ASSERT_TRUE(waitFor([&] { return dev.position() >= 100; }));
    EXPECT_LT(dev.position(), 450) << "prev while playing";
    EXPECT_FALSE(dev.atEnd());

    dev.stop();
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.position() >= 100; }));
    EXPECT_LT(dev.position(), 450) << "stop, then play";
    EXPECT_FALSE(dev.atEnd());
}

TEST_F(DeviceTest, TruncatedMediumPlaysWhatItHasAndEnds)
{
    QTemporaryDir folder;
    QFile in(medium("Avi").file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString cut = folder.path() + "/cut.avi";
    writeFile(cut, in.readAll().left(static_cast<int>(in.size() / 2)));

    GstMediaDevice dev(kFake);
    openAndWait(dev, cut);
    ASSERT_TRUE(dev.isOpen());
    const qint32 length = dev.length();
    EXPECT_GT(length, 0);
    EXPECT_LT(length, medium("Avi").lengthMs);

    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.atEnd(); }));
    EXPECT_EQ(dev.position(), length);
    sendEveryCommand(dev);
    EXPECT_FALSE(dev.isOpen());
}

// A medium that says it lasts seconds and ends as soon as it starts plays
// nothing; ending it over and over as if it had played would have it
// started again many times a second. It fails instead, once, and rests.
// The file is a real video whose damage does just that.
TEST_F(DeviceTest, AMediumThatEndsAsItStartsFails)
{
    GstMediaDevice dev(kFake);
    QSignalSpy failed(&dev, &GstMediaDevice::failed);
    QSignalSpy ended(&dev, &GstMediaDevice::ended);
    dev.open(QStringLiteral(ZELVORA_ENDS_AT_ONCE));
    dev.play();
    ASSERT_TRUE(waitFor([&] { return !failed.isEmpty(); }))
        << "state " << int(dev.state()) << ", length " << dev.length() << ", ended "
        << ended.size() << " times";
    EXPECT_TRUE(ended.isEmpty()) << "an end that played nothing";
    EXPECT_EQ(dev.state(), State::Closed);
    EXPECT_TRUE(failed.first().first().toString().contains("ends as soon as it starts"))
        << failed.first().first().toString().toStdString();
}

TEST_F(DeviceTest, OpeningAnotherMediumReplacesTheFirst)
{
    GstMediaDevice dev(kFake);
    openAndWait(dev, medium("Avi").file);
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.position() >= 300; }));

    openAndWait(dev, medium("Mid").file);
    ASSERT_TRUE(dev.isOpen());
    EXPECT_EQ(dev.length(), medium("Mid").lengthMs);
    EXPECT_EQ(dev.position(), 0);
    dev.play();
    EXPECT_TRUE(waitFor([&] { return dev.position() >= 100; }));
}

TEST_F(DeviceTest, MidiGetsTheSoundFont)
{
    const QString font = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
    if (!QFile::exists(font))
        GTEST_SKIP() << "no sound font installed";
    GstMediaDevice dev(kFake);
    openAndWait(dev, medium("Mid").file);
    ASSERT_TRUE(dev.isOpen());
    EXPECT_EQ(dev.synthSoundFont(), font);
    EXPECT_EQ(dev.length(), 2000);
    dev.play();
    EXPECT_TRUE(waitFor([&] { return dev.position() >= 200; }));

    openAndWait(dev, medium("Wav").file);
    EXPECT_TRUE(dev.synthSoundFont().isEmpty()) << "no synthesizer for a WAV";
}

TEST_F(DeviceTest, SilentMutesTheEngineAndCarriesOver)
{
    GstMediaDevice dev(kFake);
    dev.setMuted(true); // before anything is open
    openAndWait(dev, medium("Wav").file);
    ASSERT_TRUE(dev.isOpen());
    EXPECT_TRUE(dev.engineMuted());

    openAndWait(dev, medium("Avi").file);
    EXPECT_TRUE(dev.engineMuted()) << "carries over to the next medium";
    dev.play();
    EXPECT_TRUE(waitFor([&] { return dev.position() >= 100; })) << "silent media still play";

    dev.setMuted(false);
    EXPECT_FALSE(dev.engineMuted());
    dev.close();
    dev.setMuted(true);
    EXPECT_TRUE(dev.muted());
    openAndWait(dev, medium("Wav").file);
    EXPECT_TRUE(dev.engineMuted()) << "set while closed, it holds for the next medium";
}

} // namespace

// ---------------------------------------------------------------------------
// The medium the program is started with is opened while the window toolkit
// starts up; the device's first open of it takes over that engine.

struct AheadCase {
    const char* name;
    const char* ahead;  // opened ahead
    const char* opened; // what the device then opens
    bool muted;         // the device was muted before its first open
    bool takenOver;     // the device takes over what was opened ahead
    friend void PrintTo(const AheadCase& c, std::ostream* os) { *os << c.name; }
};

class OpenedAhead : public DeviceTest, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(OpenedAhead, TheFirstOpenPlaysWhatItAsksFor)
{
    const Medium& opened = medium(GetParam().opened);
    FileOpens opens(opened.file);
    zelvora::platform::WarmUpMediaEngine(medium(GetParam().ahead).file);
    GstMediaDevice dev; // the real outputs, as the player has
    dev.setMuted(GetParam().muted);
    openAndWait(dev, opened.file);
    ASSERT_TRUE(dev.isOpen());
    const int firstOpens = opens.take();
    EXPECT_NEAR(dev.length(), opened.lengthMs, opened.toleranceMs);
    EXPECT_EQ(dev.position(), 0);
    EXPECT_EQ(dev.engineMuted(), GetParam().muted);
    // Only MIDI goes through the synthesizer: this tells the media apart.
    EXPECT_EQ(dev.synthSoundFont().isEmpty(), qstrcmp(GetParam().opened, "Mid") != 0);

    dev.play();
    EXPECT_TRUE(waitFor([&] { return dev.position() >= 300; })) << "plays";
    dev.stop();
    EXPECT_EQ(dev.position(), 0);
    if (GetParam().takenOver)
        expectTakenOver(dev, opened.file, firstOpens, opens);

    // Nothing is left over for a later device.
    GstMediaDevice later(kFake);
    openAndWait(later, medium("Wav").file);
    EXPECT_TRUE(later.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    , OpenedAhead,
    ::testing::Values(AheadCase{"SameMedium", "Mp3", "Mp3", false, true},
                      AheadCase{"SameMediumMuted", "Wav", "Wav", true, true},
                      AheadCase{"AnotherMedium", "Mp3", "Mid", false, false},
                      AheadCase{"AnotherMediumAhead", "Mid", "Mp3", false, false},
                      // Pictures need the device's own video set-up: the
                      // device opens them itself.
                      AheadCase{"MediumWithPictures", "Avi", "Avi", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A medium of the common audio formats that the program is started with
// starts playing ahead of the window; the device takes it over as it is, or
// as what was asked for meanwhile wants it.

struct PlayAheadCase {
    const char* name;
    const char* medium;
    bool play; // play follows the open, as the player does
    bool muted;
    friend void PrintTo(const PlayAheadCase& c, std::ostream* os) { *os << c.name; }
};

class PlayingAhead : public DeviceTest {
protected:
    // Playing ahead takes the one-copy lock, which lives in the runtime
    // folder: a folder of the test's own keeps it from any player that runs
    // beside the tests.
    static void SetUpTestSuite()
    {
        DeviceTest::SetUpTestSuite();
        static QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
};

class PlayedAhead : public PlayingAhead, public ::testing::WithParamInterface<PlayAheadCase> {};

TEST_P(PlayedAhead, TheDeviceTakesItOverAsAsked)
{
    const Medium& m = medium(GetParam().medium);
    FileOpens opens(m.file);
    zelvora::platform::WarmUpMediaEngine(m.file, true);
    GstMediaDevice dev;
    dev.setMuted(GetParam().muted);
    dev.open(m.file);
    if (GetParam().play)
        dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.state() != State::Opening; }));
    ASSERT_TRUE(dev.isOpen());
    const int firstOpens = opens.take();
    EXPECT_NEAR(dev.length(), m.lengthMs, m.toleranceMs);
    EXPECT_EQ(dev.engineMuted(), GetParam().muted);
    if (GetParam().play) {
        EXPECT_EQ(dev.state(), State::Playing);
        EXPECT_TRUE(waitFor([&] { return dev.position() >= 300; })) << "plays on";
    } else {
        // Held at the beginning, not running on unseen.
        EXPECT_EQ(dev.state(), State::Stopped);
        QTest::qWait(600);
        EXPECT_EQ(dev.position(), 0);
        dev.play();
        EXPECT_LT(dev.position(), 400) << "it went on playing unseen";
        EXPECT_TRUE(waitFor([&] { return dev.position() >= 300; })) << "plays when asked";
    }
    dev.pause();
    const qint32 held = dev.position();
    QTest::qWait(200);
    EXPECT_EQ(dev.position(), held);
    dev.stop();
    EXPECT_EQ(dev.position(), 0);
    expectTakenOver(dev, m.file, firstOpens, opens);
}

INSTANTIATE_TEST_SUITE_P(, PlayedAhead,
                         ::testing::Values(PlayAheadCase{"Mp3", "Mp3", true, false},
                                           PlayAheadCase{"Wav", "Wav", true, false},
                                           PlayAheadCase{"Mp3WithoutHeader", "Mp3NoHeader", true, false},
                                           PlayAheadCase{"Muted", "Mp3", true, true},
                                           PlayAheadCase{"OpenedWithoutPlay", "Wav", false, false},
                                           // Not a common audio format: opened, and played by the device.
                                           PlayAheadCase{"Midi", "Mid", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The chain opened ahead goes through what the player does with any medium:
// seeking, ending, starting over and going back to the beginning.
TEST_P(PlayedAhead, SeeksEndsAndStartsOver)
{
    if (!GetParam().play || qstrcmp(GetParam().medium, "Mid") == 0)
        GTEST_SKIP() << "the transport of media opened by the device is tested with each format";
    const Medium& m = medium(GetParam().medium);
    FileOpens opens(m.file);
    zelvora::platform::WarmUpMediaEngine(m.file, true);
    GstMediaDevice dev;
    dev.open(m.file);
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.state() != State::Opening; }));
    ASSERT_TRUE(dev.isOpen());
    const int firstOpens = opens.take();
    const qint32 length = dev.length();

    dev.seek(length / 2);
    EXPECT_EQ(dev.position(), length / 2);
    ASSERT_TRUE(waitFor([&] { return dev.position() >= length / 2 + 100; })) << "plays on from there";
    EXPECT_LT(dev.position(), length / 2 + 600);

    ASSERT_NO_FATAL_FAILURE(endHoldsThenPlayStartsOver(dev, length));
    prevThenPlayStartsAgain(dev);
    // Last: the medium opened ahead is what went through all that.
    expectTakenOver(dev, m.file, firstOpens, opens);
}

TEST_F(PlayingAhead, WhatLooksLikeAnMp3ButIsNotFailsAsAnyBrokenMedium)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("noise.mp3"));
    QByteArray bytes("\xFF\xFB\x90\x00", 4);
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i)
        bytes += char(random());
    writeFile(file, bytes);
    zelvora::platform::WarmUpMediaEngine(file, true);
    GstMediaDevice dev;
    QSignalSpy failed(&dev, &GstMediaDevice::failed);
    dev.open(file);
    dev.play();
    ASSERT_TRUE(waitFor([&] { return dev.state() != State::Opening; }));
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(failed.count(), 1);
}
