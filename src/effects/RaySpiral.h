#pragma once

#include <QtGlobal>

namespace zelvora {

class LineSurface;

// A drawing of rays from one centre whose direction turns a fixed number of
// radians per step. The step counter is also the angle. Every million of it
// the surface is cleared and a new colour rule and centre are taken; the
// counter starts again from 0 after five million.
struct RaySpiral {
    // The drawings' steps fall due every 10 ms; the program wakes this often
    // to draw those that have, as often as a picture box shows new lines.
    static constexpr int kWakeMs = 150;

    // Every ray ends this many twips from the surface's top-left corner,
    // always far outside any area the program draws on, so the area's edges
    // cut each ray off.
    static constexpr double kReach = 50000;
    // New centres after a phase change lie in 0 … this, in twips.
    static constexpr double kPhaseCentreRange = 4000;

    qint32 angle = 0;
    qint32 centreX = 0;
    qint32 centreY = 0;
    // Each ray takes palette entry (angle mod colourModulus); the owner's
    // load step sets it before the first step.
    qint32 colourModulus = 0;

    // A new centre, x then y, each the whole number of `range` × a fresh
    // value of the program's random generator.
    void newCentre(double range);

    // Turns by `turn` radians and draws the ray from the centre to the point
    // kReach away at that angle from the surface's origin. At a phase change
    // the surface is cleared afterwards, so the step leaves it empty.
    void step(qint32 turn, LineSurface& surface);
};

} // namespace zelvora
