// The real program, started the way a file manager would start it, with media
// that is missing, empty, broken or oddly named: it must keep running.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QDeadlineTimer>

#include <algorithm>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

class BadMedia : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString make(const QByteArray& nameBytes, const QByteArray& content)
    {
        const QByteArray path = QFile::encodeName(dir_.path()) + '/' + nameBytes;
        // Names that are not UTF-8 cannot go through QString; write them raw.
        FILE* raw = std::fopen(path.constData(), "wb");
        EXPECT_NE(raw, nullptr) << path.constData();
        if (raw) {
            std::fwrite(content.constData(), 1, content.size(), raw);
            std::fclose(raw);
        }
        return QFile::decodeName(path);
    }

    // Starts one player for each argument list, all at once, each with its
    // own instance lock; lets them work a while and expects every one of them
    // to be still running. They are stopped afterwards.
    void expectKeepRunning(const QList<QStringList>& argumentLists)
    {
        std::vector<std::unique_ptr<QProcess>> players;
        for (const QStringList& arguments : argumentLists) {
            auto player = std::make_unique<QProcess>();
            const QString lockDir = dir_.filePath(QString("lock%1").arg(players.size()));
            QDir().mkpath(lockDir);
            QFile::setPermissions(lockDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.insert("TMPDIR", lockDir);
            env.insert("XDG_RUNTIME_DIR", lockDir);
            player->setProcessEnvironment(env);
            player->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            player->start(ZELVORA_PLAYER, arguments);
            players.push_back(std::move(player));
        }
        QDeadlineTimer deadline(3000);
        for (std::size_t i = 0; i < players.size(); ++i) {
            QProcess& p = *players[i];
            ASSERT_TRUE(p.waitForStarted(10000));
            const bool ended = p.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())));
            EXPECT_FALSE(ended)
                << "the player ended (exit " << p.exitCode() << ", "
                << (p.exitStatus() == QProcess::CrashExit ? "crash" : "normal") << ") for "
                << argumentLists[int(i)].join(' ').toStdString();
        }
        for (auto& p : players) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    QTemporaryDir dir_;
};

TEST_F(BadMedia, PlayerKeepsRunning)
{
    const QByteArray text = "This is not music.\r\n";
    const QStringList cases = {
        dir_.filePath("missing.mp3"),
        make("empty.mp3", {}),
        make("noise.mp3", randomBytes(64 * 1024)),
        make("noise.wma", randomBytes(4096)),
        make("notes.mp3", text),
        make("clip.dat", randomBytes(10000)),
        make("a \"quoted\", odd name.mid", text),
        make("歌曲 测试.wav", randomBytes(3000)),
        make("latin1-\xE9\xE8.mp3", text),
        "http://127.0.0.1:9/stream.mp3",
        "file:///etc/hostname",
        dir_.path() + "/",
        "\"" + dir_.filePath("quoted missing.rm") + "\"",
        "\"",
    };
    QList<QStringList> runs;
    for (const QString& path : cases)
        runs << QStringList{path};
    // Several arguments are joined into one path with spaces.
    runs << QStringList{dir_.filePath("first part"), dir_.filePath("second.mp3")};
    expectKeepRunning(runs);
}

} // namespace
