#include "platform/ProcessSetup.h"

namespace platform {

// Qt runs here as it comes.
void prepareProcess() {}

}  // namespace platform
