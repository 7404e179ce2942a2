#pragma once

// Starts copies of the real player on a private X server, each with a private
// runtime folder (where its instance lock lives) and a log of its own, and
// watches that server's windows through xcb. The player runs from a program
// folder of the test's own, so its data files never touch the build's.
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "base/FileNames.h"
#include "EndPlayer.h"
#include "RawFiles.h"
#include "XScreen.h"

namespace zelvora::testing {

using namespace std::chrono_literals;
using x11::MappedWindow;
using x11::XWatcher;
using x11::Xvfb;

inline const std::string kMainTitle = "ZelvoraPlayer";

// Generous: a cold player on a loaded CI machine, not a speed target.
inline constexpr auto kWindowWait = 20s;

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(QDir(work_.path()).mkpath(QStringLiteral("tmp")));
        // A runtime folder must be the user's alone.
        QFile::setPermissions(privateTemp(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_FALSE(xvfb_.display().isEmpty()) << "Xvfb did not start:\n"
                                                << xvfb_.log().toStdString();
        x_ = std::make_unique<XWatcher>(xvfb_.display());
        ASSERT_TRUE(x_->connected()) << "cannot connect to " << xvfb_.display().toStdString();
    }

    void TearDown() override
    {
        for (std::size_t i = 0; i < players_.size(); ++i) {
            QProcess* p = players_[i].get();
            EndPlayer(*p, "the player \"" + logNames_.value(qsizetype(i)).toStdString() + "\"",
                      [this] { return logs(); },
                      endedByTest_.contains(p) ? Ending::ByTheTest : Ending::ByTeardown);
        }
        players_.clear();
        endedByTest_.clear();
        x_.reset();
        fakes::RemoveTree(work_.path());
    }

    // Says that `p` is to end during the test, which ends it (or lets it
    // end) and checks how. Any other player must still run at the teardown,
    // which ends it and checks that it ends well.
    void expectEnd(const QProcess* p) { endedByTest_.insert(p); }

    // The private runtime folder holds the player's lock, so a player the
    // developer happens to be running cannot turn these copies into second
    // instances.
    QString privateTemp() const { return work_.filePath(QStringLiteral("tmp")); }

    // The folder the player runs from, and keeps its data files in.
    QString programFolder() const { return work_.filePath(QStringLiteral("program")); }
    QString programFile(const QString& name) const { return programFolder() + '/' + name; }

    QProcess* startPlayer(const QString& name, const QStringList& args = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb_.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TMPDIR"), privateTemp());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), privateTemp());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The user's own session bus is none of the test's business; a
        // journey that wants one brings a private bus.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        addEnvironment(env);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(work_.filePath(name + QStringLiteral(".log")));
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        const QString program = programFile(QStringLiteral("zelvora-player"));
        if (!QFile::exists(program)) {
            QDir().mkpath(programFolder());
            EXPECT_TRUE(QFile::copy(QStringLiteral(ZELVORA_PLAYER), program));
        }
        startWithBytes(*p, program, args);
        p->waitForStarted(10000);
        logNames_ << name;
        players_.push_back(std::move(p));
        return players_.back().get();
    }

    // Starts `program` with `args` as their own bytes (see PathBytes).
    // QProcess would replace what is not UTF-8, so such arguments are written
    // by the shell's printf, which writes any byte, and the shell then execs
    // the program, which keeps the process id the tests watch.
    static void startWithBytes(QProcess& p, const QString& program, const QStringList& args)
    {
        const bool plain = std::all_of(args.begin(), args.end(), [](const QString& a) {
            return PathBytes(a) == a.toUtf8();
        });
        if (plain) {
            p.start(program, args);
            return;
        }
        QString script = QStringLiteral("set --;");
        for (const QString& a : args) {
            QString octal;
            for (const unsigned char c : PathBytes(a))
                octal += QString::asprintf("\\%03o", c);
            // The "x" keeps a last line feed, which $( ) would strip.
            script += QStringLiteral(" a=$(printf '%1x'); set -- \"$@\" \"${a%x}\";").arg(octal);
        }
        script += QStringLiteral(" exec \"$0\" \"$@\"");
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, program});
    }

    std::optional<MappedWindow> waitForWindow(const QProcess* owner, const std::string& title)
    {
        const qint64 pid = owner->processId();
        return x_->waitForMapped(
            [&](const MappedWindow& w) { return w.pid == pid && w.title == title; }, kWindowWait);
    }

    // Polls `done` every 50 ms until it holds or `within` has passed.
    static bool eventually(const std::function<bool()>& done,
                           std::chrono::milliseconds within = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    bool stillRunning(QProcess* p) { return p->state() == QProcess::Running && !p->waitForFinished(300); }

    // Keeps what the screen shows now as a PNG under the build folder's
    // test-artefacts/<suite>.<test>/, for a person to look at afterwards.
    void screenshot(const QString& name)
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have a '/' in their names.
        const QString folder = QStringLiteral(ZELVORA_ARTEFACTS "/")
            + QStringLiteral("%1.%2")
                  .arg(QString::fromLatin1(test->test_suite_name()),
                       QString::fromLatin1(test->name()))
                  .replace('/', '_');
        QDir().mkpath(folder);
        QProcess convert;
        convert.start(QStringLiteral("convert"),
                      {QStringLiteral("xwd:") + framebufferFolder() + QStringLiteral("/Xvfb_screen0"),
                       folder + '/' + name + QStringLiteral(".png")});
        EXPECT_TRUE(convert.waitForFinished(20000) && convert.exitCode() == 0)
            << "no screenshot " << name.toStdString() << ": "
            << convert.readAllStandardError().toStdString();
    }

    // Everything the players printed, for failure messages.
    std::string logs() const
    {
        std::string out;
        for (const QString& name : logNames_) {
            QFile f(work_.filePath(name + QStringLiteral(".log")));
            if (f.open(QIODevice::ReadOnly))
                out += "\n--- " + name.toStdString() + " ---\n" + f.readAll().toStdString();
        }
        return out;
    }

    // What the players' environment needs beyond the display and the private
    // folders.
    virtual void addEnvironment(QProcessEnvironment&) {}

    QString framebufferFolder() const { return work_.filePath(QStringLiteral("screen")); }

    QTemporaryDir work_;
    Xvfb xvfb_{framebufferFolder()};
    std::unique_ptr<XWatcher> x_;

private:
    std::vector<std::unique_ptr<QProcess>> players_;
    QSet<const QProcess*> endedByTest_;
    QStringList logNames_;
};

} // namespace zelvora::testing
