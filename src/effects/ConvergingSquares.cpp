#include "effects/ConvergingSquares.h"

#include "base/Random.h"
#include "base/WholeNumber.h"
#include "ui/LineSurface.h"

namespace zelvora {

namespace {

// 1/2000 of the way from `from` towards `to`, made whole at once.
int creep(int from, int to) { return WholeNumber(from + (to - from) / 2000.0); }

} // namespace

ConvergingSquares::ConvergingSquares(QSizeF size, int red) : red_(red)
{
    const int w = WholeNumber(size.width());
    const int h = WholeNumber(size.height());
    corners_ = {QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(0, h)};
}

bool ConvergingSquares::step()
{
    if (step_ >= kSteps)
        return false;
    ++step_;
    green_ = WholeNumber(255 - step_ * 255.0 / kSteps);
    // Each corner moves towards its neighbour as that neighbour stood at the
    // start of the step; the last one towards the first's old place.
    const QPoint first = corners_[0];
    for (size_t k = 0; k < corners_.size(); ++k) {
        QPoint& p = corners_[k];
        const QPoint next = k + 1 < corners_.size() ? corners_[k + 1] : first;
        p = QPoint(creep(p.x(), next.x()), creep(p.y(), next.y()));
    }
    return true;
}

void ConvergingSquares::draw(LineSurface& surface) const
{
    const QColor c = colour();
    for (size_t k = 0; k < corners_.size(); ++k)
        surface.Line(corners_[k], corners_[(k + 1) % corners_.size()], c);
}

void RunConvergingSquares(LineSurface& surface, const std::function<bool()>& yield)
{
    const QSizeF size = surface.scaleSize();
    ConvergingSquares run(size, WholeNumber(Rnd() * 255));
    while (run.stepNumber() < ConvergingSquares::kSteps) {
        if (!yield())
            return;
        run.step();
        run.draw(surface);
    }
}

} // namespace zelvora
