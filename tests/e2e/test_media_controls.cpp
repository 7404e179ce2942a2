// Journeys: the desktop's media controls drive the player over a session bus
// of the test's own, through playerctl as media keys and panel widgets do,
// and through gdbus where playerctl has no command (Raise, a refused
// OpenUri). What the player answers is checked against what the sound
// server hears, what the X server shows and what lands on disk.
#include <cstdlib>
#include <QUrl>

#include "Desktop.h"
#include "SessionBus.h"
#include "playlist/PlaylistFile.h"

namespace {

using namespace zelvora::testing;

const QPoint kMinimiseButton(357, 13); // the main window's "-"
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.zelvora");
const QString kObject = QStringLiteral("/org/mpris/MediaPlayer2");

struct Answer {
    int exitCode = -1;
    QString out;
    QString err;
};

class MediaControls : public Desktop {
protected:
    void SetUp() override
    {
        Desktop::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(bus_.address().isEmpty()) << "no session bus: " << bus_.log().toStdString();
    }

    void addEnvironment(QProcessEnvironment& env) override
    {
        Desktop::addEnvironment(env);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    }

    // Starts a tool that talks to the test's bus.
    void start(QProcess& p, const QString& program, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        p.setProcessEnvironment(env);
        p.start(program, args);
    }

    Answer run(const QString& program, const QStringList& args)
    {
        QProcess p;
        start(p, program, args);
        Answer a;
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(5000);
            a.err = program + QStringLiteral(" did not finish");
            return a;
        }
        a.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        a.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        a.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return a;
    }

    Answer playerctl(const QStringList& args)
    {
        return run(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=zelvora")} + args);
    }

    // A method of the root interface or of the player's, by gdbus.
    Answer call(const QString& method, const QStringList& args = {})
    {
        return run(QStringLiteral("gdbus"),
                   QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                               QStringLiteral("--dest"), kService, QStringLiteral("--object-path"),
                               kObject, QStringLiteral("--method"), method}
                       + args);
    }

    QString status() { return playerctl({QStringLiteral("status")}).out; }
    QString metadata(const QString& key) { return playerctl({QStringLiteral("metadata"), key}).out; }
    double position() { return playerctl({QStringLiteral("position")}).out.toDouble(); }

    // Starts the player and waits for it on the bus.
    std::optional<MappedWindow> launchOnBus(const QStringList& args = {})
    {
        auto main = launch(me_, args);
        EXPECT_TRUE(eventually([&] { return playerctl({QStringLiteral("status")}).exitCode == 0; }, 10s))
            << "the player is not on the bus" << logs();
        return main;
    }

    bool statusBecomes(const QString& wanted)
    {
        return eventually([&] { return status() == wanted; }, 10s);
    }

    // Where the file that xesam:url names is.
    QString playingFile() { return QUrl::fromEncoded(metadata(QStringLiteral("xesam:url")).toUtf8()).toLocalFile(); }

    SessionBus bus_;
    const QString me_ = QStringLiteral("player");
};

TEST_F(MediaControls, TransportCommandsReachTheSoundServer)
{
    const QString track = tone(QStringLiteral("song.mp3"), 30);
    ASSERT_TRUE(launchOnBus({track}));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Playing"))) << status().toStdString() << logs();
    ASSERT_TRUE(eventually([&] { return playing(me_); }, 10s)) << "no sound" << logs();

    struct Step {
        const char* command;
        const char* status;
        bool sounding;
    };
    const Step steps[] = {
        {"play-pause", "Paused", false}, {"play-pause", "Playing", true}, {"stop", "Stopped", false},
        {"play", "Playing", true},       {"pause", "Paused", false},      {"play", "Playing", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        const Answer a = playerctl({QString::fromLatin1(s.command)});
        EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
        EXPECT_TRUE(statusBecomes(QString::fromLatin1(s.status))) << status().toStdString();
        EXPECT_TRUE(eventually([&] { return playing(me_) == s.sounding; }, 10s))
            << (s.sounding ? "silent" : "still sounding");
    }
    EXPECT_TRUE(stillRunning(player(me_))) << logs();
}

TEST_F(MediaControls, PositionReadsBackWhereASeekWent)
{
    const QString track = tone(QStringLiteral("song.mp3"), 30);
    ASSERT_TRUE(launchOnBus({track}));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Playing"))) << logs();
    // Opened: there is something to seek in.
    ASSERT_TRUE(eventually([&] { return playing(me_); }, 10s)) << "no sound" << logs();
    EXPECT_LT(position(), 10.0);

    // A position for another track, or outside this one, is ignored.
    const QString current = metadata(QStringLiteral("mpris:trackid")).remove('\'');
    struct Ignored {
        const char* name;
        QString track;
        const char* positionUs;
    };
    const Ignored ignored[] = {
        {"AnotherTrack", QStringLiteral("/org/zelvora/track/999"), "8000000"},
        {"PastTheEnd", current, "31000000"},
        {"BeforeTheStart", current, "-1"},
    };
    for (const Ignored& i : ignored) {
        SCOPED_TRACE(i.name);
        const double before = position();
        const Answer a = call(QStringLiteral("org.mpris.MediaPlayer2.Player.SetPosition"),
                              {QStringLiteral("objectpath '%1'").arg(i.track),
                               QStringLiteral("int64 %1").arg(QString::fromLatin1(i.positionUs))});
        EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
        const double after = position();
        // The player counts whole milliseconds and playerctl adds the few
        // microseconds its own read took, so two reads of a position that has
        // not moved on may differ by less than a millisecond either way.
        EXPECT_GE(after, before - 0.001) << "moved back";
        EXPECT_LT(after, before + 3.0) << "moved on";
    }

    struct Seek {
        const char* argument; // playerctl's: absolute, or relative with a sign
        double from, below;   // where the position must then be, in seconds
    };
    // It plays on from there, so the reading may be a little further on.
    const Seek seeks[] = {{"10", 10.0, 20.0}, {"5-", 5.0, 15.0}, {"20+", 25.0, 30.0}};
    for (const Seek& s : seeks) {
        SCOPED_TRACE(s.argument);
        const Answer a = playerctl({QStringLiteral("position"), QString::fromLatin1(s.argument)});
        EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
        double at = 0;
        EXPECT_TRUE(eventually([&] {
            at = position();
            return at >= s.from && at < s.below;
        })) << "at " << at;
    }
    EXPECT_EQ(status(), QStringLiteral("Playing"));
}

// Started with nothing, the player is in random mode; the list it draws from
// is the playlist file, and its first use turns repeating on, so the next
// "next" starts the drawn entry again.
TEST_F(MediaControls, NextDrawsFromThePlaylistThenRepeats)
{
    const QStringList entries{silence(QStringLiteral("a.wav"), 30), silence(QStringLiteral("b.wav"), 30)};
    QDir().mkpath(programFolder());
    ASSERT_TRUE(zelvora::WritePlaylistFile(
        programFile(QString::fromLatin1(zelvora::kPlaylistFileName)), entries));
    ASSERT_TRUE(launchOnBus());
    EXPECT_EQ(status(), QStringLiteral("Stopped"));

    Answer a = playerctl({QStringLiteral("next")});
    EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Playing"))) << logs();
    const QString drawn = playingFile();
    EXPECT_TRUE(entries.contains(drawn)) << "playing " << drawn.toStdString();
    const QString track = metadata(QStringLiteral("mpris:trackid"));
    EXPECT_TRUE(track.contains(QStringLiteral("/org/zelvora/track/"))) << track.toStdString();

    ASSERT_TRUE(eventually([&] { return playing(me_); }, 10s)) << "no sound" << logs();
    ASSERT_EQ(playerctl({QStringLiteral("position"), QStringLiteral("12")}).exitCode, 0);
    ASSERT_TRUE(eventually([&] { return position() >= 12.0; })) << position();
    a = playerctl({QStringLiteral("next")});
    EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_TRUE(eventually([&] { return position() < 12.0; })) << "not started again: " << position();
    EXPECT_EQ(metadata(QStringLiteral("mpris:trackid")), track);
    EXPECT_EQ(playingFile(), drawn);
    EXPECT_EQ(status(), QStringLiteral("Playing"));
}

struct Tagged {
    const char* name;
    const char* file;
    const char* tags; // for taginject, its text quoted; null: none
    const char* title, *artist, *album;
    bool opened; // by OpenUri rather than from the command line
    friend void PrintTo(const Tagged& t, std::ostream* os) { *os << t.name; }
};

class Metadata : public MediaControls, public ::testing::WithParamInterface<Tagged> {};

TEST_P(Metadata, TellsTheMediumsTagsOrItsName)
{
    const Tagged& t = GetParam();
    const QString path = mediaFolder() + '/' + QString::fromUtf8(t.file);
    const QString encoder = t.tags
        ? QStringLiteral("taginject tags=%1 ! lamemp3enc ! xingmux ! id3v2mux").arg(QString::fromUtf8(t.tags))
        : QStringLiteral("wavenc");
    const QString description =
        QStringLiteral("audiotestsrc num-buffers=20 samplesperbuffer=4410 ! audio/x-raw,rate=44100 "
                       "! audioconvert ! %1 ! filesink name=out")
            .arg(encoder);
    const QString error = zelvora::testmedia::encode(description.toUtf8().constData(), path);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    if (t.opened) {
        ASSERT_TRUE(launchOnBus());
        const Answer a = playerctl({QStringLiteral("open"), QUrl::fromLocalFile(path).toString()});
        EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
    } else {
        ASSERT_TRUE(launchOnBus({path}));
    }
    EXPECT_TRUE(eventually([&] { return metadata(QStringLiteral("xesam:title")) == QString::fromUtf8(t.title); }, 10s))
        << "title " << metadata(QStringLiteral("xesam:title")).toStdString() << logs();
    EXPECT_EQ(metadata(QStringLiteral("xesam:artist")), QString::fromUtf8(t.artist));
    EXPECT_EQ(metadata(QStringLiteral("xesam:album")), QString::fromUtf8(t.album));
    EXPECT_EQ(playingFile(), path);
    // A name is there at once; the length only once the medium is measured.
    qlonglong lengthUs = 0;
    EXPECT_TRUE(eventually([&] {
        lengthUs = metadata(QStringLiteral("mpris:length")).toLongLong();
        return std::abs(lengthUs - 2000000) <= 200000;
    }, 10s)) << "length " << lengthUs << " µs" << logs();
}

INSTANTIATE_TEST_SUITE_P(
    , Metadata,
    ::testing::Values(
        Tagged{"TaggedMp3", "晚风.mp3", R"(title="晚风",artist="泽沃乐队",album="第一张")", "晚风", "泽沃乐队", "第一张", false},
        Tagged{"TaggedMp3Opened", "evening song.mp3", R"(title="Evening",artist="Someone",album="Tests")",
               "Evening", "Someone", "Tests", true},
        Tagged{"UntaggedWav", "无题 take 1.wav", nullptr, "无题 take 1.wav", "", "", false},
        Tagged{"UntaggedWavOpened", "无题 take 2.wav", nullptr, "无题 take 2.wav", "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct Address {
    const char* name;
    const char* uri; // "%1" stands for the folder of the test's media
    bool accepted;
    friend void PrintTo(const Address& a, std::ostream* os) { *os << a.name; }
};

class OpenUri : public MediaControls, public ::testing::WithParamInterface<Address> {};

// A refused address is told to the caller, and what plays goes on playing.
TEST_P(OpenUri, TakesLocalFilesAndRefusesTheRest)
{
    const QString first = silence(QStringLiteral("first.wav"), 30);
    const QString second = silence(QStringLiteral("second.wav"), 30);
    ASSERT_TRUE(launchOnBus({first}));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Playing"))) << logs();

    QString uri = QString::fromUtf8(GetParam().uri);
    uri.replace(QStringLiteral("%1"), QUrl::fromLocalFile(mediaFolder()).toString());
    const Answer a = call(QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"), {uri});
    if (GetParam().accepted) {
        EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
        EXPECT_TRUE(eventually([&] { return playingFile() == second; })) << playingFile().toStdString();
    } else {
        EXPECT_NE(a.exitCode, 0);
        EXPECT_TRUE(a.err.contains(QStringLiteral("NotSupported"))) << a.err.toStdString();
        EXPECT_EQ(playingFile(), first);
    }
    EXPECT_EQ(status(), QStringLiteral("Playing"));
    EXPECT_TRUE(stillRunning(player(me_))) << logs();
}

INSTANTIATE_TEST_SUITE_P(, OpenUri,
                         ::testing::Values(Address{"LocalFile", "%1/second.wav", true},
                                           Address{"WebAddress", "https://example.com/second.wav", false},
                                           Address{"BarePath", "/tmp/second.wav", false},
                                           Address{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaControls, RaiseBringsTheWindowBackFromTheTray)
{
    const auto main = launchOnBus();
    ASSERT_TRUE(main);
    ASSERT_TRUE(trayIcon(me_)) << "no tray icon" << logs();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // As a user would, after the window has come up (see BackFromTray).
        QThread::msleep(300);
        ASSERT_TRUE(user_.click(main->id, kMinimiseButton));
        ASSERT_TRUE(eventually([&] { return !x_->isViewable(main->id); })) << "not hidden" << logs();
        const Answer a = call(QStringLiteral("org.mpris.MediaPlayer2.Raise"));
        EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
        EXPECT_TRUE(eventually([&] { return x_->isViewable(main->id); })) << "not back" << logs();
        EXPECT_FALSE(x_->hasState(main->id, "_NET_WM_STATE_HIDDEN"));
    }
    screenshot(QStringLiteral("raised"));
}

// The playlist file is read with bare line ends and written with CR LF, so
// the file on disk tells whether the end saved the open list.
TEST_F(MediaControls, QuitSavesTheOpenPlaylist)
{
    const QString file = programFile(QString::fromLatin1(zelvora::kPlaylistFileName));
    QDir().mkpath(programFolder());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("2\n/music/a.mp3\n/music/b.wav\n");
    }
    const auto main = launchOnBus();
    ASSERT_TRUE(main);
    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Playlist)));
    ASSERT_TRUE(waitForWindow(player(me_), "播放列表")) << logs();

    // playerctl has no command for it.
    expectEnd(player(me_));
    const Answer a = call(QStringLiteral("org.mpris.MediaPlayer2.Quit"));
    EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
    ASSERT_TRUE(player(me_)->waitForFinished(10000)) << "still running" << logs();
    EXPECT_EQ(player(me_)->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player(me_)->exitCode(), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("2\r\n/music/a.mp3\r\n/music/b.wav\r\n"));
}

// Nothing open: nothing to play, pause or seek, and the controls say so.
TEST_F(MediaControls, NothingOpenClaimsNoControls)
{
    ASSERT_TRUE(launchOnBus());
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    for (const char* property : {"CanPlay", "CanPause", "CanSeek", "CanGoPrevious"}) {
        SCOPED_TRACE(property);
        const Answer a = call(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                              {QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(property)});
        EXPECT_EQ(a.out, QStringLiteral("(<false>,)")) << a.err.toStdString();
    }
    const Answer identity = call(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                 {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")});
    EXPECT_EQ(identity.out, QStringLiteral("(<'泽沃播放器'>,)")) << identity.err.toStdString();
    // The volume is not the player's to change: a write is refused, not lost.
    const Answer volume = call(QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                               {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Volume"),
                                QStringLiteral("<0.5>")});
    EXPECT_NE(volume.exitCode, 0) << volume.out.toStdString();
}

// What desktops show follows the announcements, never a poll: playerctl's
// --follow prints a line only when PropertiesChanged says so, and a seek is
// told by Seeked.
TEST_F(MediaControls, ChangesAreAnnounced)
{
    const QString first = tone(QStringLiteral("first.mp3"), 30);
    const QString second = silence(QStringLiteral("second.wav"), 30);
    ASSERT_TRUE(launchOnBus({first}));
    ASSERT_TRUE(eventually([&] { return playing(me_); }, 10s)) << "no sound" << logs();

    const auto follow = [&](QProcess& p, const QStringList& args) {
        start(p, args.first(), args.mid(1));
        EXPECT_TRUE(p.waitForStarted(10000)) << args.first().toStdString();
    };
    QProcess statuses, titles, seeks;
    follow(statuses, {QStringLiteral("playerctl"), QStringLiteral("--player=zelvora"),
                      QStringLiteral("--follow"), QStringLiteral("status")});
    follow(titles, {QStringLiteral("playerctl"), QStringLiteral("--player=zelvora"),
                    QStringLiteral("--follow"), QStringLiteral("metadata"), QStringLiteral("--format"),
                    QStringLiteral("{{xesam:title}}")});
    follow(seeks, {QStringLiteral("dbus-monitor"), QStringLiteral("--session"),
                   QStringLiteral("type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'")});
    QString statusLines, titleLines, seekLines;
    const auto saw = [](QProcess& p, QString& lines, const QString& wanted) {
        return eventually([&] {
            p.waitForReadyRead(50);
            lines += QString::fromUtf8(p.readAllStandardOutput());
            return lines.contains(wanted);
        });
    };
    ASSERT_TRUE(saw(statuses, statusLines, QStringLiteral("Playing\n"))) << statusLines.toStdString();
    ASSERT_TRUE(saw(titles, titleLines, QStringLiteral("first.mp3\n"))) << titleLines.toStdString();

    ASSERT_EQ(playerctl({QStringLiteral("pause")}).exitCode, 0);
    EXPECT_TRUE(saw(statuses, statusLines, QStringLiteral("Playing\nPaused\n"))) << statusLines.toStdString();
    ASSERT_EQ(playerctl({QStringLiteral("play")}).exitCode, 0);
    EXPECT_TRUE(saw(statuses, statusLines, QStringLiteral("Paused\nPlaying\n"))) << statusLines.toStdString();
    ASSERT_EQ(playerctl({QStringLiteral("stop")}).exitCode, 0);
    EXPECT_TRUE(saw(statuses, statusLines, QStringLiteral("Playing\nStopped\n"))) << statusLines.toStdString();

    ASSERT_EQ(playerctl({QStringLiteral("position"), QStringLiteral("10")}).exitCode, 0);
    EXPECT_TRUE(saw(seeks, seekLines, QStringLiteral("int64 10000000"))) << seekLines.toStdString();

    ASSERT_EQ(playerctl({QStringLiteral("open"), QUrl::fromLocalFile(second).toString()}).exitCode, 0);
    EXPECT_TRUE(saw(titles, titleLines, QStringLiteral("second.wav\n"))) << titleLines.toStdString();

    for (QProcess* p : {&statuses, &titles, &seeks}) {
        p->kill();
        p->waitForFinished(5000);
    }
}

// The second start ends with its warning and never takes the name: the
// desktop goes on talking to the first.
TEST_F(MediaControls, ASecondStartLeavesTheBusToTheFirst)
{
    ASSERT_TRUE(launchOnBus());
    // The bus itself tells which process holds the name.
    const auto ownerPid = [&] {
        const Answer a = run(QStringLiteral("gdbus"),
                             {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                              QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                              QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"), kService});
        return a.out;
    };
    const QString firstOwner = QStringLiteral("(uint32 %1,)").arg(pid(me_));
    ASSERT_EQ(ownerPid(), firstOwner);

    QProcess* second = startPlayer(QStringLiteral("second"));
    expectEnd(second);
    const auto warning = waitForWindow(second, "警告");
    ASSERT_TRUE(warning) << "no warning from the second start" << logs();
    EXPECT_EQ(ownerPid(), firstOwner);
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        ASSERT_TRUE(user_.keyIn(warning->id, QStringLiteral("Return")));
        ended = second->waitForFinished(2000);
    }
    ASSERT_TRUE(ended) << "the second start did not end" << logs();
    EXPECT_EQ(ownerPid(), firstOwner);
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
}

// A session whose bus cannot be reached: the player plays as ever, without
// media controls, and ends cleanly when asked.
class UnreachableBus : public Desktop {
protected:
    void addEnvironment(QProcessEnvironment& env) override
    {
        Desktop::addEnvironment(env);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + work_.filePath(QStringLiteral("no-bus-here")));
    }
};

TEST_F(UnreachableBus, ThePlayerPlaysWithoutMediaControls)
{
    const QString track = tone(QStringLiteral("song.mp3"), 30);
    const auto main = launch(QStringLiteral("player"), {track});
    ASSERT_TRUE(main);
    EXPECT_TRUE(eventually([&] { return playing(QStringLiteral("player")); }, 10s)) << logs();
    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Pause)));
    EXPECT_TRUE(eventually([&] { return !playing(QStringLiteral("player")); }, 10s)) << logs();
    EXPECT_TRUE(stillRunning(player(QStringLiteral("player")))) << logs();
}

} // namespace
