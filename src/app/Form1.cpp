#include "app/Form1.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "app/LineShape.h"
#include "app/Program.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "playback/MediaDevice.h"
#include "playback/Transport.h"

namespace zelvora {

namespace {
// The main window's face is 401 × 312 pixels.
constexpr int kFaceWidth = 401;
constexpr int kFaceHeight = 312;
const QColor kBodyGreen(51, 255, 51);
} // namespace

Form1::Form1(std::unique_ptr<MediaDevice> device)
    : Window(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("ZelvoraPlayer"));
    setAttribute(Qt::WA_QuitOnClose, false);

    device_ = device.release();
    device_->setParent(this);
    connect(device_, &MediaDevice::prevClick, this, &Form1::DevicePrev);
    connect(device_, &MediaDevice::playClick, this, &Form1::DevicePlay);
    connect(device_, &MediaDevice::pauseClick, this, &Form1::DevicePause);
    connect(device_, &MediaDevice::stopClick, this, &Form1::DeviceStop);

    lblFilename_ = new QLabel(this);
    lblFilename_->setObjectName(QStringLiteral("Lblfilename"));
    // Its design size. It grows to fit its caption when a medium is
    // published; a size given now also spares the start-up the font metrics.
    lblFilename_->setGeometry(Px(1200), Px(120), Px(90), Px(180));
    lblFilename_->setAttribute(Qt::WA_TranslucentBackground);

    line3_ = new LineShape(this, QLineF(480, 3240, 675, 3480), QColor(255, 0, 0), 2);
    line3_->setObjectName(QStringLiteral("Line3"));
}

Form1::~Form1() = default;

void Form1::load()
{
    setFixedSize(kFaceWidth, kFaceHeight);
    centreOnScreen();
    line3_->hide();
    RestartAtEnd = false;
    NotOnTop = true;
}

void Form1::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBodyGreen);
}

void Form1::xOpen()
{
    RestartAtEnd = false;
    const int ticking = device_->statusInterval();
    device_->setStatusInterval(0);
    const QString chosen = services().chooseMediaFile(
        this, QString::fromLatin1(kOpenDialogFilter), kOpenDialogFilterIndex);
    if (chosen.isEmpty()) {
        // Cancel leaves the medium and its caption alone.
        device_->setStatusInterval(ticking);
        return;
    }
    OpenMedia(*device_, chosen);
    ShowNowPlaying(*device_, *lblFilename_);
}

void Form1::XSilent()
{
    // isHidden, not isVisible: the mark keeps its state while the window
    // itself is hidden in the tray.
    if (!line3_->isHidden()) {
        device_->setSilent(false);
        line3_->hide();
    } else {
        device_->setSilent(true);
        line3_->show();
    }
}

void Form1::DevicePrev(short) { device_->Command(QStringLiteral("prev")); }
void Form1::DevicePlay(short) { device_->Command(QStringLiteral("play")); }
void Form1::DevicePause(short) { device_->Command(QStringLiteral("pause")); }
void Form1::DeviceStop(short) { device_->Command(QStringLiteral("stop")); }

} // namespace zelvora
