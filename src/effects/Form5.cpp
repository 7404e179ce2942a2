#include "effects/Form5.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "base/Random.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

namespace zelvora {

namespace {

// The drawing's state lives as long as the program, not the window.
RaySpiral& drawingState()
{
    static RaySpiral state;
    return state;
}

WindowSlot<Form5>& slot()
{
    static WindowSlot<Form5> s([] { return new Form5(drawingState()); });
    return s;
}

} // namespace

Form5& form5() { return slot().get(); }
Form5* form5IfExists() { return slot().ifExists(); }

void ShowFullScreenEffect()
{
    form5().bringForward();
}

void DiscardFullScreenWindow()
{
    slot().discard();
    drawingState() = RaySpiral();
}

Form5::Form5(RaySpiral& drawing)
    : Window(nullptr, Qt::Window | Qt::FramelessWindowHint), drawing_(drawing)
{
    setWindowTitle(QStringLiteral("Form5"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keys come to the window itself: nothing on it takes the focus.
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(PxRect(0, 0, 4680, 3090));

    surface_ = new PictureBox(this, QStringLiteral("Form5Surface"), rect(), Qt::black);
    connect(surface_, &PictureBox::doubleClicked, this, &Form5::backToMainWindow);

    // Rays fall due every 10 ms and are drawn a few at a time, as on the
    // main window's screen area.
    timer1_ = new PacedTimer(10, RaySpiral::kWakeMs, this);
    connect(timer1_, &PacedTimer::timeout, this, &Form5::timer1Tick);
    timer1_->start();
}

Form5::~Form5() = default;

void Form5::load()
{
    // The window manager's full-screen state puts the window over the
    // desktop's panels too, where a maximised one would stop at them.
    // Without a window manager nobody honours the state, and the window's
    // own geometry covers the whole screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    setWindowState(Qt::WindowFullScreen);
    Randomize();
    drawing_.colourModulus = 6;
    drawing_.newCentre(10000);
}

void Form5::timer1Tick() { drawing_.step(200, *surface_); }

void Form5::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Escape)
        close();
}

void Form5::resizeEvent(QResizeEvent*) { surface_->setGeometry(rect()); }

void Form5::backToMainWindow()
{
    emit mainWindowWanted();
    close();
}

} // namespace zelvora
