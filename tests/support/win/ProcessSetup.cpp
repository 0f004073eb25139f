// Built into every Windows test program: the process is set up as the program's main() sets it
// up, before anything of Qt runs.
#include "platform/ProcessSetup.h"

namespace {

const bool processPrepared = [] {
    platform::prepareProcess();
    return true;
}();

}  // namespace
