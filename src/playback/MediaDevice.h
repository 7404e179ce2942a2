#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace zelvora {

// What the open medium says about itself; empty where it says nothing.
struct MediaTags {
    QString title;
    QStringList artists;
    QString album;

    bool operator==(const MediaTags&) const = default;
};

// The player's one media device. Every command returns at once: what the
// engine makes of it arrives later, as a change of state, a new position, an
// end or a failure. A command given while a medium is still being opened
// applies when the open completes; one that cannot apply changes nothing.
class MediaDevice : public QObject {
    Q_OBJECT
public:
    enum class State {
        Closed,  // nothing open: a failed open ends here too
        Opening, // an open is under way
        Stopped, // open and at rest (after the open, "stop", or the end)
        Playing,
        Paused,
    };
    Q_ENUM(State)

    explicit MediaDevice(QObject* parent = nullptr);
    ~MediaDevice() override;

    // Closes whatever is open and starts opening `path`, at rest at its start.
    virtual void open(const QString& path) = 0;
    virtual void close() = 0;
    virtual void play() = 0;
    // Holds the medium where it is.
    virtual void pause() = 0;
    // Holds the medium and goes back to its start.
    virtual void stop() = 0;
    // Back to the start; playing goes on playing.
    virtual void prev() = 0;
    // To `ms` from the start (clamped to the medium); playing goes on playing.
    virtual void seek(qint32 ms) = 0;
    // True: the medium goes on playing without sound. Kept across opens.
    virtual void setMuted(bool muted) = 0;

    // Milliseconds, from the last values the engine reported; both read 0
    // while nothing is open. Reading never waits for the engine.
    virtual qint32 length() const = 0;
    virtual qint32 position() const = 0;

    State state() const { return state_; }
    bool muted() const { return muted_; }
    // The medium last asked to open; empty before the first open.
    const QString& fileName() const { return fileName_; }
    // The tags the open medium has told so far; empty while nothing is open.
    const MediaTags& tags() const { return tags_; }

signals:
    void stateChanged(zelvora::MediaDevice::State state);
    // A new length or position, in milliseconds.
    void positionChanged(qint32 positionMs, qint32 lengthMs);
    // The open medium played to its end and holds there.
    void ended();
    // An open failed, or the open medium broke; the reason is for logs.
    void failed(const QString& reason);
    // The open medium told more of its tags, or they went with it.
    void tagsChanged();

protected:
    void setState(State state);
    void setFileName(const QString& path) { fileName_ = path; }
    void setMutedFlag(bool muted) { muted_ = muted; }
    void setTags(const MediaTags& tags);

private:
    State state_ = State::Closed;
    QString fileName_;
    MediaTags tags_;
    bool muted_ = false;
};

} // namespace zelvora
