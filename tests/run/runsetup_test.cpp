#include "run/runsetup.h"

#include <gtest/gtest.h>

#include <limits>

TEST(RunSetup, TimerIntervalFromTheRefreshRate)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double rate;
        unsigned ms;
    } cases[] = {{20, 50}, {3, 333}, {1, 1000}, {1000, 1}, {2000, 0}, {inf, 0}, {7.5, 133}};
    for (const auto& c : cases)
        EXPECT_EQ(run::timerIntervalMs(c.rate), c.ms) << c.rate;
}

TEST(RunSetup, StepTimeFromTheStepsPerSecond)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::int32_t still = run::StandStillStepMs;
    const struct {
        double timeFactor;
        std::int32_t ms;
    } cases[] = {
        {1, 100},    {3, 33},      {0.5, 200},     {100, 1},       {150, 0},    {inf, 0},
        {0, still},  {-0.0, still}, {-3, still},   {-inf, still},  {1e-12, still},
        {4.6566128752457969e-8, 2147483647}, // just inside 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(run::stepTimeMs(c.timeFactor * run::StepsPerTimeFactor), c.ms) << c.timeFactor;
}
