#include "platform/MprisService.h"

#include <algorithm>

#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QUrl>

#include "base/FileNames.h"
#include "base/Log.h"
#include "playback/Player.h"

namespace zelvora::platform {

namespace {

constexpr qlonglong kUsPerMs = 1000;
// How long the end waits for the bus to take its last answer.
constexpr int kFlushWaitMs = 2000;
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The track id the protocol reserves for "no track".
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

QString absolutePath(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return PathFromBytes(QFile::encodeName(QDir::currentPath())) + QLatin1Char('/') + path;
}

} // namespace

MprisService::MprisService(Player& player, MediaControlHooks hooks, QObject* parent)
    : QObject(parent), player_(player), hooks_(std::move(hooks))
{
    new MprisRoot(*this);
    playerInterface_ = new MprisPlayer(*this);
    // One change of the player comes as several signals (an open changes the
    // state, then names the medium): they are told together, once the
    // change is whole.
    announcement_.setSingleShot(true);
    announcement_.setInterval(0);
    connect(&announcement_, &QTimer::timeout, this, &MprisService::announceChanges);
    connect(&player_, &Player::nowPlaying, this, &MprisService::newMedium);
    connect(&player_, &Player::stateChanged, this, &MprisService::announceSoon);
    connect(&player_, &Player::tagsChanged, this, &MprisService::announceSoon);
    // Every jump is told, the window's own seeks and restarts included.
    connect(&player_, &Player::jumped, this,
            [this](qint32 ms) { announceSeek(qlonglong(ms) * kUsPerMs); });
    // The ticks catch what changes without a signal of its own: a length
    // learnt late, the playlist filling or emptying. Only those are looked
    // at on each tick; the properties are read again only when one of them
    // moved. The play mode, which decides whether "next" can play, is told
    // when it changes, also while no ticks run.
    connect(&player_, &Player::status, this, &MprisService::tickSeen);
    connect(&player_, &Player::restartAtEndChanged, this, &MprisService::tickSeen);
}

MprisService::~MprisService()
{
    if (published_) {
        bus_.unregisterService(QString::fromLatin1(kServiceName));
        bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

bool MprisService::publish(QDBusConnection bus)
{
    if (published_)
        return false;
    // Without a session bus (a bare X server, a shell over ssh) the desktop
    // has no media keys to offer: nothing is wrong with the player.
    if (!bus.isConnected()) {
        qCDebug(lcDesktop) << "no media controls: no session bus:" << bus.lastError().message();
        return false;
    }
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcDesktop) << "no media controls: cannot put them on the session bus:"
                             << bus.lastError().message();
        return false;
    }
    if (!bus.registerService(QString::fromLatin1(kServiceName))) {
        qCWarning(lcDesktop) << "no media controls: the name" << kServiceName
                             << "is taken on the session bus:" << bus.lastError().message();
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    bus_ = bus;
    published_ = true;
    announced_ = playerProperties();
    return true;
}

bool MprisService::hasMedium() const { return player_.state() != MediaDevice::State::Closed; }

QDBusObjectPath MprisService::trackId() const
{
    if (player_.fileName().isEmpty())
        return QDBusObjectPath(kNoTrack);
    return QDBusObjectPath(QStringLiteral("/org/zelvora/track/%1").arg(mediumNumber_));
}

QVariantMap MprisService::metadata() const
{
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    const QString file = player_.fileName();
    if (file.isEmpty())
        return m;
    if (const qint32 length = player_.length(); length > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(length) * kUsPerMs);
    m.insert(QStringLiteral("xesam:url"), FileUrl(absolutePath(file)));
    const MediaTags& tags = player_.tags();
    m.insert(QStringLiteral("xesam:title"), tags.title.isEmpty() ? ShownFileName(file) : tags.title);
    if (!tags.artists.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), tags.artists);
    if (!tags.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), tags.album);
    return m;
}

// Read through the interface's own properties, so that what is announced is
// exactly what a Get would answer.
QVariantMap MprisService::playerProperties() const
{
    QVariantMap props;
    const QMetaObject* meta = playerInterface_->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (qstrcmp(p.name(), "Position") != 0)
            props.insert(QString::fromLatin1(p.name()), p.read(playerInterface_));
    }
    return props;
}

void MprisService::newMedium()
{
    ++mediumNumber_;
    announceSoon();
}

void MprisService::tickSeen()
{
    const TickNews now{player_.length(), player_.restartAtEnd(), player_.canGoNext()};
    if (now != lastTick_) {
        lastTick_ = now;
        announceSoon();
    }
}

void MprisService::announceSoon()
{
    if (published_ && !announcement_.isActive())
        announcement_.start();
}

void MprisService::announceChanges()
{
    announcement_.stop();
    if (!published_)
        return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    if (changed.isEmpty())
        return;
    announced_ = now;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
}

void MprisService::announceSeek(qlonglong positionUs)
{
    announceSoon();
    emit playerInterface_->Seeked(positionUs);
}

// --- org.mpris.MediaPlayer2 ---------------------------------------------------

MprisRoot::MprisRoot(MprisService& service) : QDBusAbstractAdaptor(&service), service_(service) {}

QString MprisRoot::identity() const { return QStringLiteral("泽沃播放器"); }
QString MprisRoot::desktopEntry() const { return QStringLiteral("zelvora-player"); }
QStringList MprisRoot::supportedUriSchemes() const { return {QStringLiteral("file")}; }
QStringList MprisRoot::supportedMimeTypes() const { return service_.hooks().mimeTypes; }

void MprisRoot::Raise() { service_.hooks().raise(); }

// The program ends at once, which would leave the caller waiting for an
// answer that never comes. So the answer goes first, and a round trip to the
// bus behind it makes sure it has left before the program does.
void MprisRoot::Quit()
{
    if (service_.calledFromDBus()) {
        service_.setDelayedReply(true);
        QDBusConnection bus = service_.connection();
        bus.send(service_.message().createReply());
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("GetId")),
                 QDBus::Block, kFlushWaitMs);
    }
    service_.hooks().quit();
}

// --- org.mpris.MediaPlayer2.Player ---------------------------------------------

MprisPlayer::MprisPlayer(MprisService& service) : QDBusAbstractAdaptor(&service), service_(service)
{
}

QString MprisPlayer::playbackStatus() const
{
    switch (service_.player().state()) {
    case MediaDevice::State::Playing:
    // Every open is followed by "play": an opening medium is about to sound.
    case MediaDevice::State::Opening:
        return QStringLiteral("Playing");
    case MediaDevice::State::Paused:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Stopped");
    }
}

QVariantMap MprisPlayer::metadata() const { return service_.metadata(); }

qlonglong MprisPlayer::position() const { return qlonglong(service_.player().position()) * kUsPerMs; }

bool MprisPlayer::canGoNext() const { return service_.player().canGoNext(); }
bool MprisPlayer::canGoPrevious() const { return service_.hasMedium(); }
bool MprisPlayer::canPlay() const { return service_.hasMedium(); }
bool MprisPlayer::canPause() const { return service_.hasMedium(); }

bool MprisPlayer::canSeek() const
{
    const MediaDevice::State s = service_.player().state();
    return s != MediaDevice::State::Closed && s != MediaDevice::State::Opening
        && service_.player().length() > 0;
}

void MprisPlayer::Next()
{
    service_.player().next();
    service_.announceSoon();
}

void MprisPlayer::Previous()
{
    if (!canGoPrevious())
        return;
    service_.player().prev();
}

void MprisPlayer::Pause()
{
    service_.player().pause();
    service_.announceSoon();
}

void MprisPlayer::PlayPause()
{
    if (playbackStatus() == QLatin1String("Playing"))
        service_.player().pause();
    else
        service_.player().play();
    service_.announceSoon();
}

void MprisPlayer::Stop()
{
    service_.player().stop();
    service_.announceSoon();
}

void MprisPlayer::Play()
{
    service_.player().play();
    service_.announceSoon();
}

// Past the end counts as the next track, before the start as the start.
void MprisPlayer::Seek(qlonglong offsetUs)
{
    if (!canSeek())
        return;
    const qlonglong target = std::max<qlonglong>(0, position() + offsetUs);
    if (target > qlonglong(service_.player().length()) * kUsPerMs) {
        Next();
        return;
    }
    moveTo(target);
}

void MprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs)
{
    if (!canSeek() || trackId != service_.trackId() || positionUs < 0
        || positionUs > qlonglong(service_.player().length()) * kUsPerMs)
        return;
    moveTo(positionUs);
}

// Seeking plays on from the new place, as a click on the progress bar does.
void MprisPlayer::moveTo(qlonglong positionUs)
{
    const auto ms = static_cast<qint32>(positionUs / kUsPerMs);
    service_.player().seekTo(ms);
}

// Opens the medium as a playlist entry opens, leaving the play mode alone.
void MprisPlayer::OpenUri(const QString& uri)
{
    const QString path = PathFromUrl(QUrl(uri));
    if (path.isEmpty()) {
        if (!service_.calledFromDBus())
            return;
        service_.sendErrorReply(QDBusError::NotSupported,
                       QStringLiteral("只能打开本地文件（file://）：%1").arg(uri));
        return;
    }
    service_.player().open(path);
}

} // namespace zelvora::platform
