#include "about/AuthorStatus.h"

#include <utility>

#include "about/ContactUrls.h"

namespace about {

AuthorStatus::AuthorStatus(QString queryUrl, int timeoutMs, QObject* parent)
    : QObject(parent), url_(std::move(queryUrl)), timeoutMs_(timeoutMs) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { finish(false); });
}

void AuthorStatus::CheckAuthorOnline() {
    fetch_.abort();
    deadline_.stop();
    if (url_.isEmpty()) {
        Q_EMIT answered(false);
        return;
    }
    net::FetchRequest request;
    request.url = url_;
    request.timeoutMs = timeoutMs_;
    deadline_.start(timeoutMs_);
    fetch_ = net::FetchPageWinInet(request, [this](const net::FetchResult& result) {
        finish(result.ok && result.status >= 200 && result.status < 300 &&
               AnswerSaysOnline(result.body));
    });
}

void AuthorStatus::finish(bool online) {
    fetch_.abort();
    deadline_.stop();
    Q_EMIT answered(online);
}

}  // namespace about
