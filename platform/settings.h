#pragma once

#include <QSettings>

#include <memory>

namespace platform {

/// The program's settings, or none where the program has not named itself (QSettings would
/// write under "Unknown Organization"): a window embedded or under test keeps nothing.
/// User-interface thread only.
std::unique_ptr<QSettings> programSettings();

} // namespace platform
