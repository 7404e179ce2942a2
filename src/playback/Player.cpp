#include "playback/Player.h"

#include <algorithm>
#include <utility>

#include "base/FileNames.h"
#include "base/Log.h"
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
    connect(device_.get(), &MediaDevice::ended, this, [this] { ending_.reached = true; });
    connect(device_.get(), &MediaDevice::failed, this, &Player::tellFailure);
}

Player::~Player() = default;

void Player::acted() { ending_ = {}; }

// One line for each medium and cause: the tick may open a failing medium
// again, and that is no news until the user acts.
void Player::tellFailure(const QString& reason)
{
    const QString file = device_->fileName();
    if (ending_.told.contains(file + u'\n' + reason))
        return;
    ending_.told.insert(file + u'\n' + reason);
    qCWarning(lcPlayback).noquote() << QStringLiteral("cannot play \"%1\": %2").arg(file, reason);
}

void Player::forgetFailures()
{
    ending_.held = false;
    ending_.failuresInARow = 0;
    ending_.failed.clear();
}

void Player::open(const QString& path)
{
    acted();
    publish(path);
}

void Player::publish(const QString& path)
{
    ending_.reached = false;
    device_->open(path);
    device_->play();
    emit nowPlaying(path);
    ticks_.start();
}

void Player::play()
{
    acted();
    device_->play();
}

void Player::pause()
{
    acted();
    ending_.held = true;
    device_->pause();
}

void Player::stop()
{
    acted();
    ending_.held = true;
    device_->stop();
}

void Player::prev()
{
    acted();
    device_->prev();
    emit jumped(0);
}

void Player::seekTo(qint32 ms)
{
    acted();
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

void Player::next()
{
    acted();
    moveOn();
}

void Player::setRestartAtEnd(bool restart)
{
    if (restartAtEnd_ == restart)
        return;
    restartAtEnd_ = restart;
    // A new play mode may do what the old one could not: play through the
    // list where the one medium failed, say.
    forgetFailures();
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
    if (!ending_.held && atEnd())
        endTrack();
    // The status shows the medium as it was read above, even when another
    // has just been opened.
    emit status(a, b);
}

// Whole seconds would end a track up to half a second before its last
// sample, so the end is read in milliseconds. A medium whose length the
// engine cannot tell ends only when the engine says so.
bool Player::atEnd() const
{
    switch (device_->state()) {
    case MediaDevice::State::Opening:
        return false;
    case MediaDevice::State::Closed:
        return true;
    default:
        break;
    }
    const qint32 length = device_->length();
    return ending_.reached || (length > 0 && device_->position() >= length);
}

void Player::endTrack()
{
    if (device_->state() == MediaDevice::State::Closed) {
        if (!mayMoveOnAfterFailure()) {
            ending_.held = true;
            return;
        }
    } else {
        // A medium played to its end: whatever failed before is forgotten.
        forgetFailures();
    }
    emit ended();
    moveOn();
}

// Nothing is open at an end: the medium could not be opened, or broke.
bool Player::mayMoveOnAfterFailure()
{
    ++ending_.failuresInARow;
    ending_.failed.insert(device_->fileName());
    if (restartAtEnd_ && ending_.failuresInARow > 1) {
        qCWarning(lcPlayback).noquote()
            << QStringLiteral("stopped: \"%1\" could not be played twice in a row")
                   .arg(device_->fileName());
        return false;
    }
    if (!restartAtEnd_ && ending_.failuresInARow >= kMostFailuresInARow) {
        qCWarning(lcPlayback).noquote() << "stopped drawing:" << ending_.failuresInARow
                                        << "media in a row could not be played";
        return false;
    }
    return true;
}

// Since the last medium that played, every entry of the list failed.
bool Player::everyEntryFailed(int count)
{
    if (ending_.failed.isEmpty())
        return false;
    for (int row = 0; row < count; ++row) {
        if (!ending_.failed.contains(trackList_->entry(row)))
            return false;
    }
    return true;
}

void Player::moveOn()
{
    if (restartAtEnd_) {
        ending_.reached = false;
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
    // Another draw could only fail again.
    if (everyEntryFailed(n)) {
        qCWarning(lcPlayback).noquote()
            << "stopped drawing: none of the" << n << "entries could be played";
        ending_.held = true;
        return;
    }
    const int row = std::min(n - 1, static_cast<int>(Rnd() * n));
    publish(trackList_->entry(row));
}

} // namespace zelvora
