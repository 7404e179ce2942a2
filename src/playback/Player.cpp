#include "playback/Player.h"

#include <algorithm>
#include <utility>


#include "base/FileNames.h"
#include "base/Random.h"
#include "playback/StatusTick.h"

namespace zelvora {

QString NowPlayingCaption(const QString& fileName)
{
    return ShownFileName(fileName) + QStringLiteral("   正在播放");
}

Player::Player(std::unique_ptr<MediaDevice> device, QObject* parent)
    : QObject(parent), device_(std::move(device))
{
    device_->setParent(nullptr);
    ticks_.setTimerType(Qt::PreciseTimer);
    ticks_.setInterval(kStatusIntervalMs);
    connect(&ticks_, &QTimer::timeout, this, &Player::tick);
    connect(device_.get(), &MediaDevice::stateChanged, this, &Player::seekPlaceAfterOpen);
    connect(device_.get(), &MediaDevice::stateChanged, this, &Player::stateChanged);
    connect(device_.get(), &MediaDevice::tagsChanged, this, &Player::tagsChanged);
}

Player::~Player() = default;

void Player::open(const QString& path)
{
    device_->open(path);
    device_->play();
    emit nowPlaying(path);
    ticks_.start();
}

void Player::play() { device_->play(); }
void Player::pause() { device_->pause(); }
void Player::stop() { device_->stop(); }
void Player::prev()
{
    device_->prev();
    emit jumped(0);
}

void Player::seekTo(qint32 ms)
{
    device_->seek(ms);
    device_->play();
    emit jumped(ms);
}

void Player::seekToPlaceIn(std::function<qint32(qint32)> target)
{
    if (device_->state() == MediaDevice::State::Opening) {
        placeAfterOpen_ = std::move(target);
        return;
    }
    placeAfterOpen_ = {};
    seekTo(target(device_->length()));
}

// An open has completed, or failed, or given way to a newer one (which
// closes it first).
void Player::seekPlaceAfterOpen(MediaDevice::State state)
{
    if (!placeAfterOpen_ || state == MediaDevice::State::Opening)
        return;
    const auto target = std::exchange(placeAfterOpen_, {});
    if (state != MediaDevice::State::Closed)
        seekTo(target(device_->length()));
}

void Player::next() { moveOn(); }

void Player::setRestartAtEnd(bool restart)
{
    if (restartAtEnd_ == restart)
        return;
    restartAtEnd_ = restart;
    emit restartAtEndChanged(restart);
}

bool Player::canGoNext() const
{
    if (restartAtEnd_)
        return device_->state() != MediaDevice::State::Closed;
    return trackList_ && trackList_->mayHaveEntries();
}

void Player::setMuted(bool muted) { device_->setMuted(muted); }
bool Player::muted() const { return device_->muted(); }

bool Player::ticking() const { return ticks_.isActive(); }

void Player::setTicking(bool on)
{
    if (on)
        ticks_.start();
    else
        ticks_.stop();
}

QString Player::fileName() const { return device_->fileName(); }
qint32 Player::length() const { return device_->length(); }
qint32 Player::position() const { return device_->position(); }
MediaDevice::State Player::state() const { return device_->state(); }
const MediaTags& Player::tags() const { return device_->tags(); }

void Player::tick()
{
    const qint32 a = WholeSeconds(device_->length());
    const qint32 b = WholeSeconds(device_->position());
    lengthSecs_ = a;
    positionSecs_ = b;
    if (a == b && device_->state() != MediaDevice::State::Opening)
        endTrack();
    // The status shows the medium as it was read above, even when another
    // has just been opened.
    emit status(a, b);
}

void Player::endTrack()
{
    emit ended();
    moveOn();
}

void Player::moveOn()
{
    if (restartAtEnd_) {
        device_->prev();
        device_->play();
        emit jumped(0);
    } else {
        playNextEntry();
    }
}

// Asking for the count may be the list's first use, which can change the
// play mode; the draw happens all the same.
void Player::playNextEntry()
{
    Randomize();
    if (!trackList_)
        return;
    const int n = trackList_->count();
    if (n == 0)
        return;
    const int row = std::min(n - 1, static_cast<int>(Rnd() * n));
    open(trackList_->entry(row));
}

} // namespace zelvora
