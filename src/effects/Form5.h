#pragma once

#include "base/PacedTimer.h"
#include "effects/RaySpiral.h"
#include "ui/Window.h"

namespace zelvora {

class PictureBox;

// The full-screen drawing: a black borderless window over the whole screen
// on which rays turn by 200 radians per tick of Timer1 (10 ms). Esc closes
// it; a double-click brings the main window back and closes it.
//
// Its drawing state outlives the window: closing destroys the window and its
// timer, and the next opening's load step picks a new colour rule and centre
// but goes on counting from where the last one stopped.
class Form5 : public Window {
    Q_OBJECT
public:
    explicit Form5(RaySpiral& drawing);
    ~Form5() override;

    // Full screen, with a fresh random sequence, colour rule 6 and a centre
    // anywhere in 10000 × 10000 twips.
    void load() override;

    PacedTimer& Timer1() { return *timer1_; }
    // One ray.
    void timer1Tick();

    // The step counter (also the angle in radians), the centre in twips and
    // the divisor that picks each ray's colour.
    qint32& FsAngle() { return drawing_.angle; }
    qint32& FsCentreX() { return drawing_.centreX; }
    qint32& FsCentreY() { return drawing_.centreY; }
    qint32& FsColourModulus() { return drawing_.colourModulus; }

    // What the window shows.
    PictureBox& surface() { return *surface_; }

signals:
    // A double-click asks for the main window back; the window then closes.
    void mainWindowWanted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void backToMainWindow();

    RaySpiral& drawing_;
    PictureBox* surface_;
    PacedTimer* timer1_;
};

// The full-screen window, brought into being (hidden) by the first use.
Form5& form5();
Form5* form5IfExists();

// Shows the full-screen window and brings it forward; a closed one comes
// into being and runs its load step first.
void ShowFullScreenEffect();

// Destroys the window without its closing step and forgets its drawing
// state, as at the program's start (see DiscardWindows).
void DiscardFullScreenWindow();

} // namespace zelvora
