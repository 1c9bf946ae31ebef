// The exit statuses of korvex, one table for scripts.
#pragma once

namespace platform {

// A run that showed the screens.
inline constexpr int kExitShowedScreens = 0;
// A batch-only run in which everything asked for was sent.
inline constexpr int kExitBatchAllSent = 1;
// A batch run in which an item failed or was refused, and every failure to start.
inline constexpr int kExitFailed = 2;

}  // namespace platform
