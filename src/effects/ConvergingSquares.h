#pragma once

#include <array>
#include <functional>

#include <QColor>
#include <QPoint>
#include <QSizeF>

namespace zelvora {

class LineSurface;

// One run of nested quadrilaterals: the surface's own rectangle, whose
// corners each creep 1/2000 of the way towards the next corner at every
// step, drawn in a colour whose green part falls from 255 to 0. Every
// coordinate is made whole again after each move, so the figure stops
// shrinking once neighbouring corners are within about 1000 units.
class ConvergingSquares {
public:
    static constexpr int kSteps = 10000;

    // `size` is the surface's scale size; `red` the run's red part, 0–255.
    ConvergingSquares(QSizeF size, int red);

    // Takes the next step (the first call is step 1): the new green part and
    // the corners moved. Returns false, doing nothing, after step kSteps.
    bool step();

    int stepNumber() const { return step_; }
    // P1 … P4, clockwise from the top left at the start.
    const std::array<QPoint, 4>& corners() const { return corners_; }
    QColor colour() const { return QColor(red_, green_, 255); }

    // The four sides P1–P2, P2–P3, P3–P4 and P4–P1 in the current colour.
    void draw(LineSurface& surface) const;

private:
    std::array<QPoint, 4> corners_;
    int red_;
    int green_ = 255;
    int step_ = 0;
};

// A whole run on `surface`, its red part drawn from the program's random
// generator. `yield` runs before every step; when it returns false the run
// stops there (the surface may be gone).
void RunConvergingSquares(LineSurface& surface, const std::function<bool()>& yield);

} // namespace zelvora
