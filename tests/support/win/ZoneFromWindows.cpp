// Built into every Windows test program. Under Wine the test run's TZ (an IANA name such as
// Asia/Shanghai) gives Windows its time zone, as TZ gives a Linux program its zone. Windows' C
// library, through which Qt reads local time, would read TZ as well, but only as a POSIX zone
// (CST-8) and without any summer time rule, and get the time wrong. Without TZ it asks Windows,
// as it does for the program on any Windows machine.
#include <cstdlib>
#include <ctime>

namespace {

const bool zoneFromWindows = [] {
    _putenv("TZ=");
    _tzset();
    return true;
}();

}  // namespace
