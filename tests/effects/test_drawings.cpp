// The two line drawings on their own, run on a surface that records lines
// instead of pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "base/Random.h"
#include "base/WholeNumber.h"
#include "effects/ConvergingSquares.h"
#include "effects/Palette.h"
#include "effects/RaySpiral.h"
#include "effects/RecordingSurface.h"

using namespace zelvora;
using fakes::RecordingSurface;

namespace {

int paletteEntry(QColor c)
{
    for (int e = 0; e < 16; ++e) {
        if (PaletteColour(e) == c)
            return e;
    }
    return -1;
}

TEST(WholeNumber, HalvesGoToTheEvenNeighbour)
{
    const std::pair<double, qint32> cases[] = {
        {2.5, 2},   {3.5, 4},        {-2.5, -2},      {229.5, 230}, {127.5, 128},
        {0.49, 0},  {4572.7125, 4573}, {1e12, INT32_MAX}, {-1e12, INT32_MIN},
    };
    for (const auto& [value, whole] : cases)
        EXPECT_EQ(WholeNumber(value), whole) << value;
}

TEST(Palette, HoldsTheSixteenFixedColours)
{
    EXPECT_EQ(PaletteColour(0), QColor(0, 0, 0));
    EXPECT_EQ(PaletteColour(2), QColor(0, 128, 0));
    EXPECT_EQ(PaletteColour(4), QColor(128, 0, 0));
    EXPECT_EQ(PaletteColour(5), QColor(128, 0, 128));
    EXPECT_EQ(PaletteColour(7), QColor(192, 192, 192));
    EXPECT_EQ(PaletteColour(8), QColor(128, 128, 128));
    EXPECT_EQ(PaletteColour(10), QColor(0, 255, 0));
    EXPECT_EQ(PaletteColour(15), QColor(255, 255, 255));
}

// With the first colour rule the spiral's rays take entries 10, 5 and 0, each
// from the centre to the point 50,000 twips from the origin at its angle.
TEST(RaySpiral, FirstRaysTakeTheirColoursAndReachFarOutside)
{
    RaySpiral s;
    s.colourModulus = 15;
    s.centreX = 1234;
    s.centreY = 3999;
    RecordingSurface surface;
    for (int i = 0; i < 4; ++i)
        s.step(100, surface);

    ASSERT_EQ(surface.strokes.size(), 4);
    const int expected[] = {10, 5, 0, 10};
    for (int i = 0; i < 4; ++i) {
        const auto& stroke = surface.strokes[i];
        EXPECT_EQ(paletteEntry(stroke.colour), expected[i]) << i;
        EXPECT_EQ(stroke.line.p1(), QPointF(1234, 3999));
        const double a = 100.0 * (i + 1);
        EXPECT_NEAR(stroke.line.x2(), 50000 * std::sin(a), 1e-6);
        EXPECT_NEAR(stroke.line.y2(), 50000 * std::cos(a), 1e-6);
    }
    EXPECT_EQ(s.angle, 400);
}

// A whole cycle of 50,000 steps: each phase change clears right after the
// line drawn with the old rule, takes the next rule and a centre in
// 0–4000, and the last one starts the count again.
TEST(RaySpiral, PhasesFollowTheTableAndWrapAfterFiveMillion)
{
    RaySpiral s;
    s.colourModulus = 15;
    RecordingSurface surface;
    std::vector<qint32> moduli;
    std::vector<std::set<int>> entriesPerPhase(1);
    for (int i = 1; i <= 50000; ++i) {
        const qint64 strokesBefore = surface.strokes.size();
        s.step(100, surface);
        const auto& ray = surface.strokes[strokesBefore];
        ASSERT_FALSE(ray.isClear());
        entriesPerPhase.back().insert(paletteEntry(ray.colour));
        const bool cleared = surface.strokes.size() == strokesBefore + 2;
        ASSERT_EQ(cleared, i % 10000 == 0) << "step " << i;
        if (cleared) {
            EXPECT_TRUE(surface.strokes.back().isClear());
            moduli.push_back(s.colourModulus);
            EXPECT_GE(s.centreX, 0);
            EXPECT_LE(s.centreX, 4000);
            EXPECT_GE(s.centreY, 0);
            EXPECT_LE(s.centreY, 4000);
            entriesPerPhase.emplace_back();
        }
    }
    EXPECT_EQ(moduli, (std::vector<qint32>{8, 6, 8, 12, 6}));
    EXPECT_EQ(s.angle, 0);

    // Each rule gives a short fixed cycle of entries.
    EXPECT_EQ(entriesPerPhase[0], (std::set<int>{10, 5, 0}));
    EXPECT_EQ(entriesPerPhase[1], (std::set<int>{4, 0}));
    EXPECT_EQ(entriesPerPhase[2], (std::set<int>{4, 2, 0}));
    EXPECT_EQ(entriesPerPhase[3], (std::set<int>{4, 0}));
    EXPECT_EQ(entriesPerPhase[4], (std::set<int>{4, 8, 0}));

    // After the wrap the first phase runs with the rule of 6.
    s.step(100, surface);
    EXPECT_EQ(s.angle, 100);
    EXPECT_EQ(s.colourModulus, 6);
}

TEST(RaySpiral, NewCentresAreWholeNumbersInTheirRange)
{
    RaySpiral s;
    for (int i = 0; i < 500; ++i) {
        s.newCentre(10000);
        ASSERT_GE(s.centreX, 0);
        ASSERT_LE(s.centreX, 10000);
        ASSERT_GE(s.centreY, 0);
        ASSERT_LE(s.centreY, 10000);
    }
}

// Runs the squares to the end, keeping the corners and colour after each step.
struct SquaresTrace {
    std::vector<std::array<QPoint, 4>> corners{{}}; // [0] unused: steps are 1-based
    std::vector<QColor> colours{QColor()};
    int lastMove = 0;

    explicit SquaresTrace(QSizeF size)
    {
        ConvergingSquares run(size, 7);
        while (run.step()) {
            if (run.corners() != corners.back())
                lastMove = run.stepNumber();
            corners.push_back(run.corners());
            colours.push_back(run.colour());
        }
    }
};

TEST(ConvergingSquares, CornersCreepInwardsAndComeToRest)
{
    const SquaresTrace t(QSizeF(4575, 3735));
    ASSERT_EQ(t.corners.size(), 10001u);
    const std::array<QPoint, 4> afterStep1 = {QPoint(2, 0), QPoint(4575, 2), QPoint(4573, 3735),
                                              QPoint(0, 3733)};
    EXPECT_EQ(t.corners[1], afterStep1);
    EXPECT_EQ(t.lastMove, 1885);
    const std::array<QPoint, 4> atRest = {QPoint(2384, 868), QPoint(3190, 1868),
                                          QPoint(2190, 2866), QPoint(1384, 1866)};
    EXPECT_EQ(t.corners[1885], atRest);
    EXPECT_EQ(t.corners[10000], atRest);
}

TEST(ConvergingSquares, GreenFallsFrom255To0WithHalvesToEven)
{
    const SquaresTrace t(QSizeF(4575, 3735));
    const std::pair<int, int> cases[] = {{1, 255}, {1000, 230}, {5000, 128}, {10000, 0}};
    for (const auto& [step, green] : cases) {
        EXPECT_EQ(t.colours[step], QColor(7, green, 255)) << "step " << step;
    }
}

// A run yields before each of its 10,000 steps and draws the four sides after
// it, all in the one red it drew from the program's generator; when the yield
// says the surface is gone, nothing more is drawn.
TEST(ConvergingSquares, RunYieldsBeforeEveryStepAndStopsWhenTold)
{
    SeedRandom(11);
    const int red = WholeNumber(Rnd() * 255);
    SeedRandom(11);
    RecordingSurface surface;
    int yields = 0;
    std::vector<qint64> strokesAtYield;
    RunConvergingSquares(surface, [&] {
        ++yields;
        strokesAtYield.push_back(surface.strokes.size());
        return true;
    });
    EXPECT_EQ(yields, 10000);
    EXPECT_EQ(surface.strokes.size(), 40000);
    EXPECT_EQ(strokesAtYield.front(), 0);
    EXPECT_EQ(strokesAtYield.back(), 39996);

    // Step 1's sides, in order, in (red, 255, 255); the last step's in
    // (red, 0, 255).
    const QPointF p[] = {{2, 0}, {4575, 2}, {4573, 3735}, {0, 3733}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(surface.strokes[k].line, QLineF(p[k], p[(k + 1) % 4])) << k;
        EXPECT_EQ(surface.strokes[k].colour, QColor(red, 255, 255)) << k;
        EXPECT_EQ(surface.strokes[39996 + k].colour, QColor(red, 0, 255)) << k;
    }
    for (const auto& stroke : surface.strokes) {
        ASSERT_FALSE(stroke.isClear()) << "a run clears nothing";
        ASSERT_EQ(stroke.colour.red(), red) << "one red for the whole run";
    }

    RecordingSurface stopped;
    int allowed = 3;
    RunConvergingSquares(stopped, [&] { return allowed-- > 0; });
    EXPECT_EQ(stopped.strokes.size(), 12);
}

} // namespace
