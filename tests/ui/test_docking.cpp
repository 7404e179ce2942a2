// Where a side window docks beside a window frame.
#include <gtest/gtest.h>

#include "ui/Docking.h"

using namespace zelvora;

namespace {

TEST(Docking, FlushAgainstEitherEdgeWithTopsLevel)
{
    struct Case {
        const char* name;
        QRect anchor;
        QSize side;
        QPoint left, right;
    };
    // Each anchor is x, y, width, height, and both docks share its top; the left dock sits one
    // side width before its x, the right dock at x + width, so for "Ordinary" 300 - 215 = 85 and
    // 300 + 401 = 701.
    const Case cases[] = {
        {"Ordinary", {300, 200, 401, 312}, {215, 314}, {85, 200}, {701, 200}},
        {"AtTheOrigin", {0, 0, 401, 312}, {193, 316}, {-193, 0}, {401, 0}},
        {"OffScreenAboveAndLeft", {-50, -30, 401, 312}, {215, 314}, {-265, -30}, {351, -30}},
        {"EmptySide", {10, 20, 30, 40}, {0, 0}, {10, 20}, {40, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockedLeftOf(c.anchor, c.side), c.left) << c.name;
        EXPECT_EQ(DockedRightOf(c.anchor), c.right) << c.name;
        // The two windows touch and do not overlap.
        EXPECT_EQ(QRect(DockedLeftOf(c.anchor, c.side), c.side).right() + 1, c.anchor.left())
            << c.name;
        // QRect::right() is x + width - 1, so the right dock's x is one past it; with an empty
        // side the left dock's right() is x - 1, so the touch check still holds.
        EXPECT_EQ(DockedRightOf(c.anchor).x(), c.anchor.right() + 1) << c.name;
    }
}

} // namespace
