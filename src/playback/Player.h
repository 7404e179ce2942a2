#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include "playback/MediaDevice.h"

namespace zelvora {

// Entries the end of a track can draw the next medium from. Asking may be the
// list's first use, so neither call is const.
class TrackList {
public:
    virtual ~TrackList() = default;
    virtual int count() = 0;
    // The entry at `row`; empty out of range.
    virtual QString entry(int row) = 0;
    // Whether there may be an entry to draw, told without using the list:
    // false only when the list is known to be empty.
    virtual bool mayHaveEntries() const { return true; }
};

// The now-playing caption for a device file name: the bare file name followed
// by "   正在播放", the name shown as ShownPath shows it.
QString NowPlayingCaption(const QString& fileName);

// The player: the one media device, the medium it plays, the play mode, and
// what plays when a track ends. Windows drive it and show what it reports;
// none of them holds any of this.
//
// Once a medium has been published (open), a status tick reads the device
// every kStatusIntervalMs. When the medium has played to its end (the engine
// said so, or the position reached the length), or nothing is open at all,
// the tick ends the track: in repeat mode the medium starts again; otherwise
// a randomly drawn entry of the track list opens. An open still under way is
// no end.
//
// Nothing open at the end means the last medium could not be played. Such
// ends are bounded, so that a missing or broken file is not tried again and
// again for good: repeat mode tries the medium once more; random mode stops
// drawing once every entry has failed in a row, or after
// kMostFailuresInARow. After an explicit stop or pause the tick ends nothing.
// Either way the player then rests until it is told to do something, or its
// play mode changes.
class Player : public QObject {
    Q_OBJECT
public:
    static constexpr int kStatusIntervalMs = 50;
    static constexpr int kMostFailuresInARow = 10;

    explicit Player(std::unique_ptr<MediaDevice> device, QObject* parent = nullptr);
    ~Player() override;

    // Where the end of a track draws from; none means nothing is drawn.
    void setTrackList(TrackList* list) { trackList_ = list; }

    // Closes whatever is open, starts `path` from its beginning and publishes
    // it: nowPlaying, then the status ticks. Checks nothing: a path the
    // device cannot open is published all the same.
    void open(const QString& path);

    void play();
    void pause();
    void stop();
    // Back to the start; playing goes on playing.
    void prev();
    // To `ms` from the start, then playing.
    void seekTo(qint32 ms);
    // To the place `target` gives for the medium's length in milliseconds,
    // then playing. An open still under way does not know the length yet:
    // the place is worked out, and sought, once the open completes; an open
    // that fails, or a newer one, drops it.
    void seekToPlaceIn(std::function<qint32(qint32 lengthMs)> target);
    // What the end of the track would do now, without waiting for it: the
    // medium starts again, or a drawn entry opens, as the play mode says.
    void next();
    // Whether next() would play something: in repeat mode there must be a
    // medium, otherwise the track list must not be known to be empty.
    bool canGoNext() const;

    void setMuted(bool muted);
    bool muted() const;

    // The play mode. True: a track that reaches its end starts again.
    // False: the end of a track opens a randomly drawn entry.
    bool restartAtEnd() const { return restartAtEnd_; }
    void setRestartAtEnd(bool restart);

    // The status ticks stop while a modal choice is made, and go on again
    // only if they ran before.
    bool ticking() const;
    void setTicking(bool on);

    // The medium published last; its length and position in milliseconds as
    // the device last reported them, and in whole seconds as the last tick
    // read them.
    QString fileName() const;
    qint32 length() const;
    qint32 position() const;
    qint32 lengthSecs() const { return lengthSecs_; }
    qint32 positionSecs() const { return positionSecs_; }
    MediaDevice::State state() const;
    // The published medium's tags, as far as it has told them.
    const MediaTags& tags() const;

    // The device itself, for checks from outside; the program drives it
    // only through the calls above.
    MediaDevice& device() { return *device_; }

    // One status tick; the ticks' timer calls it.
    void tick();

signals:
    void nowPlaying(const QString& fileName);
    // Every status tick, after any end it found was acted on, with the
    // length and position it read in whole seconds.
    void status(qint32 lengthSecs, qint32 positionSecs);
    void stateChanged(zelvora::MediaDevice::State state);
    // A tick found the track at its end; sent before the end is acted on.
    void ended();
    // The medium was taken to `ms` from its start, by a seek, "prev" or a
    // restart at its end, rather than played there.
    void jumped(qint32 ms);
    void tagsChanged();
    // The play mode changed; whoever set it, the player is where it lives.
    void restartAtEndChanged(bool restart);

private:
    // Whatever the user asks for lifts what ended the ends, and forgets the
    // failures: the next failure may be tried again.
    void acted();
    // Lifts a rest and forgets the failures, but not an end already reached.
    void forgetFailures();
    void tellFailure(const QString& reason);
    void publish(const QString& path);
    bool atEnd() const;
    bool mayMoveOnAfterFailure();
    bool everyEntryFailed(int count);
    void endTrack();
    void moveOn();
    void seekPlaceAfterOpen(MediaDevice::State state);
    void playNextEntry();

    std::unique_ptr<MediaDevice> device_;
    TrackList* trackList_ = nullptr;
    std::function<qint32(qint32)> placeAfterOpen_;
    QTimer ticks_;
    bool restartAtEnd_ = false;
    qint32 lengthSecs_ = 0;
    qint32 positionSecs_ = 0;

    // What the tick's end step knows beyond the device's readings; reset
    // whenever the user acts.
    struct Ending {
        bool held = false;      // stopped or paused on purpose: no end step
        bool reached = false;   // the engine said the medium played to its end
        int failuresInARow = 0; // ends found with nothing open
        QSet<QString> failed;   // the media those were
        QSet<QString> told;     // failures written to the log, as "file\ncause"
    } ending_;
};

} // namespace zelvora
