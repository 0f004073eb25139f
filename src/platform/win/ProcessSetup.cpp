// MinGW's GCC keeps thread_local variables in emulated TLS, and when a thread ends that storage
// can be freed before the destructors of its thread_local objects run. Qt keeps a pointer to a
// JIT stack per thread in such an object, touched by every JIT-compiled QRegularExpression match;
// a worker thread that matched one (a backup listing its folder through QDir name filters, the
// search thread) then crashed as it ended, freeing a stale pointer. Without Qt's regex JIT that
// object is never touched. The program's own PCRE2 (page extraction) keeps its JIT: it owns its
// JIT stack and uses no thread_local.
#include "platform/ProcessSetup.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

void prepareProcess() {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT")) qputenv("QT_ENABLE_REGEXP_JIT", "0");
}

}  // namespace platform
