#pragma once

#include <memory>

#include "app/Window.h"

class QLabel;

namespace zelvora {

class LineShape;
class MediaDevice;

// The main window: the media device lives here, with the now-playing caption,
// the mute mark and the transport commands.
class Form1 : public Window {
    Q_OBJECT
public:
    explicit Form1(std::unique_ptr<MediaDevice> device);
    ~Form1() override;

    void load() override;

    MediaDevice& MMControl1() { return *device_; }
    QLabel& Lblfilename() { return *lblFilename_; }
    LineShape& Line3() { return *line3_; }

    // The open-file dialog, then the chosen medium.
    void xOpen();
    // Mute on or off; the mute mark shows while muted.
    void XSilent();

    // The device's transport buttons; the cancel argument is never read.
    void DevicePrev(short cancel);
    void DevicePlay(short cancel);
    void DevicePause(short cancel);
    void DeviceStop(short cancel);

    // True while the window is not kept above others.
    bool NotOnTop = true;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void centreOnScreen();

    MediaDevice* device_;
    QLabel* lblFilename_;
    LineShape* line3_;
};

// The filters of the open-file dialog, in order, and the one shown first.
inline constexpr const char* kOpenDialogFilter =
    "AllFile|*.*|WavFile|*.wav|Mp3File|*.mp3|AviFile|*.avi|WmvFile|*.wmv|";
inline constexpr int kOpenDialogFilterIndex = 1;

} // namespace zelvora
