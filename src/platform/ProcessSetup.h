#pragma once

namespace platform {

// What this system needs set in the process before Qt starts; main() calls it first.
void prepareProcess();

}  // namespace platform
