#pragma once

#include <QNetworkProxy>
#include <QUrl>

namespace platform {

// The proxy the user's settings name for a request to `url`, or NoProxy. Each system's rule is
// in its own file: on Linux Qt's reading of the desktop's settings and of http_proxy / no_proxy
// (posix/); on Windows http_proxy / https_proxy / no_proxy where they are set, as curl, git and
// pip there take them, and otherwise the system's Internet settings (win/).
QNetworkProxy systemProxyFor(const QUrl& url);

}  // namespace platform
