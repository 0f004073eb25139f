#include "about/Contact.h"

// Each value comes from a CMake cache variable of the same name without the prefix; CMake has
// checked at configure time that none holds a quote, a backslash or a line break.
#ifndef LANZHOU_HOME_PAGE_URL
#define LANZHOU_HOME_PAGE_URL ""
#endif
#ifndef LANZHOU_AUTHOR_EMAIL
#define LANZHOU_AUTHOR_EMAIL ""
#endif
#ifndef LANZHOU_AUTHOR_IM_ACCOUNT
#define LANZHOU_AUTHOR_IM_ACCOUNT ""
#endif
#ifndef LANZHOU_IM_STATUS_URL
#define LANZHOU_IM_STATUS_URL ""
#endif

namespace about {

Contact BuiltInContact() {
    return Contact{
        QString::fromUtf8(LANZHOU_HOME_PAGE_URL),
        QString::fromUtf8(LANZHOU_AUTHOR_EMAIL),
        QString::fromUtf8(LANZHOU_AUTHOR_IM_ACCOUNT),
        QString::fromUtf8(LANZHOU_IM_STATUS_URL),
    };
}

}  // namespace about
