#pragma once

#include "motion/motionstate.h"

#include <cstdint>

namespace platform {
class Dialog;
class SurfaceWindow;
}

namespace display {

/// Surface size in pixels; the orbit's centre maps to its middle.
constexpr int SurfaceSize = 600;
/// Radius of the orbit circle on the surface, pixels.
constexpr double OrbitRadiusPixels = 75.0;

/// A point of the surface, single precision, pixels from the top-left, y downwards.
struct ScreenPoint {
    float x;
    float y;
};

/// Maps a model position: (x * scale + 300, y * scale + 300), computed in double and
/// rounded to single precision (beyond its range, to an infinity).
ScreenPoint toScreen(motion::Vec2 p, double scale);

/// A magnitude as a readout shows it: truncated to 64 bits, then its low 32 bits, signed.
/// NaN, infinities and values of 2^63 or more show 0.
std::int32_t readoutValue(double magnitude);

/// Frames published between two drawn frames: step - lastDrawnStep - 1, wrapping in 32 bits.
std::int32_t framesSkipped(std::int32_t step, std::int32_t lastDrawnStep);

/// One timer event's drawing: snapshot the published frame and, if the ship moved since
/// the frame drawn last, draw (optionally after clearing) the orbit circle and the track
/// segment on `graphWindow`, show the current course over it, and write the Frames
/// skipped, Speed and Distance readouts of `dlg`. With no surface nothing is drawn, but
/// the readouts and bookkeeping still follow. User-interface thread.
void DrawFrame(platform::Dialog& dlg, platform::SurfaceWindow* graphWindow, motion::MotionState& s);

} // namespace display
