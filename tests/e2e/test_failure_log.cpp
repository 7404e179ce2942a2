// Journey: what the player writes to standard error. Nothing while all goes
// well; one line for each file it could not play, naming the file and why,
// however often it tries the file again.
#include <QElapsedTimer>
#include <QFile>

#include "Desktop.h"
#include "playlist/PlaylistFile.h"

namespace {

using namespace zelvora::testing;

class FailureLog : public Desktop {
public:
    FailureLog() : Desktop(DesktopSetup{.sessionBus = true}) {}

    void addEnvironment(QProcessEnvironment& env) override
    {
        Desktop::addEnvironment(env);
        for (auto i = extra_.cbegin(); i != extra_.cend(); ++i)
            env.insert(i.key(), i.value());
        for (const QString& name : unset_)
            env.remove(name);
    }

    // The lines `name` has written so far (its standard error and output).
    QStringList printed(const QString& name)
    {
        QFile f(work_.filePath(name + QStringLiteral(".log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QStringList toldFailures(const QString& name)
    {
        return printed(name).filter(QStringLiteral("zelvora.playback: cannot play"));
    }

    void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }

    QHash<QString, QString> extra_;
    QStringList unset_;
};

// Started outside a desktop session, as `make run` may be on a bare
// machine: no runtime folder is named, and that is no news either.
TEST_F(FailureLog, APlayerThatPlaysSaysNothing)
{
    unset_ << QStringLiteral("XDG_RUNTIME_DIR");
    const QString me = QStringLiteral("player");
    const auto main = launch(me, {tone(QStringLiteral("a tone.mp3"), 3)});
    ASSERT_TRUE(main);
    ASSERT_TRUE(eventually([&] { return playing(me); }, 10s)) << "no sound" << logs();
    // Through the end of the track and its start again in repeat mode.
    QThread::msleep(4000);
    EXPECT_TRUE(playing(me)) << logs();
    expectEnd(player(me));
    player(me)->terminate();
    ASSERT_TRUE(player(me)->waitForFinished(10000)) << logs();
    EXPECT_EQ(player(me)->exitCode(), 0);
    EXPECT_EQ(printed(me), QStringList()) << logs();
}

struct Unplayable {
    const char* name;
    const char* file;
    // The file's bytes; none: there is no such file.
    std::function<std::optional<QByteArray>(FailureLog&)> bytes;
    const char* cause;
    // The player's environment beyond the desktop's.
    QHash<QString, QString> environment;
    friend void PrintTo(const Unplayable& u, std::ostream* os) { *os << u.name; }
};

class FailureLogPerFile : public FailureLog, public ::testing::WithParamInterface<Unplayable> {};

// Started on the file, in repeat mode, the player tries it once more before
// it rests: still one line.
TEST_P(FailureLogPerFile, OneLineNamesTheFileAndTheCause)
{
    extra_ = GetParam().environment;
    const QString path = mediaFolder() + '/' + QString::fromUtf8(GetParam().file);
    if (const auto bytes = GetParam().bytes(*this))
        write(path, *bytes);
    const QString me = QStringLiteral("player");
    ASSERT_TRUE(launch(me, {path}));
    ASSERT_TRUE(eventually([&] { return gaveUpItsMedium(); }, 15s)) << logs();
    QThread::msleep(1500);

    const QStringList told = toldFailures(me);
    ASSERT_EQ(told.size(), 1) << logs();
    EXPECT_EQ(told.first().toStdString(),
              QStringLiteral("zelvora.playback: cannot play \"%1\": %2")
                  .arg(path, QString::fromUtf8(GetParam().cause))
                  .toStdString());
    // Whatever else is written says why the player stopped.
    for (const QString& line : printed(me)) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("zelvora.playback: ")))
            << line.toStdString() << logs();
    }
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

INSTANTIATE_TEST_SUITE_P(
    , FailureLogPerFile,
    ::testing::Values(
        // A real WMA, with its only decoder taken out of the player's choice
        // as if its plugin were not installed.
        Unplayable{"DecoderMissing", "tone.wma",
                   [](FailureLog&) -> std::optional<QByteArray> {
                       const QString made = QDir::temp().filePath(QStringLiteral("zelvora-tone.wma"));
                       const QString error = zelvora::testmedia::encode(
                           "audiotestsrc num-buffers=50 ! avenc_wmav2 ! asfmux ! filesink name=out",
                           made);
                       EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                       QFile f(made);
                       const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                       QFile::remove(made);
                       return bytes;
                   },
                   "no decoder for it is installed (missing: Windows Media Audio 8 decoder)",
                   {{QStringLiteral("GST_PLUGIN_FEATURE_RANK"), QStringLiteral("avdec_wmav2:NONE")}}},
        Unplayable{"Broken", "notes.mp3",
                   [](FailureLog&) -> std::optional<QByteArray> {
                       return QByteArray("This is not music, only a note.\n").repeated(40);
                   },
                   "the file is damaged or not what its name says (This appears to be a text file)",
                   {}},
        Unplayable{"Gone", "gone.mp3",
                   [](FailureLog&) -> std::optional<QByteArray> { return std::nullopt; },
                   "no such file", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// In random mode over a list none of whose files plays (a drive unplugged),
// the player draws until it gives up, and then rests: no more opens, and the
// media controls quiet. Each file's cause is told once, however often the
// file was drawn.
TEST_F(FailureLog, RandomOverAListThatDoesNotPlaySettlesAndTellsEachCauseOnce)
{
    QStringList entries;
    for (int i = 1; i <= 20; ++i)
        entries << mediaFolder() + QStringLiteral("/unplugged/%1.mp3").arg(i);
    entries << mediaFolder() + QStringLiteral("/notes.mp3") << mediaFolder() + QStringLiteral("/empty.mp3");
    write(entries[20], QByteArray("This is not music, only a note.\n").repeated(40));
    write(entries[21], QByteArray());
    QDir().mkpath(programFolder());
    ASSERT_TRUE(zelvora::WritePlaylistFile(
        programFile(QString::fromLatin1(zelvora::kPlaylistFileName)), entries));
    const QString started = mediaFolder() + QStringLiteral("/first is gone too.mp3");
    const QString me = QStringLiteral("player");
    const auto main = launch(me, {started});
    ASSERT_TRUE(main);

    // Every change the media controls announce, with when it came.
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--address"), controlsBus_->address(),
                   QStringLiteral("type='signal',interface='org.freedesktop.DBus.Properties',"
                                  "member='PropertiesChanged'")});
    ASSERT_TRUE(monitor.waitForStarted(5000));
    QList<qint64> announced;
    QElapsedTimer clock;
    const auto watch = [&](std::chrono::milliseconds span) {
        const auto until = clock.elapsed() + span.count();
        while (clock.elapsed() < until) {
            monitor.waitForReadyRead(100);
            while (monitor.canReadLine()) {
                if (monitor.readLine().contains("member=PropertiesChanged"))
                    announced << clock.elapsed();
            }
        }
    };
    QThread::msleep(500); // the monitor is listening

    // Opening the playlist from its hot-spot chooses "play through the list".
    clock.start();
    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Playlist)));
    ASSERT_TRUE(waitForWindow(player(me), "播放列表")) << logs();
    watch(15s);
    monitor.kill();
    monitor.waitForFinished(5000);

    // Ten failures in a row at the most, each opening a medium and, at the
    // most, announcing it, its state and its end; then nothing for 10 s.
    EXPECT_LE(announced.size(), 40) << logs();
    const qint64 lastChange = announced.isEmpty() ? 0 : announced.last();
    EXPECT_LE(lastChange, 5000) << "the media controls still changed " << lastChange << " ms in"
                                << logs();

    const QStringList told = toldFailures(me);
    QStringList tellsOf;
    const QStringList files = QStringList(entries) << started;
    for (const QString& file : files) {
        const QStringList about = told.filter(QStringLiteral("\"%1\"").arg(file));
        EXPECT_LE(about.size(), 1) << file.toStdString() << logs();
        tellsOf += about;
    }
    EXPECT_EQ(tellsOf.size(), told.size()) << "a line about another file" << logs();
    EXPECT_GE(told.size(), 2) << "the list was not drawn from" << logs();
    EXPECT_LE(told.size(), 11) << logs();
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

} // namespace
