#include "display/drawing.h"
#include "display/framerenderer.h"
#include "motion/integrator.h"
#include "platform/dialog.h"
#include "platform/surfacewindow.h"
#include "res/resource.h"
#include "res/resources.h"
#include "tests/support/pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using motion::Vec2;

namespace {

constexpr QRgb aqua = 0xFF00FFFF;
constexpr QRgb red = 0xFFFF0000;
constexpr QRgb white = 0xFFFFFFFF;

/// The renderer's world: a dialog for the readouts, a white surface and a motion state
/// whose published frame the test writes itself.
class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        token = display::startup();
        ASSERT_TRUE(s.stateLock.initialize(1024));
        s.scale = 75.0 / 5000;
        surface = new platform::SurfaceWindow(&dlg, IDC_GRAPH, QRect(0, 0, 600, 600), "Graph Data");
        display::Graphics::fromWindow(surface)->fillRectangle(display::SolidBrush{display::White}, 0, 0, 600, 600);
    }
    void TearDown() override { display::shutdown(token); }

    void publish(Vec2 position, std::int32_t step, Vec2 velocity = {}, Vec2 course = {})
    {
        motion::Frame f{position, velocity, course};
        motion::publishFrame(s, f, step);
    }
    void draw(platform::SurfaceWindow* target) { display::DrawFrame(dlg, target, s); }
    void draw() { draw(surface); }
    QString readout(int id) { return dlg.GetDlgItemText(id); }
    int count(QRgb color) { return testsupport::countPixels(surface->picture(), color); }

    motion::MotionState s;
    platform::Dialog dlg{res::keshDialogTemplate()};
    platform::SurfaceWindow* surface = nullptr;
    std::uintptr_t token = 0;
};

} // namespace

TEST_F(Renderer, TheFirstSegmentRunsFromTheCentreToTheStartPoint)
{
    publish({-25000, 0}, 0);
    draw();
    const QImage& img = surface->picture();
    for (int x = 0; x < 300; ++x)
        EXPECT_EQ(img.pixel(x, 300), red) << x; // (300, 300) to (-75, 300), cut at the left edge
    EXPECT_EQ(img.pixel(310, 300), white);
    EXPECT_GT(count(aqua), 400); // the orbit circle
    EXPECT_EQ(readout(IDC_FRAMES_SKIPPED), "-1"); // first drawn frame: step - 0 - 1
    EXPECT_EQ(readout(IDC_DISTANCE), "25000");
    EXPECT_EQ(readout(IDC_SPEED), "0");
}

TEST_F(Renderer, AFrameWhereTheShipHasNotMovedDrawsAndWritesNothing)
{
    publish({0, 0}, 7); // equal to the reset lastDrawnPosition, as before a first publication
    draw();
    EXPECT_EQ(count(white), 600 * 600);
    EXPECT_EQ(readout(IDC_FRAMES_SKIPPED), "");
    EXPECT_EQ(s.lastDrawnStep, 0);

    publish({-0.0, 0.0}, 8); // -0 equals +0
    draw();
    EXPECT_EQ(readout(IDC_FRAMES_SKIPPED), "");

    publish({0, 1}, 9); // a change in y alone counts
    draw();
    EXPECT_EQ(readout(IDC_FRAMES_SKIPPED), "8");
}

TEST_F(Renderer, FramesSkippedCountsFromTheFrameDrawnLast)
{
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    struct Step {
        std::int32_t step;
        const char* skipped;
    };
    double x = 1;
    for (const Step& st : {Step{10, "9"}, Step{11, "0"}, Step{15, "3"}}) {
        publish({x++, 0}, st.step);
        draw();
        EXPECT_EQ(readout(IDC_FRAMES_SKIPPED), st.skipped) << st.step;
    }
    // The 32-bit frame number wraps, and so does the difference.
    publish({x++, 0}, max);
    draw();
    publish({x++, 0}, std::numeric_limits<std::int32_t>::min() + 1);
    draw();
    EXPECT_EQ(readout(IDC_FRAMES_SKIPPED), "1");
}

TEST_F(Renderer, ReadoutsFollowTheDisplayRules)
{
    struct Case {
        double value;
        std::int32_t shown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {123.99, 123}, {0.5, 0},        {2147483648.0, std::numeric_limits<std::int32_t>::min()},
        {4294967297.0, 1}, {4294967296.0, 0}, {nan, 0}, {inf, 0}, {9.3e18, 0}, {-1.5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display::readoutValue(c.value), c.shown) << c.value;

    publish({nan, 0}, 3, {inf, 0});
    draw();
    EXPECT_EQ(readout(IDC_DISTANCE), "0");
    EXPECT_EQ(readout(IDC_SPEED), "0");
    // A NaN never equals what was drawn last, so every later event counts as a move.
    draw();
    EXPECT_EQ(s.lastDrawnStep, 3);
}

TEST_F(Renderer, ClearingEachFrameLeavesTheCircleAndTheNewestSegment)
{
    s.clearEachFrame = 1;
    publish({-5000, 0}, 1); // (225, 300)
    draw();
    publish({-5000, -5000}, 2); // (225, 225)
    draw();
    const QImage& img = surface->picture();
    EXPECT_EQ(img.pixel(260, 300), white); // the first segment (300,300)-(225,300) is gone
    EXPECT_EQ(img.pixel(225, 260), red);   // the newest one is there
    EXPECT_GT(count(aqua), 350);

    s.clearEachFrame = 0; // without clearing the track accumulates
    publish({0, -5000}, 3);
    draw();
    EXPECT_EQ(img.pixel(225, 260), red);
    EXPECT_EQ(img.pixel(260, 225), red);
}

TEST_F(Renderer, TheCourseIsAnOverlayOutsideThePicture)
{
    publish({-25000, 0}, 11, {}, {-1000, -4898.98});
    draw();
    ASSERT_TRUE(surface->overlayLine().has_value());
    const QLineF line = *surface->overlayLine();
    EXPECT_NEAR(line.p2().x(), -1000 * 0.015 + 300, 1e-3);
    EXPECT_EQ(count(0xFF00A000), 0); // never baked into the track
}

TEST_F(Renderer, WithoutASurfaceNothingIsDrawnButTheReadoutsFollow)
{
    publish({-25000, 0}, 5);
    draw(nullptr);
    EXPECT_EQ(count(red), 0);
    EXPECT_EQ(readout(IDC_DISTANCE), "25000");
}

TEST_F(Renderer, AnInfiniteScaleDrawsNothingAndReturns)
{
    s.scale = std::numeric_limits<double>::infinity(); // BaseOrbit 0
    publish({-25000, 0}, 1);
    draw();
    publish({-24000, 0}, 2);
    draw();
    EXPECT_EQ(count(red), 0);
    EXPECT_EQ(readout(IDC_DISTANCE), "24000");
}

TEST_F(Renderer, AFastShipsSegmentsThatEndFarOutsideStillShow)
{
    // MaxSpeed 9.87e7 with Delta 1000: frame 11 is about 1e8 pixels out, and the segment
    // from frame 10 at the start point crosses the whole surface on its way there.
    motion::MotionState model;
    motion::setUpShip(model, motion::ShipFigures{.maxSpeed = 9.87e7, .delta = 1000});
    int frameInTick = 0;
    std::vector<motion::Frame> frames;
    for (int n = 0; n <= 11; ++n)
        frames.push_back(motion::computeFrame(model, frameInTick));
    ASSERT_GT(std::abs(frames[11].position.x * s.scale), 16777216.0);

    publish(frames[10].position, 10);
    draw();
    s.clearEachFrame = 1; // only the newest segment stays
    publish(frames[11].position, 11);
    draw();
    // Heading (sqrt 24, -1) / 5 from (-75, 300): y = 300 - (x + 75) / sqrt 24 on the surface.
    int shown = 0;
    for (int x = 0; x < 600; x += 50) {
        const int y = static_cast<int>(std::lround(300 - (x + 75) / std::sqrt(24.0)));
        shown += surface->picture().pixel(x, y) == red || surface->picture().pixel(x, y - 1) == red ||
                 surface->picture().pixel(x, y + 1) == red;
    }
    EXPECT_EQ(shown, 12);
}
