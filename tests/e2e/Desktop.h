#pragma once

// A whole desktop for the real player: a virtual screen with a tray on it, a
// sound server that plays into a null output, and a user's mouse and keyboard
// (xdotool). Every journey starts the built program as a user would and
// judges it only by what the X server and the sound server can see.
#include <QRegion>

#include "device/TestMedia.h"
#include "HotSpots.h"
#include "MainWindowInk.h"
#include "NullAudio.h"
#include "playback/Player.h"
#include "PlayerFixture.h"
#include "SessionBus.h"
#include "SilentWav.h"
#include "ui/Fonts.h"
#include "ui/Skin.h"
#include "Xdo.h"

namespace zelvora::testing {

// The main window is centred on the 1280 × 800 screen.
inline constexpr QSize kScreenSize(1280, 800);

// What else runs on the virtual screen.
struct DesktopSetup {
    // openbox manages the windows; without it they stand on the bare server.
    bool windowManager = false;
    // The tray is a dock along the top edge that reserves its strip of the
    // screen, as desktop panels do, rather than a small window in a corner.
    bool strutPanel = false;
    // A session bus of the test's own, where the players put their media
    // controls, which tell what a player made of its medium.
    bool sessionBus = false;
};

class Desktop : public PlayerFixture {
protected:
    explicit Desktop(DesktopSetup setup = {}) : setup_(setup)
    {
        if (setup_.sessionBus)
            controlsBus_ = std::make_unique<SessionBus>();
    }

    void SetUp() override
    {
        PlayerFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (setup_.windowManager) {
            wm_ = std::make_unique<x11::WindowManager>(xvfb_.display());
            ASSERT_TRUE(wm_->started()) << "openbox did not start";
            ASSERT_TRUE(eventually([&] { return x_->windowManagerRunning(); }, 10s))
                << "no window manager on the screen";
        }
        // Started after the window manager, which is to manage it as a dock.
        tray_ = std::make_unique<x11::TrayHost>(
            xvfb_.display(),
            setup_.strutPanel ? x11::TrayHost::Panel::TopStrut : x11::TrayHost::Panel::Corner);
        ASSERT_TRUE(tray_->started()) << "trayer did not start";
        ASSERT_TRUE(eventually([&] { return x_->trayRunning(); }, 10s)) << "no tray on the screen";
        ASSERT_TRUE(audio_.started()) << "the sound server did not start:\n"
                                      << audio_.log().toStdString();
        ASSERT_TRUE(QDir().mkpath(mediaFolder()));
        if (controlsBus_) {
            ASSERT_FALSE(controlsBus_->address().isEmpty())
                << "no session bus: " << controlsBus_->log().toStdString();
        }
    }

    void addEnvironment(QProcessEnvironment& env) override
    {
        env.insert(QStringLiteral("PULSE_SERVER"), audio_.address());
        if (controlsBus_)
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), controlsBus_->address());
    }

    // --- starting ---------------------------------------------------------

    // Starts the player with `args` and waits for its main window, which must
    // be centred and cut to the skin's outline.
    std::optional<MappedWindow> launch(const QString& name, const QStringList& args = {})
    {
        QProcess* p = startPlayer(name, args);
        const auto main = waitForWindow(p, kMainTitle);
        EXPECT_TRUE(main) << "no main window" << logs();
        if (!main)
            return std::nullopt;
        players_[name] = p;
        expectCentredAndShaped(main->id);
        return main;
    }

    QProcess* player(const QString& name) { return players_.value(name); }
    qint64 pid(const QString& name) { return players_.value(name)->processId(); }

    void expectCentredAndShaped(uint32_t window)
    {
        const auto skin = MakeSkinRegion(LoadSkinBitmap());
        ASSERT_TRUE(skin);
        const QSize size = LoadSkinBitmap().size(); // the window takes the skin's size
        const QPoint centred((kScreenSize.width() - size.width()) / 2,
                             (kScreenSize.height() - size.height()) / 2);
        EXPECT_TRUE(eventually([&] { return x_->screenPosition(window) == centred; }))
            << "the main window is not centred at " << centred.x() << "," << centred.y();
        QRegion shape;
        const bool same = eventually([&] {
            shape = QRegion();
            for (const QRect& r : x_->boundingShape(window).value_or(std::vector<QRect>{}))
                shape += r;
            return (shape ^ *skin).isEmpty();
        });
        EXPECT_TRUE(same) << "the server's shape is not the skin's: " << shape.rectCount()
                          << " rectangles within " << shape.boundingRect().width() << "x"
                          << shape.boundingRect().height();
    }

    // --- media ------------------------------------------------------------

    QString mediaFolder() const { return work_.filePath(QStringLiteral("media")); }

    // An mp3 (or, by `file`'s extension, a wav) of `seconds` of a tone.
    QString tone(const QString& file, int seconds, int hertz = 440)
    {
        const QString path = mediaFolder() + '/' + file;
        const QString encoder = file.endsWith(QStringLiteral(".wav"))
            ? QStringLiteral("wavenc")
            : QStringLiteral("lamemp3enc ! xingmux");
        const QString description =
            QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=4410 freq=%2 "
                           "! audio/x-raw,rate=44100,channels=2 ! audioconvert ! %3 "
                           "! filesink name=out")
                .arg(seconds * 10)
                .arg(hertz)
                .arg(encoder);
        const QString error = testmedia::encode(description.toUtf8().constData(), path);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    }

    // A WAV of `seconds` of silence, small however long: 8-bit mono at
    // 8 kHz. For journeys that need a track's length, not its sound.
    QString silence(const QString& file, int seconds)
    {
        const QString path = mediaFolder() + '/' + file;
        EXPECT_TRUE(WriteSilentWav(path, seconds)) << path.toStdString();
        return path;
    }

    // --- what the sound server hears -------------------------------------

    // The flowing stream of `name`'s, if one is.
    std::optional<int> flowingStream(const QString& name)
    {
        for (const audio::Stream& s : audio_.streamsOf(pid(name)))
            if (!s.corked)
                return s.index;
        return std::nullopt;
    }

    // Whether a stream of `name`'s is open and flowing.
    bool playing(const QString& name) { return flowingStream(name).has_value(); }

    // What the sound server plays out, heard in tenths of a second: a
    // flowing stream whose player starves it, or mutes it, plays silence.
    // Whether sound plays through all of `span`, without a gap.
    bool soundsThroughout(std::chrono::milliseconds span)
    {
        const auto heard = audio_.loudness(span, 100ms);
        return heard && std::all_of(heard->begin(), heard->end(), [](double peak) { return peak > 0.1; });
    }
    // Whether nothing sounds over a moment.
    bool silent()
    {
        const auto heard = audio_.loudness(300ms, 100ms);
        return heard && std::all_of(heard->begin(), heard->end(), [](double peak) { return peak < 0.01; });
    }

    // --- what the media controls tell (with DesktopSetup::sessionBus) -----

    QVariant controls(const char* property)
    {
        return controlsBus_->playerProperty(QString::fromLatin1(property));
    }

    // Whether the player has given its medium up: stopped, with nothing to
    // play. This comes only once its open has failed (while a medium opens
    // the controls say "Playing", as play follows every open), so it is what
    // a check that nothing plays waits for, however slow the player is.
    bool gaveUpItsMedium()
    {
        return controls("PlaybackStatus") == QStringLiteral("Stopped")
            && controls("CanPlay") == QVariant(false);
    }

    // --- the tray -----------------------------------------------------------

    std::optional<uint32_t> trayIcon(const QString& name)
    {
        std::optional<uint32_t> icon;
        eventually([&] { return (icon = x_->embeddedWindowOf(pid(name))).has_value(); }, 10s);
        return icon;
    }

    // Right-clicks `name`'s tray icon; the menu window it pops up.
    std::optional<MappedWindow> openTrayMenu(const QString& name)
    {
        const auto icon = trayIcon(name);
        EXPECT_TRUE(icon) << "the tray holds no icon of " << name.toStdString() << logs();
        if (!icon)
            return std::nullopt;
        x_->forgetMapped();
        EXPECT_TRUE(user_.click(*icon, QPoint(10, 10), 3));
        const qint64 owner = pid(name);
        return x_->waitForMapped(
            [&](const MappedWindow& w) { return w.pid == owner && w.title != kMainTitle; },
            kWindowWait);
    }

    // --- what the main window shows ----------------------------------------

    // Whether the window answers a window manager's ping: a window whose
    // program is stuck does not, and desktops then offer to kill it.
    bool answersPing(uint32_t window) { return x_->answersPing(window, 5s); }

    std::optional<QRect> inkWithin(uint32_t window, const QRect& area)
    {
        return InkWithin(*x_, window, area);
    }

    std::optional<int> captionInkWidth(uint32_t window) { return CaptionInkWidth(*x_, window); }

    static int captionWidth(const QString& path) { return CaptionWidth(path); }

    // Expects the caption to come to show the caption text for `path`, read
    // by how far its ink reaches.
    void expectCaptionFor(uint32_t window, const QString& path)
    {
        std::optional<int> ink;
        EXPECT_TRUE(eventually([&] { return CaptionShows(*x_, window, path, ink); }))
            << "caption ink " << ink.value_or(-1) << " px, its text takes " << captionWidth(path);
    }

    audio::NullAudioServer audio_;
    std::unique_ptr<SessionBus> controlsBus_;
    std::unique_ptr<x11::WindowManager> wm_;
    std::unique_ptr<x11::TrayHost> tray_;
    Xdo user_{xvfb_.display()};

private:
    DesktopSetup setup_;
    QHash<QString, QProcess*> players_;
};

} // namespace zelvora::testing
