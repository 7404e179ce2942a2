#include "app/Program.h"

#include <chrono>
#include <memory>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QScopedValueRollback>
#include <QTimer>

#include "about/frmAbout.h"
#include "app/DesktopServices.h"
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/SideWindows.h"
#include "base/CommandLine.h"
#include "base/Services.h"
#include "effects/Form5.h"
#include "platform/MprisService.h"
#include "platform/Process.h"
#include "playback/Player.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"

namespace zelvora {

namespace {

constexpr std::chrono::seconds kStartUpSettles{3};

// True while Main runs, before the program's event loop has started. A box
// shown then (a second copy's warning) runs a loop of its own, and
// QCoreApplication::quit() ends nothing before the program's loop runs, so a
// request to end the program must end the process itself.
bool startingUp = false;

std::unique_ptr<Player>& playerSlot()
{
    static std::unique_ptr<Player> p;
    return p;
}

std::unique_ptr<Playlist>& playlistSlot()
{
    static std::unique_ptr<Playlist> p;
    return p;
}

std::unique_ptr<platform::MprisService>& mediaControlsSlot()
{
    static std::unique_ptr<platform::MprisService> s;
    return s;
}

WindowSlot<Form1>& form1Slot()
{
    static WindowSlot<Form1> slot([] {
        auto* w = new Form1(player());
        // Closed from outside (the session ending, say): the program goes with it.
        QObject::connect(w, &Window::closed, qApp, &QuitProgram, Qt::QueuedConnection);
        return w;
    });
    return slot;
}

} // namespace

Player& player()
{
    std::unique_ptr<Player>& p = playerSlot();
    if (!p) {
        p = std::make_unique<Player>(mediaDeviceMaker()());
        p->setTrackList(&playlist());
    }
    return *p;
}

Playlist& playlist()
{
    std::unique_ptr<Playlist>& p = playlistSlot();
    if (!p) {
        p = std::make_unique<Playlist>(
            [] { return ProgramFile(QString::fromLatin1(kPlaylistFileName)); });
        // Whatever the first use of the playlist is, it turns restarting on.
        QObject::connect(p.get(), &Playlist::opened, [] { player().setRestartAtEnd(true); });
    }
    return *p;
}

Form1& form1() { return form1Slot().get(); }
bool form1Exists() { return form1Slot().exists(); }

void Main(const QString& commandLineText)
{
    const QScopedValueRollback starting(startingUp, true);
    form1();
    if (!commandLineText.isEmpty()) {
        const QString path = MediaPathFromCommandLine(commandLineText);
        form1().show();
        player().open(path);
        player().setRestartAtEnd(true);
    }
    CheckSingleInstance();
    // By then the window is drawn and the medium playing: what start-up
    // alone needed can go back to the system.
    QTimer::singleShot(kStartUpSettles, &platform::ReleaseStartUpMemory);
}

void CheckSingleInstance()
{
    if (services().anotherInstanceRunning()) {
        services().showWarning(QStringLiteral("警告"), QStringLiteral("系统已经运行了该程序。"));
        EndProgram();
        return;
    }
    form1().show();
}

QStringList OpenedMimeTypes()
{
    return {
        QStringLiteral("audio/mpeg"),     QStringLiteral("audio/x-ms-wma"),
        QStringLiteral("audio/x-wav"),    QStringLiteral("audio/midi"),
        QStringLiteral("application/vnd.rn-realmedia"), QStringLiteral("video/x-msvideo"),
        QStringLiteral("video/x-ms-wmv"), QStringLiteral("video/mpeg"),
    };
}

// Without an address the bus library would try to start a bus of its own;
// a session without one gets no media controls rather than a stray daemon.
void PublishMediaControls()
{
    if (mediaControlsSlot() || services().anotherInstanceRunning()
        || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    platform::MediaControlHooks hooks;
    // As the tray icon's double-click, with the press before it.
    hooks.raise = [] {
        Form1& main = form1();
        main.setMinimised(false);
        main.show();
    };
    hooks.quit = &EndProgram;
    hooks.mimeTypes = OpenedMimeTypes();
    auto controls = std::make_unique<platform::MprisService>(player(), std::move(hooks));
    if (controls->publish(QDBusConnection::sessionBus()))
        mediaControlsSlot() = std::move(controls);
}

void WithdrawMediaControls() { mediaControlsSlot().reset(); }

// Ending at once closes no window, so the playlist window's own save would
// never run; the list is written here instead, or its changes would be lost.
void EndProgram()
{
    if (Playlist* list = playlistSlot().get(); list && list->isOpen())
        list->write();
    services().endProgram();
}

// Quitting through the event loop may close windows, so the playlist is
// closed here, and writes itself, once. The status ticks stop first: nothing
// is to play while the program goes.
void QuitProgram()
{
    if (Player* p = playerSlot().get())
        p->setTicking(false);
    ClosePlaylist();
    if (startingUp) {
        services().endProgram();
        return;
    }
    QCoreApplication::quit();
}

void DiscardWindows()
{
    DiscardPlaylistWindow();
    DiscardFolderWindow();
    DiscardFullScreenWindow();
    DiscardAboutWindow();
    DiscardMenuWindow();
    form1Slot().discard();
    WithdrawMediaControls();
    playerSlot().reset();
    playlistSlot().reset();
}

} // namespace zelvora
