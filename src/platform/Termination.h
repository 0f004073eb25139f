#pragma once

#include <functional>

namespace platform {

// Runs `onTerminate` on the event loop when the desktop session or the system asks the process
// to end (SIGTERM, SIGHUP, SIGINT), so the database is closed cleanly (its write-ahead log
// folded back into the one file) and a pending window position is written.
void onTerminationRequest(std::function<void()> onTerminate);

}  // namespace platform
