#include "app/Form1.h"

#include <QCursor>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "about/frmAbout.h"
#include "app/Form2.h"
#include "app/Program.h"
#include "app/SideWindows.h"
#include "base/Random.h"
#include "base/Services.h"
#include "base/TimerSwitch.h"
#include "effects/ConvergingSquares.h"
#include "effects/Form5.h"
#include "platform/TrayIcon.h"
#include "playback/Player.h"
#include "playback/StatusTick.h"
#include "ui/Colours.h"
#include "ui/FileDrops.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/LineShape.h"
#include "ui/PictureBox.h"
#include "ui/Skin.h"
#include "ui/Twips.h"
#include "ui/WindowDrag.h"

namespace zelvora {

namespace {

// The face is 401 × 312 pixels; the window takes the skin's own size at load.
const QSize kFaceSize(401, 312);
const QColor kBodyGreen(51, 255, 51);
// Where the painted round buttons under "-" and "+" begin, and the room the
// caption leaves before them.
constexpr int kRedButtonsLeft = 346;
constexpr int kCaptionGap = 2;
// How long a run of the squares may draw before it lets events through.
constexpr int kSquaresYieldMs = 5;

} // namespace

Form1::Form1(Player& player)
    : Window(nullptr, Qt::Window | Qt::FramelessWindowHint), player_(player)
{
    setWindowTitle(QStringLiteral("ZelvoraPlayer"));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_QuitOnClose, false);
    // The whole face is the skin; nothing needs clearing before it is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFont(SongFont(12));

    connect(&player_, &Player::nowPlaying, this, &Form1::showNowPlaying);
    connect(&player_, &Player::status, this, &Form1::showStatus);
    setAcceptDrops(true);

    drag_ = new WindowDrag(this);
    connect(drag_, &WindowDrag::finished, this, &DockSideWindows);

    createControls();

    // Both effect timers run from the window's creation; the load step turns
    // the squares off before their first tick can come.
    timer2_ = new PacedTimer(10, RaySpiral::kWakeMs, this);
    connect(timer2_, &PacedTimer::timeout, this, &Form1::spiralTick);
    timer2_->start();
    timer3_ = new QTimer(this);
    timer3_->setInterval(100);
    connect(timer3_, &QTimer::timeout, this, &Form1::squaresTick);
    timer3_->start();
}

Form1::~Form1() = default;

QLabel& Form1::Lblfilename() { return *lblFilename_; }

// Later controls lie above earlier ones: the hot-spots above the seek area,
// the lines above the screen.
void Form1::createControls()
{
    picMainSkin_ = new PictureBox(this, QStringLiteral("picMainSkin"),
                                  PxRect(7710, 0, 4695, 4215), Qt::white);
    picMainSkin_->hide();

    picture1_ = new PictureBox(this, QStringLiteral("Picture1"), PxRect(1260, 420, 4575, 3735),
                               Qt::black);
    picture1_->setAcceptDrops(true);
    connect(picture1_, &PictureBox::filesDropped, this, &DropOnMainWindow);
    connect(picture1_, &PictureBox::doubleClicked, this, &Form1::openFullScreenEffect);

    label4_ = new Label(this, QStringLiteral("Label4"), PxRect(1200, 4170, 4455, 195));
    connect(label4_, &Label::mouseReleased, this, &Form1::seekOnRelease);

    label3_ = new Label(this, QStringLiteral("Label3"), PxRect(5640, 0, 195, 360));
    label2_ = new Label(this, QStringLiteral("Label2"), PxRect(5280, 0, 195, 360));
    for (Label* corner : {label3_, label2_}) {
        corner->setFont(SongFont(24, true));
        corner->setAlignment(Qt::AlignCenter);
        SetColour(*corner, QPalette::WindowText, QColor(255, 0, 0));
    }
    label3_->setText(QStringLiteral("+"));
    label2_->setText(QStringLiteral("-"));
    connect(label3_, &Label::mouseMoved, this, [this] { label3_->setToolTip(QStringLiteral("关闭")); });
    connect(label2_, &Label::mouseMoved, this, [this] { label2_->setToolTip(QStringLiteral("最小化")); });
    connect(label3_, &Label::clicked, this, &Form1::endAtOnce);
    connect(label2_, &Label::clicked, this, &Form1::minimise);

    createHotSpots();

    lblFilename_ = new Label(this, QStringLiteral("Lblfilename"), PxRect(1200, 120, 90, 180));
    // The caption grows with the name playing, but stops short of the
    // painted buttons under "-" and "+": a long name ends in "…" there
    // rather than covering the buttons and taking their clicks.
    lblFilename_->setMaximumWidth(kRedButtonsLeft - kCaptionGap - lblFilename_->x());
    lblFilename_->setElided(true);

    label9_ = new Label(this, QStringLiteral("Label9"), PxRect(120, 120, 480, 240));
    label9_->setFont(SongFont(16));
    SetColour(*label9_, QPalette::WindowText, QColor(255, 255, 0));
    label9_->setText(QStringLiteral("泽沃"));

    line1_ = new LineShape(this, QLineF(1215, 4230, 5880, 4230), QColor(255, 0, 255), 1);
    line1_->setObjectName(QStringLiteral("Line1"));
    line2_ = new LineShape(this, QLineF(1220, 4230, 1215, 4230), QColor(255, 0, 0), 4,
                           LineShape::Pen::Inverting);
    line2_->setObjectName(QStringLiteral("Line2"));

    label10_ = new Label(this, QStringLiteral("Label10"), PxRect(4800, 4350, 300, 210));
    SetColour(*label10_, QPalette::WindowText, QColor(0, 0, 255));

    line3_ = new LineShape(this, QLineF(480, 3240, 675, 3480), QColor(255, 0, 0), 2);
    line3_->setObjectName(QStringLiteral("Line3"));

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(PxRect(6600, 3960, 480, 480));
    // The window's own icon, so the file is decoded once for both.
    image1_->setPixmap(windowIcon().pixmap(QSize(32, 32)));
}

void Form1::createHotSpots()
{
    for (int i = 0; i < kHotSpots; ++i) {
        const HotSpot& h = kHotSpotTable[i];
        const auto& t = h.twips;
        auto* spot = new Label(this, QStringLiteral("Label1_%1").arg(i),
                               PxRect(t[0], t[1], t[2], t[3]));
        connect(spot, &Label::clicked, this, h.action);
        connect(spot, &Label::mouseMoved, this, [this, i] { frameHotSpot(i); });
        hotSpots_[i] = spot;
    }
}

void Form1::load()
{
    applySkin(LoadSkinBitmap());
    closeSideWindows();
    addTrayIcon();
    seedEffects();
    centreOnScreen();
    line3_->hide();
    player_.setRestartAtEnd(false);
    NotOnTop = true;
}

void Form1::applySkin(const QImage& skin)
{
    picMainSkin_->setPicture(skin);
    background_ = QPixmap::fromImage(skin);
    setFixedSize(skin.isNull() ? kFaceSize : picMainSkin_->size());
    // A skin of a single colour gives no shape: the window stays rectangular.
    if (const auto region = MakeSkinRegion(picMainSkin_->surface()))
        setMask(*region);
    else
        clearMask();
    // The surface was only needed to read the shape from.
    picMainSkin_->setPicture(QImage());
}

void Form1::WaiGuan1()
{
    setMask(QRegion(WaiGuanPolygon(), Qt::OddEvenFill) & QRegion(rect()));
}

// Side windows left from an earlier main window close, and so save what they
// hold; none is made here.
void Form1::closeSideWindows()
{
    if (frmAbout* window = aboutIfExists())
        window->close();
    CloseFolderWindow();
    ClosePlaylist();
}

void Form1::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
}

void Form1::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (background_.isNull())
        painter.fillRect(event->rect(), kBodyGreen);
    else
        painter.drawPixmap(event->rect(), background_, event->rect());
}

void Form1::addTrayIcon()
{
    if (!tray_) {
        tray_ = new platform::TrayIcon(
            this, windowIcon(), QStringLiteral("泽沃播放器"),
            [this](platform::TrayMessage message) { trayMouseMessage(message); });
        // Where the desktop's tray shows the icon's menu by itself, the
        // menu's window is made now, with the icon, rather than at the first
        // pop-up; it stays hidden all the same.
        if (tray_->wantsHostMenu())
            tray_->setHostMenu(&form2().xMenu());
    }
    tray_->add();
}

void Form1::deleteTrayIcon()
{
    if (tray_)
        tray_->remove();
}

bool Form1::trayIconShown() const { return tray_ && tray_->shown(); }

// A move over the window's own surface, where no control lies.
void Form1::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    clearHotSpotFrames();
}

// Acted on unless another message is still being handled (the tray menu may
// be open); the hot-spots' frames go in every case.
void Form1::trayMouseMessage(platform::TrayMessage message)
{
    TrayMessage = message;
    if (!TrayBusy) {
        TrayBusy = true;
        actOnTrayMessage();
        TrayBusy = false;
    }
    clearHotSpotFrames();
}

void Form1::actOnTrayMessage()
{
    switch (*TrayMessage) {
    case platform::TrayMessage::LeftButtonDown:
        setMinimised(false);
        break;
    case platform::TrayMessage::LeftDoubleClick:
        show();
        break;
    case platform::TrayMessage::RightButtonUp:
        services().popUpMenu(form2().xMenu(), QCursor::pos());
        break;
    }
}

// A press of any button on the window's own surface drags the window; when it
// is let go, the side windows are docked at its edges again.
void Form1::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    drag_->begin(*event);
}

// Closed from outside the program: the tray icon goes with the window.
void Form1::closing() { deleteTrayIcon(); }

void Form1::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(event); }
void Form1::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(event); }

void Form1::dropEvent(QDropEvent* event)
{
    if (const QStringList paths = TakeFileDrop(event); !paths.isEmpty())
        DropOnMainWindow(paths);
}

// The hot-spot means "play through the list": the playlist's first use turns
// restarting on, and this turns it off again.
void Form1::showPlaylist()
{
    ShowPlaylist();
    player_.setRestartAtEnd(false);
}

void Form1::frameHotSpot(int index)
{
    hotSpots_[index]->setToolTip(QString::fromUtf8(kHotSpotTable[index].tip));
    for (int j = 0; j < kHotSpots; ++j) {
        if (j != index)
            hotSpots_[j]->setBorder(false);
    }
    hotSpots_[index]->setBorder(true);
}

void Form1::clearHotSpotFrames()
{
    for (Label* spot : hotSpots_)
        spot->setBorder(false);
}

// Out of sight, the effects stop until the effects hot-spot or the tray
// menu's restore starts one again.
void Form1::minimise()
{
    timer2_->stop();
    timer3_->stop();
    hideToTray();
}

void Form1::hideToTray()
{
    // With no tray icon to bring it back, a hidden window would be lost to
    // the user; it waits in the task bar instead.
    if (!services().systemTrayAvailable()) {
        services().showInTaskList(this);
        setMinimised(true);
        return;
    }
    // Iconified into the task bar while there was no tray: it is restored
    // before it goes, so that it is not shown iconified later.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
    minimised_ = true;
}

// On X a hidden window is withdrawn, and the window manager keeps no state
// for it. Asking to iconify the window and then unmapping it races the
// window manager, and asking Qt to restore a hidden window maps it behind
// the widget's back with the iconic hint still set: either way the window
// can stay iconified where nothing leads back to it. So the state of a
// hidden window is only kept here, and given to the window as it shows.
void Form1::setMinimised(bool minimised)
{
    minimised_ = minimised;
    if (!isVisible())
        return;
    setWindowState(minimised ? windowState() | Qt::WindowMinimized
                             : windowState() & ~Qt::WindowMinimized);
}

// Runs before the window is mapped. Iconifying a window that is not mapped
// only sets the hint it is mapped with.
void Form1::showEvent(QShowEvent* event)
{
    if (!event->spontaneous() && minimised_)
        setWindowState(windowState() | Qt::WindowMinimized);
    Window::showEvent(event);
}

// The window manager iconifies and restores a shown window as the user asks.
void Form1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isVisible())
        minimised_ = windowState() & Qt::WindowMinimized;
    Window::changeEvent(event);
}

void Form1::ToggleTopmost()
{
    if (NotOnTop) {
        NotOnTop = false;
        setKeptAbove(true);
    } else {
        setKeptAbove(false);
        NotOnTop = true;
    }
}

// The spiral starts from wherever its counter stands, with the first colour
// rule and a new centre; the squares wait for the effects hot-spot.
void Form1::seedEffects()
{
    EffectClicks = 1;
    Randomize();
    spiral_.colourModulus = 15;
    spiral_.newCentre(4000);
    timer3_->stop();
}

void Form1::QuXian1() { spiral_.step(100, *picture1_); }

// A trip through the event loop costs more than a step of the run, so the
// run lets events through only once a few milliseconds of steps have been
// drawn: the program stays as responsive, and a run takes a fraction of the
// processor it would if it yielded before every step.
void Form1::QuXian2()
{
    QPointer<Form1> self(this);
    QElapsedTimer sinceYield; // not started: the first step yields
    RunConvergingSquares(*picture1_, [&self, &sinceYield] {
        if (sinceYield.isValid() && sinceYield.elapsed() < kSquaresYieldMs)
            return true;
        QCoreApplication::processEvents();
        sinceYield.start();
        return !self.isNull();
    });
}

void Form1::spiralTick() { QuXian1(); }

void Form1::squaresTick()
{
    if (squaresRunning_)
        return;
    squaresRunning_ = true;
    QPointer<Form1> self(this);
    QuXian2();
    if (self)
        squaresRunning_ = false;
}

void Form1::ToggleEffect()
{
    picture1_->show();
    picture1_->Cls();
    // The counter wraps past 32,767 to -32,768, which keeps the parity
    // alternating; parity is read from the low bit, which negative values
    // share with positive ones.
    EffectClicks = static_cast<qint16>(EffectClicks + 1);
    const bool spiral = (EffectClicks & 1) != 0;
    SetEnabled(*timer2_, spiral);
    SetEnabled(*timer3_, !spiral);
}

// The full-screen drawing takes over from the window, which hides; its own
// effects go on drawing into the screen area meanwhile.
void Form1::openFullScreenEffect()
{
    Randomize();
    hide();
    ShowFullScreenEffect();
    connect(form5IfExists(), &Form5::mainWindowWanted, this, &QWidget::show, Qt::UniqueConnection);
}

void Form1::endAtOnce()
{
    deleteTrayIcon();
    EndProgram();
}

void Form1::OpenMuiscFolder() { zelvora::OpenMuiscFolder(); }

void Form1::xOpen()
{
    player_.setRestartAtEnd(false);
    const bool ticking = player_.ticking();
    player_.setTicking(false);
    const QString chosen = services().chooseMediaFile(
        this, QString::fromLatin1(kOpenDialogFilter), kOpenDialogFilterIndex);
    if (chosen.isEmpty()) {
        // Cancel leaves the medium and its caption alone.
        player_.setTicking(ticking);
        return;
    }
    player_.open(chosen);
}

void Form1::XSilent()
{
    // isHidden, not isVisible: the mark keeps its state while the window
    // itself is hidden in the tray.
    if (!line3_->isHidden()) {
        player_.setMuted(false);
        line3_->hide();
    } else {
        player_.setMuted(true);
        line3_->show();
    }
}

void Form1::DevicePrev() { player_.prev(); }
void Form1::DevicePlay() { player_.play(); }
void Form1::DevicePause() { player_.pause(); }
void Form1::DeviceStop() { player_.stop(); }

void Form1::showNowPlaying(const QString& fileName)
{
    lblFilename_->setText(NowPlayingCaption(fileName));
    lblFilename_->adjustSize();
}

// Twenty ticks a second bring the same whole seconds, which show the same
// caption and line; only a tick that moved one of them redraws anything.
void Form1::showStatus(qint32 lengthSecs, qint32 positionSecs)
{
    const std::pair status(lengthSecs, positionSecs);
    if (shownStatus_ == status)
        return;
    shownStatus_ = status;
    showRemainingTime(RemainingTimeCaption(lengthSecs, positionSecs));
    drawProgress(lengthSecs, positionSecs);
}

// The label sizes itself to its caption, so that "12.34" shows whole. A
// caption that stays the same (as another length and position may give)
// changes nothing on screen.
void Form1::showRemainingTime(const QString& caption)
{
    if (caption == label10_->text())
        return;
    label10_->setText(caption);
    label10_->adjustSize();
}

void Form1::drawProgress(qint32 lengthSecs, qint32 positionSecs)
{
    QLineF l = line2_->line();
    l.setP2(QPointF(line1_->line().x1() + ProgressReachTwips(lengthSecs, positionSecs), l.y2()));
    line2_->setLine(l);
}

void Form1::seekOnRelease(Qt::MouseButton button, QPointF pos)
{
    if (button != Qt::LeftButton)
        return;
    const double xTwips = pos.x() * kTwipsPerPixel;
    player_.seekToPlaceIn([xTwips](qint32 lengthMs) { return SeekTargetMs(xTwips, lengthMs); });
}

} // namespace zelvora
