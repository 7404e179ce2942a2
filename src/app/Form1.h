#pragma once

#include <array>
#include <memory>

#include <QPixmap>

#include "app/PacedTimer.h"
#include "app/Window.h"
#include "effects/RaySpiral.h"

class QLabel;
class QTimer;

namespace zelvora {

class Label;
class LineShape;
class MediaDevice;
class PictureBox;
class WindowDrag;

namespace platform {
class TrayIcon;
}

// The main window: a painted skin cut to its own outline, with transparent
// hot-spots over the painted buttons. The media device lives here, with the
// now-playing caption, the progress line and the mute mark.
class Form1 : public Window {
    Q_OBJECT
public:
    static constexpr int kHotSpots = 11;

    explicit Form1(std::unique_ptr<MediaDevice> device);
    ~Form1() override;

    void load() override;

    // The skin becomes the window's face, size and shape. A skin of a single
    // colour leaves the window rectangular.
    void applySkin(const QImage& skin);

    MediaDevice& MMControl1() { return *device_; }
    QTimer& statusTicks() { return *statusTicks_; }
    PictureBox& picMainSkin() { return *picMainSkin_; }
    PictureBox& Picture1() { return *picture1_; }
    Label& Label1(int index) { return *hotSpots_.at(index); }
    Label& Label2() { return *label2_; }
    Label& Label3() { return *label3_; }
    Label& Label4() { return *label4_; }
    Label& Label9() { return *label9_; }
    Label& Label10() { return *label10_; }
    QLabel& Lblfilename();
    LineShape& Line1() { return *line1_; }
    LineShape& Line2() { return *line2_; }
    LineShape& Line3() { return *line3_; }
    QLabel& Image1() { return *image1_; }

    // The open-file dialog, then the chosen medium.
    void xOpen();
    // Mute on or off; the mute mark shows while muted.
    void XSilent();
    // Gives the window the fixed polygon shape without the tool column.
    void WaiGuan1();

    // The device's transport buttons; the cancel argument is never read.
    void DevicePrev(short cancel);
    void DevicePlay(short cancel);
    void DevicePause(short cancel);
    void DeviceStop(short cancel);

    // The device's status event: follows the medium, and at its end starts
    // it again or draws another from the playlist.
    void statusTick();

    // A mouse message from the tray icon, by its number: a left-button press
    // restores the window's state, a double-click shows the window and a
    // right-button release pops up the tray menu.
    void trayMouseMessage(int message);
    bool trayIconShown() const;

    // Minimised and hidden, leaving the tray icon as the way back; where the
    // desktop has no tray, minimised into the task bar instead.
    void hideToTray();

    // The window's state: minimised or normal. A shown window is iconified
    // or not accordingly; a hidden one only keeps the state for its next
    // showing (see setMinimised).
    bool isMinimised() const { return minimised_; }
    void setMinimised(bool minimised);

    // Keeps the window above all others, or lets it be covered again.
    void ToggleTopmost();

    // The screen area's effects: Timer2 steps the spiral (QuXian1) and
    // Timer3 runs the converging squares (QuXian2). Both keep drawing into
    // the area's image while the window is out of sight. The spiral's steps
    // fall due every 10 ms but are drawn a few at a time: the screen shows
    // new lines only a few times a second, and waking the program a hundred
    // times a second would only cost the processor.
    PacedTimer& Timer2() { return *timer2_; }
    QTimer& Timer3() { return *timer3_; }
    // One ray of the spiral.
    void QuXian1();
    // One whole run of the converging squares. It lets every other event be
    // handled between its steps, and stops early if the window goes.
    void QuXian2();
    // The timers' ticks. A squares tick that falls due while a run is
    // letting events through is dropped, so runs never nest.
    void spiralTick();
    void squaresTick();
    // Switches between the spiral and the squares on a cleared area.
    void ToggleEffect();

    // The spiral's step counter (also its angle in radians), its centre in
    // twips and the divisor that picks each ray's colour.
    qint32& SpiralAngle() { return spiral_.angle; }
    qint32& SpiralCentreX() { return spiral_.centreX; }
    qint32& SpiralCentreY() { return spiral_.centreY; }
    qint32& SpiralColourModulus() { return spiral_.colourModulus; }
    // Effect switches plus one: odd selects the spiral, even the squares.
    qint16 EffectClicks = 0;

    // True while the window is not kept above others.
    bool NotOnTop = true;

    // The last mouse message decoded, and whether one is being acted on.
    qint32 TrayMessage = 0;
    bool TrayBusy = false;

    // The medium's length and position in whole seconds, as the last status
    // tick read them.
    qint32 LengthSecs = 0;
    qint32 PositionSecs = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closing() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createHotSpots();
    void centreOnScreen();

    void runHotSpot(int index);
    void frameHotSpot(int index);
    void clearHotSpotFrames();
    void minimise();
    void endAtOnce();
    void closeSideWindows();

    void addTrayIcon();
    void deleteTrayIcon();
    void windowMouseMove(qint32 xPixels);
    void actOnTrayMessage();
    void dockSideWindows();

    void playNextAtEnd();
    void showRemainingTime(const QString& caption);
    void drawProgress(qint32 lengthSecs, qint32 positionSecs);
    void seekOnRelease(Qt::MouseButton button, QPointF pos);

    // Shows the media folder window docked at this window's left edge.
    void OpenMuiscFolder();

    void seedEffects();
    void openFullScreenEffect();

    MediaDevice* device_;
    QPixmap background_;
    PictureBox* picMainSkin_;
    PictureBox* picture1_;
    std::array<Label*, kHotSpots> hotSpots_{};
    Label* label2_;
    Label* label3_;
    Label* label4_;
    Label* label9_;
    Label* label10_;
    Label* lblFilename_;
    LineShape* line1_;
    LineShape* line2_;
    LineShape* line3_;
    QLabel* image1_;
    platform::TrayIcon* tray_ = nullptr;
    WindowDrag* drag_;
    PacedTimer* timer2_;
    QTimer* timer3_;
    QTimer* statusTicks_;
    RaySpiral spiral_;
    bool squaresRunning_ = false;
    bool minimised_ = false;
};

// The filters of the open-file dialog, in order, and the one shown first.
inline constexpr const char* kOpenDialogFilter =
    "AllFile|*.*|WavFile|*.wav|Mp3File|*.mp3|AviFile|*.avi|WmvFile|*.wmv|";
inline constexpr int kOpenDialogFilterIndex = 1;

// The hot-spots' rectangles in twips (left, top, width, height), by index.
// Programs that drive the player from outside aim at these too.
inline constexpr std::array<std::array<int, 4>, Form1::kHotSpots> kHotSpotTwips = {{
    {240, 4200, 435, 345},  // open file
    {360, 3120, 375, 495},  // mute
    {360, 2400, 330, 495},  // media folder
    {360, 1800, 405, 420},  // playlist
    {360, 1080, 450, 420},  // effects
    {400, 360, 690, 420},   // keep on top
    {1080, 1920, 150, 795}, // hide the tool column
    {1800, 4350, 375, 255}, // back
    {2130, 4350, 375, 255}, // play
    {3240, 4350, 375, 255}, // stop
    {2880, 4350, 375, 255}, // pause
}};

// The hot-spots' tooltips, by index.
inline constexpr std::array<const char*, Form1::kHotSpots> kHotSpotTips = {
    "打开文件", "静音", "选择音乐文件夹", "播放列表", "可视效果", "最前端显示",
    "隐藏主工具栏", "后退", "播放", "停止", "暂停",
};

} // namespace zelvora
