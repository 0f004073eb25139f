#include "platform/Termination.h"

namespace platform {

// Windows ends a GUI process through WM_QUERYENDSESSION / WM_ENDSESSION, which Qt turns into a
// normal quit; nothing to add here.
void onTerminationRequest(std::function<void()>) {}

}  // namespace platform
