#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace zelvora {

// The player's one media device. The program writes command words and a few
// properties and reads back the length and position; it never asks whether a
// command worked. Subclasses supply the engine; this class keeps the written
// properties and raises the status event.
class MediaDevice : public QObject {
    Q_OBJECT
public:
    explicit MediaDevice(QObject* parent = nullptr);
    ~MediaDevice() override;

    // "close", "open", "play", "pause", "stop", "prev" or "seek". Runs at once;
    // an unknown word or a command that fails changes nothing and raises nothing.
    void Command(const QString& word);

    // "mpegvideo", "avivideo" or "" (choose by content). Kept for inspection;
    // the engine picks its decoders from the file itself.
    void setDeviceType(const QString& type) { deviceType_ = type; }
    QString deviceType() const { return deviceType_; }

    void setFileName(const QString& path) { fileName_ = path; }
    QString FileName() const { return fileName_; }

    // Target of the next "seek", in milliseconds.
    void setTo(qint32 ms) { to_ = ms; }
    qint32 To() const { return to_; }

    // Milliseconds; both read 0 while nothing is open.
    virtual qint32 length() = 0;
    virtual qint32 position() = 0;

    // True: the medium goes on playing without sound.
    void setSilent(bool silent);
    bool silent() const { return silent_; }

    // Milliseconds between status events; 0 means none. Starts at 0.
    void setStatusInterval(int ms);
    int statusInterval() const { return statusInterval_; }

    void setStartupSwitch(bool on) { startupSwitch_ = on; }
    bool startupSwitch() const { return startupSwitch_; }
    void setPreOpenSwitch(bool on) { preOpenSwitch_ = on; }
    bool preOpenSwitch() const { return preOpenSwitch_; }

signals:
    // The device's own transport buttons. The player keeps them out of sight,
    // but binds them like any other device.
    void prevClick(short cancel);
    void playClick(short cancel);
    void pauseClick(short cancel);
    void stopClick(short cancel);
    // Raised every status interval.
    void statusUpdate();

protected:
    virtual void doClose() = 0;
    virtual void doOpen() = 0;
    virtual void doPlay() = 0;
    virtual void doPause() = 0;
    virtual void doStop() = 0;
    virtual void doPrev() = 0;
    virtual void doSeek() = 0;
    virtual void applySilent(bool silent) = 0;

private:
    QString deviceType_;
    QString fileName_;
    qint32 to_ = 0;
    bool silent_ = false;
    int statusInterval_ = 0;
    bool startupSwitch_ = false;
    bool preOpenSwitch_ = false;
    QTimer statusTimer_;
};

} // namespace zelvora
