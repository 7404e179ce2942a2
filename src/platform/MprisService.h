#pragma once

#include <functional>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace zelvora {
class Player;
}

namespace zelvora::platform {

class MprisPlayer;

// What the desktop's media controls reach beyond the player itself.
struct MediaControlHooks {
    // Brings the main window back, as the tray icon does.
    std::function<void()> raise;
    // Ends the program, as the tray menu's end does.
    std::function<void()> quit;
    // The media types the program's menu entry offers to open.
    QStringList mimeTypes;
};

// The player on the session bus, as desktops and their media keys expect to
// find a media player there: the object /org/mpris/MediaPlayer2 under the
// name org.mpris.MediaPlayer2.zelvora, with the root and player interfaces.
// Every change of a property the desktop follows is announced; the position
// is read when asked, as desktops expect, and jumps are told by Seeked.
//
// The calls arrive through the interfaces below, but the bus keeps what it
// knows of the call being answered on the object they belong to: this one.
class MprisService : public QObject, public QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.zelvora";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    MprisService(Player& player, MediaControlHooks hooks, QObject* parent = nullptr);
    ~MprisService() override;

    // Puts the service on `bus`; false, leaving nothing there, when the bus
    // cannot be reached or another program holds the name.
    bool publish(QDBusConnection bus);

    Player& player() { return player_; }
    const MediaControlHooks& hooks() const { return hooks_; }

    // The player interface's properties as they are now; the position aside.
    QVariantMap playerProperties() const;
    QVariantMap metadata() const;
    QDBusObjectPath trackId() const;
    bool hasMedium() const;

    // Sends PropertiesChanged for what changed since the last announcement:
    // now, or soon, once the change under way is whole.
    void announceChanges();
    void announceSoon();
    // A jump of the position to `positionUs`.
    void announceSeek(qlonglong positionUs);

private:
    // What a status tick can reveal that no signal tells.
    struct TickNews {
        qint32 length = 0;
        bool restartAtEnd = false;
        bool canGoNext = false;
        bool operator==(const TickNews&) const = default;
    };

    void newMedium();
    void tickSeen();

    Player& player_;
    MediaControlHooks hooks_;
    QDBusConnection bus_{QString()};
    bool published_ = false;
    quint64 mediumNumber_ = 0;
    QVariantMap announced_;
    TickNews lastTick_;
    QTimer announcement_;
    MprisPlayer* playerInterface_;
};

// org.mpris.MediaPlayer2: who the player is, and the window and the end.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRoot(MprisService& service);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool canSetFullscreen() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisService& service_;
};

// org.mpris.MediaPlayer2.Player: the transport, the medium and its place.
// The volume and the rate are fixed at 1.0 and read-only: the player has
// neither, and a write the bus refuses is better than one that does nothing.
class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ fixedRate)
    Q_PROPERTY(double MinimumRate READ fixedRate)
    Q_PROPERTY(double MaximumRate READ fixedRate)
    Q_PROPERTY(double Volume READ fixedVolume)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayer(MprisService& service);

    QString playbackStatus() const;
    double fixedRate() const { return 1.0; }
    double fixedVolume() const { return 1.0; }
    QVariantMap metadata() const;
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong Position);

private:
    // Moves to `positionUs` (within the medium) and tells of the jump.
    void moveTo(qlonglong positionUs);

    MprisService& service_;
};

} // namespace zelvora::platform
