#pragma once

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace testsupport {

// Root writes through every file permission (CAP_DAC_OVERRIDE), so a read-only file or folder
// is only read-only for an ordinary user. Tests of such files call this first: under root it
// gives up that power and reading past permissions, from the effective set (what open() uses)
// and the permitted set (what access() and so QFileInfo use), for the calling thread and the
// threads it starts later. It cannot be undone; for an ordinary user it does nothing.
inline bool dropRootFileAccess() {
#if defined(__linux__)
    if (geteuid() != 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (const unsigned cap : {unsigned(CAP_DAC_OVERRIDE), unsigned(CAP_DAC_READ_SEARCH)}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
#else
    return true;
#endif
}

}  // namespace testsupport
