// The real program, started the way a file manager would start it, with media
// that is missing, empty, broken or oddly named: each player must take the
// path it is given, name it in its caption, and keep running.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

#include "base/CommandLine.h"
#include "base/FileNames.h"
#include "MainWindowInk.h"
#include "PlayerFixture.h"

namespace {

using namespace zelvora::testing;

// The noise is the same on every run, so that a failure can be repeated.
constexpr quint32 kNoiseSeed = 20240611;

class BadMedia : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QDir(work_.path()).mkpath(QStringLiteral("media")));
    }

    QString media() const { return work_.filePath(QStringLiteral("media")); }

    QByteArray noise(int n)
    {
        QByteArray b(n, Qt::Uninitialized);
        for (char& c : b)
            c = static_cast<char>(noise_.bounded(256));
        return b;
    }

    QString make(const QByteArray& nameBytes, const QByteArray& content)
    {
        const QByteArray path = zelvora::PathBytes(media()) + '/' + nameBytes;
        // Names that are not UTF-8 cannot go through QFile; write them raw.
        FILE* raw = std::fopen(path.constData(), "wb");
        EXPECT_NE(raw, nullptr) << path.constData();
        if (raw) {
            std::fwrite(content.constData(), 1, content.size(), raw);
            std::fclose(raw);
        }
        return zelvora::PathFromBytes(path);
    }

    // Each player gets a runtime folder of its own, and so a lock of its
    // own: they all run at once, and none is the other's second instance.
    void addEnvironment(QProcessEnvironment& env) override
    {
        env.insert(QStringLiteral("TMPDIR"), lockFolder_);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockFolder_);
    }

    // Starts a player with `arguments` and expects its window to come up
    // with the caption of the path they name, as a file manager's user
    // would see it. The players before it stay running beneath it.
    QProcess* expectNamesItsPath(const QString& name, const QStringList& arguments)
    {
        lockFolder_ = work_.filePath(QStringLiteral("tmp-") + name);
        EXPECT_TRUE(QDir().mkpath(lockFolder_));
        QFile::setPermissions(lockFolder_,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess* p = startPlayer(name, arguments);
        const auto main = waitForWindow(p, kMainTitle);
        EXPECT_TRUE(main) << "no main window" << logs();
        if (!main)
            return p;
        const QString path = zelvora::MediaPathFromCommandLine(
            zelvora::CommandLineText(arguments));
        std::optional<int> ink;
        EXPECT_TRUE(eventually([&] { return CaptionShows(*x_, main->id, path, ink); }))
            << "caption ink " << ink.value_or(-1) << " px, the caption of "
            << zelvora::PathBytes(path).toStdString() << " takes " << CaptionWidth(path);
        return p;
    }

    QRandomGenerator noise_{kNoiseSeed};
    QString lockFolder_;
};

TEST_F(BadMedia, PlayerNamesWhatItWasGivenAndKeepsRunning)
{
    SCOPED_TRACE("noise seed " + std::to_string(kNoiseSeed));
    const QByteArray text = "This is not music.\r\n";
    const QStringList cases = {
        media() + "/missing.mp3",
        make("empty.mp3", {}),
        make("noise.mp3", noise(64 * 1024)),
        make("noise.wma", noise(4096)),
        make("notes.mp3", text),
        make("clip.dat", noise(10000)),
        make("a \"quoted\", odd name.mid", text),
        make("歌曲 测试.wav", noise(3000)),
        make("latin1-\xE9\xE8.mp3", text),
        "http://127.0.0.1:9/stream.mp3",
        "file:///etc/hostname",
        media() + "/",
        "\"" + media() + "/quoted missing.rm\"",
        "\"",
    };
    QList<QStringList> runs;
    for (const QString& path : cases)
        runs << QStringList{path};
    // Several arguments are joined into one path with spaces.
    runs << QStringList{media() + "/first part", media() + "/second.mp3"};

    std::vector<std::pair<QProcess*, std::string>> players;
    for (const QStringList& arguments : runs) {
        const std::string given = zelvora::PathBytes(arguments.join(' ')).toStdString();
        SCOPED_TRACE(given);
        players.emplace_back(
            expectNamesItsPath(QStringLiteral("player%1").arg(players.size()), arguments),
            given);
    }
    // By now the first players have ticked, and tried to restart their
    // media, for many seconds.
    for (const auto& [p, given] : players) {
        EXPECT_TRUE(stillRunning(p))
            << "the player ended (exit " << p->exitCode() << ", "
            << (p->exitStatus() == QProcess::CrashExit ? "crash" : "normal") << ") for "
            << given << logs();
    }
}

} // namespace
