// SPDX-License-Identifier: MIT
#include "motion/motionstate.h"

namespace motion {

MotionState motionState;

} // namespace motion
