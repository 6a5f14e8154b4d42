#pragma once

// Milliseconds of the monotonic clock, wrapping like a tick count: the time base of
// effect pacing and of timed device work.

#include "platform/WinTypes.h"

#include <chrono>

namespace tivrel {

inline DWORD SteadyTickMs() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

} // namespace tivrel
