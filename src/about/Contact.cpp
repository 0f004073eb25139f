#include "about/Contact.h"

#include <QByteArray>

// Each value comes from the CMake cache variable of the same name as the hex digits of its UTF-8
// bytes (see src/about/CMakeLists.txt).
#ifndef LANZHOU_HOME_PAGE_URL_HEX
#define LANZHOU_HOME_PAGE_URL_HEX ""
#endif
#ifndef LANZHOU_AUTHOR_EMAIL_HEX
#define LANZHOU_AUTHOR_EMAIL_HEX ""
#endif
#ifndef LANZHOU_AUTHOR_IM_ACCOUNT_HEX
#define LANZHOU_AUTHOR_IM_ACCOUNT_HEX ""
#endif
#ifndef LANZHOU_IM_STATUS_URL_HEX
#define LANZHOU_IM_STATUS_URL_HEX ""
#endif

namespace about {

namespace {

QString fromBuild(const char* hex) { return QString::fromUtf8(QByteArray::fromHex(hex)); }

}  // namespace

Contact BuiltInContact() {
    return Contact{
        fromBuild(LANZHOU_HOME_PAGE_URL_HEX),
        fromBuild(LANZHOU_AUTHOR_EMAIL_HEX),
        fromBuild(LANZHOU_AUTHOR_IM_ACCOUNT_HEX),
        fromBuild(LANZHOU_IM_STATUS_URL_HEX),
    };
}

}  // namespace about
