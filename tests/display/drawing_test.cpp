#include "display/drawing.h"
#include "platform/surfacewindow.h"
#include "tests/support/pixels.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using display::Graphics;

namespace {

constexpr QRgb aqua = 0xFF00FFFF;
constexpr QRgb red = 0xFFFF0000;
constexpr QRgb white = 0xFFFFFFFF;

class Surface : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(800, 700);
        token = display::startup();
        surface = new platform::SurfaceWindow(&parent, 900, QRect(0, 0, 600, 600), "Graph Data");
        auto g = Graphics::fromWindow(surface);
        ASSERT_TRUE(g);
        g->fillRectangle(display::SolidBrush{display::White}, 0, 0, 600, 600);
    }
    void TearDown() override { display::shutdown(token); }

    QRgb pixel(int x, int y) { return surface->picture().pixel(x, y); }
    int count(QRgb color) { return testsupport::countPixels(surface->picture(), color); }

    QWidget parent;
    platform::SurfaceWindow* surface = nullptr;
    std::uintptr_t token = 0;
};

} // namespace

TEST_F(Surface, TheOrbitEllipseIsACircleOfRadius75AboutTheCentre)
{
    Graphics::fromWindow(surface)->drawEllipse(display::Pen{display::Aqua}, 225, 225, 150, 150);
    int onCircle = 0;
    const QImage& img = surface->picture();
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            if (img.pixel(x, y) == aqua) {
                ++onCircle;
                EXPECT_NEAR(std::hypot(x + 0.5 - 300, y + 0.5 - 300), 75.0, 1.5) << x << "," << y;
            }
    EXPECT_GT(onCircle, 400); // a closed outline, about 2 pi 75 pixels
    EXPECT_EQ(pixel(300, 300), white);
}

TEST_F(Surface, LinesDrawTheirPartInsideAndNonFiniteOnesNothing)
{
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        int expectedRedAtLeast;
        int expectedRedAtMost;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"inside", 300, 300, 500, 300, 200, 202},
        {"from the centre to the left edge and beyond", 300, 300, -75, 300, 300, 302},
        {"huge ends are cut to the surface", -1e30f, 100, 1e30f, 100, 600, 600},
        {"infinite end", 300, 300, inf, 300, 0, 0},
        {"not a number", nan, 300, 100, 100, 0, 0},
        {"entirely outside", -100, -100, -10, -200, 0, 0},
        {"a slanted line within 2^24 pixels is cut", -1e7f, -1e7f, 1e7f, 1e7f, 590, 610},
        {"a slanted line with both ends 2^105 pixels away is cut", -0x1p105f, -0x1p105f, 0x1p105f, 0x1p105f, 590, 610},
        {"one end at the edge of float, one inside", 300, 300, 3.4e38f, 1.7e38f, 295, 310},
        {"a far line that passes the surface by", 700, -10, 0x1p80f, 0x1p70f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics::fromWindow(surface)->clear(display::White);
        Graphics::fromWindow(surface)->drawLine(display::Pen{display::Red}, c.x1, c.y1, c.x2, c.y2);
        const int n = count(red);
        EXPECT_GE(n, c.expectedRedAtLeast);
        EXPECT_LE(n, c.expectedRedAtMost);
    }
}

TEST_F(Surface, FarSlantedLinesAreDrawnWhereTheyCross)
{
    // Ends that floats hold exactly, so the true line is known: y = x / 2 through the top-left
    // corner, y = 400 - x, and y = 512 - x, at distances from the surface that double
    // precision reaches and beyond.
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        std::vector<QPoint> onLine;
    };
    const std::vector<QPoint> half = {{10, 5}, {200, 100}, {400, 200}, {598, 299}};
    const std::vector<QPoint> falling = {{12, 500}, {212, 300}, {300, 212}, {500, 12}};
    const Case cases[] = {
        {"both ends 2^40 away", -0x1p40f, -0x1p39f, 0x1p40f, 0x1p39f, half},
        {"both ends 2^100 away", -0x1p100f, -0x1p99f, 0x1p100f, 0x1p99f, half},
        {"one end inside, one 2^70 away", 200, 200, 0x1p70f, -0x1p70f, {{300, 100}, {390, 10}}},
        {"one end inside, one 2^126 away", 200, 200, -0x1p126f, 0x1p126f, {{100, 300}, {10, 390}}},
        {"both ends 2^30 away, off the corner", 256 - 0x1p30f, 256 + 0x1p30f, 256 + 0x1p30f, 256 - 0x1p30f, falling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics::fromWindow(surface)->clear(display::White);
        Graphics::fromWindow(surface)->drawLine(display::Pen{display::Red}, c.x1, c.y1, c.x2, c.y2);
        for (const QPoint& p : c.onLine) {
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    near = near || pixel(p.x() + dx, p.y() + dy) == red;
            EXPECT_TRUE(near) << p.x() << "," << p.y();
        }
        EXPECT_LT(count(red), 900); // one line, not a smear
    }
}

TEST_F(Surface, ClearCoversEverythingAndFillCoversItsRectangle)
{
    {
        auto g = Graphics::fromWindow(surface);
        g->drawLine(display::Pen{display::Red}, 0, 0, 599, 599);
        g->clear(display::White);
    }
    EXPECT_EQ(count(white), 600 * 600);
    Graphics::fromWindow(surface)->fillRectangle(display::SolidBrush{0xFF0000FF}, 10, 20, 30, 40);
    EXPECT_EQ(count(0xFF0000FF), 30 * 40);
    EXPECT_EQ(pixel(10, 20), 0xFF0000FFu);
    EXPECT_EQ(pixel(40, 20), white);
}

TEST_F(Surface, DrawingNeedsAWindowAndAStartedLayer)
{
    EXPECT_EQ(Graphics::fromWindow(nullptr), nullptr);
    display::shutdown(token);
    EXPECT_EQ(Graphics::fromWindow(surface), nullptr);
    token = display::startup();
    EXPECT_NE(Graphics::fromWindow(surface), nullptr);
}

TEST_F(Surface, WhatIsDrawnSurvivesARepaint)
{
    Graphics::fromWindow(surface)->drawLine(display::Pen{display::Red}, 0, 300, 599, 300);
    parent.show();
    // A repaint, as after another window covered the surface, shows the picture again.
    const QImage shown = surface->grab().toImage();
    EXPECT_EQ(shown.pixel(100, 300), red);
    EXPECT_EQ(shown.pixel(100, 100), white);
}

TEST(ClipLine, KeepsTheInsidePartExactly)
{
    double x1 = -100, y1 = 50, x2 = 700, y2 = 50;
    ASSERT_TRUE(display::clipLine(x1, y1, x2, y2, QRectF(0, 0, 600, 600)));
    EXPECT_DOUBLE_EQ(x1, 0);
    EXPECT_DOUBLE_EQ(x2, 600);
    EXPECT_DOUBLE_EQ(y1, 50);

    x1 = 300, y1 = 20, x2 = 300 + 1e7, y2 = 20 + 1e7;
    ASSERT_TRUE(display::clipLine(x1, y1, x2, y2, QRectF(0, 0, 600, 600)));
    EXPECT_NEAR(x2, 600, 1e-6);
    EXPECT_NEAR(y2, 320, 1e-6);

    x1 = -1.7e308, y1 = 7, x2 = 1.7e308, y2 = 7; // along an axis: exact however far
    ASSERT_TRUE(display::clipLine(x1, y1, x2, y2, QRectF(0, 0, 600, 600)));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 600);
    EXPECT_EQ(y1, 7);

    x1 = 300, y1 = 300, x2 = 1e300, y2 = 1e299; // leaves through the right edge at y = 330
    ASSERT_TRUE(display::clipLine(x1, y1, x2, y2, QRectF(0, 0, 600, 600)));
    EXPECT_EQ(x1, 300);
    EXPECT_NEAR(x2, 600, 1e-9);
    EXPECT_NEAR(y2, 330, 1e-9);

    x1 = 700, y1 = 300, x2 = 1e300, y2 = 1e299; // starts right of the surface, goes away
    EXPECT_FALSE(display::clipLine(x1, y1, x2, y2, QRectF(0, 0, 600, 600)));
}
