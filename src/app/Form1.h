#pragma once

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include <QPixmap>

#include "base/PacedTimer.h"
#include "effects/RaySpiral.h"
#include "platform/TrayIcon.h"
#include "ui/Window.h"

class QLabel;
class QTimer;

namespace zelvora {

class Label;
class LineShape;
class PictureBox;
class Player;
class WindowDrag;

// The main window: a painted skin cut to its own outline, with transparent
// hot-spots over the painted buttons. It drives the player and shows what it
// reports: the now-playing caption, the remaining time, the progress line and
// the mute mark.
class Form1 : public Window {
    Q_OBJECT
public:
    static constexpr int kHotSpots = 11;

    explicit Form1(Player& player);
    ~Form1() override;

    void load() override;

    // The skin becomes the window's face, size and shape. A skin of a single
    // colour leaves the window rectangular.
    void applySkin(const QImage& skin);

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

    // The transport.
    void DevicePrev();
    void DevicePlay();
    void DevicePause();
    void DeviceStop();

    // Shows the playlist window docked at this window's right edge, playing
    // through the list.
    void showPlaylist();
    // Shows the media folder window docked at this window's left edge.
    void OpenMuiscFolder();

    // A mouse message from the tray icon: a left-button press restores the
    // window's state, a double-click shows the window and a right-button
    // release pops up the tray menu.
    void trayMouseMessage(platform::TrayMessage message);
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

    // The last tray message, and whether one is being acted on.
    std::optional<platform::TrayMessage> TrayMessage;
    bool TrayBusy = false;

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

    void frameHotSpot(int index);
    void clearHotSpotFrames();
    void minimise();
    void endAtOnce();
    void closeSideWindows();

    void addTrayIcon();
    void deleteTrayIcon();
    void actOnTrayMessage();

    void showNowPlaying(const QString& fileName);
    void showStatus(qint32 lengthSecs, qint32 positionSecs);
    void showRemainingTime(const QString& caption);
    void drawProgress(qint32 lengthSecs, qint32 positionSecs);
    void seekOnRelease(Qt::MouseButton button, QPointF pos);

    void seedEffects();
    void openFullScreenEffect();

    Player& player_;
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
    RaySpiral spiral_;
    bool squaresRunning_ = false;
    bool minimised_ = false;
    // The length and position the remaining time and the progress line
    // show, in whole seconds; none before the first status.
    std::optional<std::pair<qint32, qint32>> shownStatus_;
};

// The filters of the open-file dialog, in order, and the one shown first.
inline constexpr const char* kOpenDialogFilter =
    "AllFile|*.*|WavFile|*.wav|Mp3File|*.mp3|AviFile|*.avi|WmvFile|*.wmv|";
inline constexpr int kOpenDialogFilterIndex = 1;

// A transparent hot-spot over a painted button: where it lies in twips (left,
// top, width, height), its tooltip, and what a click on it does. Programs
// that drive the player from outside aim at these rectangles too.
struct HotSpot {
    std::array<int, 4> twips;
    const char* tip;
    void (Form1::*action)();
};

inline constexpr std::array<HotSpot, Form1::kHotSpots> kHotSpotTable = {{
    {{240, 4200, 435, 345}, "打开文件", &Form1::xOpen},
    {{360, 3120, 375, 495}, "静音", &Form1::XSilent},
    {{360, 2400, 330, 495}, "选择音乐文件夹", &Form1::OpenMuiscFolder},
    {{360, 1800, 405, 420}, "播放列表", &Form1::showPlaylist},
    {{360, 1080, 450, 420}, "可视效果", &Form1::ToggleEffect},
    {{400, 360, 690, 420}, "最前端显示", &Form1::ToggleTopmost},
    {{1080, 1920, 150, 795}, "隐藏主工具栏", &Form1::WaiGuan1},
    {{1800, 4350, 375, 255}, "后退", &Form1::DevicePrev},
    {{2130, 4350, 375, 255}, "播放", &Form1::DevicePlay},
    {{3240, 4350, 375, 255}, "停止", &Form1::DeviceStop},
    {{2880, 4350, 375, 255}, "暂停", &Form1::DevicePause},
}};

} // namespace zelvora
