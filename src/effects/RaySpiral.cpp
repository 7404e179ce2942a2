/*
 * Advances the ray drawing one step per call. Each step draws one coloured ray from the centre.
 * When the counter lands exactly on a kPhases mark, the surface is cleared, the colour divisor is
 * switched and a new centre is picked.
 */
#include "effects/RaySpiral.h"

#include <array>
#include <cmath>

#include "base/Random.h"
#include "base/WholeNumber.h"
#include "effects/Palette.h"
#include "ui/LineSurface.h"

namespace zelvora {

namespace {

struct Phase {
    qint32 at;
    qint32 modulus;
};

// The colour rule taken at each phase change; the last also restarts the count.
constexpr std::array<Phase, 5> kPhases = {{
    {1000000, 8},
    {2000000, 6},
    {3000000, 8},
    {4000000, 12},
    {5000000, 6},
}};

} // namespace

void RaySpiral::newCentre(double range)
{
    centreX = WholeNumber(range * Rnd());
    centreY = WholeNumber(range * Rnd());
}

void RaySpiral::step(qint32 turn, LineSurface& surface)
{
    angle += turn;
    const double a = angle;
    surface.Line(QPointF(centreX, centreY), QPointF(kReach * std::sin(a), kReach * std::cos(a)),
                 PaletteColour(angle % colourModulus));
    for (const Phase& p : kPhases) {
        // Only exact equality counts. With a turn of 200, the first mark, 1000000, falls at step
        // 5000. A turn that does not divide a mark passes over it.
        if (angle != p.at)
            continue;
        surface.Cls();
        colourModulus = p.modulus;
        newCentre(kPhaseCentreRange);
        // Only the 5000000 entry resets the counter, so the phases repeat in the same order.
        if (&p == &kPhases.back())
            angle = 0;
        break;
    }
}

} // namespace zelvora
