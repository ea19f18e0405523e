#pragma once

#include "tests/support/roundstep.h"

#include <QChart>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace testsupport {

/// Expects every axis of `chart` to be a value axis with dynamic ticks anchored at 0, a
/// round step, and `fewest` to `most` steps across its range.
inline void expectRoundAxes(const QChart& chart, double fewest, double most)
{
    for (const QAbstractAxis* a : chart.axes()) {
        const auto* axis = qobject_cast<const QValueAxis*>(a);
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->tickType(), QValueAxis::TicksDynamic);
        EXPECT_EQ(axis->tickAnchor(), 0);
        const double step = axis->tickInterval();
        EXPECT_TRUE(isRoundStep(step)) << step;
        const double steps = (axis->max() - axis->min()) / step;
        EXPECT_GE(steps, fewest);
        EXPECT_LE(steps, most);
    }
}

} // namespace testsupport
