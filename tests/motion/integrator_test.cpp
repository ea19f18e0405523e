#include "motion/integrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using motion::MotionState;
using motion::Vec2;

namespace {

using Figures = motion::ShipFigures;

void setUp(MotionState& s, const Figures& f = {})
{
    motion::setUpShip(s, f);
}

std::vector<motion::Frame> run(MotionState& s, int frames)
{
    std::vector<motion::Frame> out;
    int frameInTick = 0;
    for (int i = 0; i < frames; ++i)
        out.push_back(motion::computeFrame(s, frameInTick));
    return out;
}

bool finite(const motion::Frame& f)
{
    return std::isfinite(f.position.x) && std::isfinite(f.position.y) && std::isfinite(f.velocity.x)
        && std::isfinite(f.velocity.y);
}

const double Sqrt24 = std::sqrt(24.0);

} // namespace

TEST(Integrator, DefaultFiguresFollowTheWorkedExample)
{
    MotionState s;
    setUp(s);
    const auto frames = run(s, 21);

    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(frames[i].position.x, -25000.0) << i;
        EXPECT_EQ(frames[i].position.y, 0.0) << i;
        EXPECT_EQ(frames[i].velocity.x, 0.0) << i;
        EXPECT_EQ(frames[i].velocity.y, 0.0) << i;
    }
    // Frame 10 performs the first tick: the ship is still at rest there.
    EXPECT_NEAR(frames[10].position.x, -25000.0, 1e-9);
    EXPECT_NEAR(frames[10].position.y, 0.0, 1e-9);
    EXPECT_NEAR(frames[10].velocity.x, 0.0, 1e-9);

    // First target: full speed towards the tangent point (-R/5, -sqrt(24) R / 5).
    const Vec2 expectedTarget{9870 * Sqrt24 / 5, -9870 / 5.0};
    EXPECT_NEAR(frames[10].course.x, -1000.0, 1e-6);
    EXPECT_NEAR(frames[10].course.y, -Sqrt24 * 1000, 1e-6);

    // Frame 11 (t = 0.1) moves right and up on the surface: +x, -y, parallel to the target.
    const double tau = 2.029725 * 1.201179;
    const double f = std::exp(-0.1 / tau);
    EXPECT_GT(frames[11].position.x, -25000.0);
    EXPECT_LT(frames[11].position.y, 0.0);
    EXPECT_NEAR(frames[11].velocity.x, expectedTarget.x * (1 - f), 1e-9);
    EXPECT_NEAR(frames[11].velocity.y, expectedTarget.y * (1 - f), 1e-9);
    EXPECT_NEAR(frames[11].position.x, -25000.0 + expectedTarget.x * (0.1 - tau * (1 - f)), 1e-9);

    // While the velocity stays parallel to the target, the tick on frame 20 keeps it.
    EXPECT_NEAR(s.targetVelocity.x, expectedTarget.x, 1e-6);
    EXPECT_NEAR(s.targetVelocity.y, expectedTarget.y, 1e-6);
}

TEST(Integrator, FramesWithinATickJoinTheNextTickWithoutAJump)
{
    MotionState s;
    setUp(s);
    const auto frames = run(s, 60);
    // The tick frame shows s = 0 of the new tick, which is s = d of the old one; the
    // distance to it is one frame's worth of travel like any other.
    for (int i = 21; i < 60; ++i) {
        const double dx = frames[i].position.x - frames[i - 1].position.x;
        const double dy = frames[i].position.y - frames[i - 1].position.y;
        EXPECT_LT(std::hypot(dx, dy), 9870 * 0.1 * 1.0001) << i;
    }
}

struct SteeringCase {
    const char* name;
    Vec2 position;
    double baseOrbit;
    double maxSpeed;
    Vec2 target;
};

class Steering : public ::testing::TestWithParam<SteeringCase> {};

TEST_P(Steering, ChoosesTheTarget)
{
    const SteeringCase& c = GetParam();
    const motion::Steering st = motion::steer(c.position, c.baseOrbit, c.maxSpeed);
    EXPECT_NEAR(st.target.x, c.target.x, 1e-9);
    EXPECT_NEAR(st.target.y, c.target.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Steering,
    ::testing::Values(
        SteeringCase{"outside", {-25000, 0}, 5000, 9870, {9870 * Sqrt24 / 5, -9870 / 5.0}},
        SteeringCase{"onCircle", {-25000, 0}, 25000, 9870, {9870, 0}},
        SteeringCase{"inside", {-25000, 0}, 30000, 9870, {9870, 0}},
        SteeringCase{"centre", {0, 0}, 5000, 9870, {9870, 0}},
        SteeringCase{"zeroOrbit", {-25000, 0}, 0, 9870, {9870, 0}},
        SteeringCase{"negativeOrbitTurnsTheOtherWay", {-25000, 0}, -5000, 9870, {9870 * Sqrt24 / 5, 9870 / 5.0}},
        SteeringCase{"zeroSpeed", {-25000, 0}, 5000, 0, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Integrator, OutsideTheCircleTheShipCirclesInThePositiveSense)
{
    MotionState s;
    setUp(s);
    const auto frames = run(s, 3000);
    // Angular momentum x*vy - y*vx stays positive once steering has begun.
    for (int i = 11; i < 3000; ++i)
        EXPECT_GT(frames[i].position.x * frames[i].velocity.y - frames[i].position.y * frames[i].velocity.x, 0.0) << i;
}

TEST(Integrator, StartingInsideTheOrbitRunsAlongXUntilOutside)
{
    MotionState s;
    setUp(s, Figures{.baseOrbit = 30000});
    const auto frames = run(s, 2000);
    int firstOffAxis = -1;
    for (int i = 0; i < 2000 && firstOffAxis < 0; ++i)
        if (frames[i].position.y != 0.0)
            firstOffAxis = i;
    ASSERT_GT(firstOffAxis, 0);
    // The tick that turned the ship found it more than 30000 from the centre, on the +x side.
    const motion::Frame& tick = frames[(firstOffAxis - 1) / 10 * 10];
    EXPECT_GT(tick.position.x, 30000.0);
}

TEST(Integrator, DegenerateFiguresBehaveAsDecided)
{
    {
        SCOPED_TRACE("MaxSpeed 0: the ship never leaves the start point");
        MotionState s;
        setUp(s, Figures{.maxSpeed = 0});
        for (const auto& f : run(s, 200)) {
            EXPECT_EQ(f.position.x, -25000.0);
            EXPECT_EQ(f.position.y, 0.0);
        }
    }
    {
        SCOPED_TRACE("Delta 0: every frame shows the start point at rest, steering still runs");
        MotionState s;
        setUp(s, Figures{.delta = 0});
        for (const auto& f : run(s, 200)) {
            EXPECT_NEAR(f.position.x, -25000.0, 1e-8); // P is unchanged up to rounding
            EXPECT_NEAR(f.position.y, 0.0, 1e-8);
            EXPECT_EQ(f.velocity.x, 0.0);
        }
        EXPECT_GT(s.targetVelocity.x, 0.0);
    }
    {
        SCOPED_TRACE("BaseOrbit 0: flies off towards +x");
        MotionState s;
        setUp(s, Figures{.baseOrbit = 0});
        const auto frames = run(s, 200);
        EXPECT_GT(frames.back().position.x, 0.0);
        EXPECT_EQ(frames.back().position.y, 0.0);
    }
    {
        SCOPED_TRACE("negative time constant: the velocity runs away from the target");
        MotionState s;
        setUp(s, Figures{.mass = -1.201179});
        const auto frames = run(s, 300);
        EXPECT_GT(std::hypot(frames.back().velocity.x, frames.back().velocity.y), 100 * 9870.0);
    }
    for (double mass : {0.0, -0.0}) {
        SCOPED_TRACE(::testing::Message() << "zero time constant, mass " << mass);
        MotionState s;
        setUp(s, Figures{.mass = mass});
        const auto frames = run(s, 40);
        for (const auto& f : frames)
            EXPECT_TRUE(finite(f));
        EXPECT_EQ(frames[10].position.x, -25000.0); // s = 0 shows the tick's start state
        EXPECT_EQ(frames[10].velocity.x, 0.0);
        EXPECT_EQ(frames[11].velocity.x, s.targetVelocity.x); // s > 0: the velocity is the target
        EXPECT_NEAR(frames[11].position.x, -25000.0 + s.targetVelocity.x * 0.1, 1e-9);
    }
    {
        SCOPED_TRACE("zero time constant and Delta 0: ticks leave P and V alone");
        MotionState s;
        setUp(s, Figures{.agility = 0, .delta = 0});
        for (const auto& f : run(s, 40)) {
            EXPECT_TRUE(finite(f));
            EXPECT_EQ(f.position.x, -25000.0);
            EXPECT_EQ(f.velocity.x, 0.0);
        }
    }
}
