#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "net/Fetch.h"

namespace about {

// A status query gives up after this; the author then counts as off line.
inline constexpr int kStatusTimeoutMs = 8000;

// Asks the messaging service whether the author is on line. The request runs on the event
// loop, so the answer arrives on the window's thread and the window never waits for it.
class AuthorStatus : public QObject {
    Q_OBJECT
public:
    // `queryUrl` as StatusQueryUrl builds it; empty: no query is made and every check answers
    // off line at once.
    explicit AuthorStatus(QString queryUrl, int timeoutMs = kStatusTimeoutMs,
                          QObject* parent = nullptr);

    // Starts a check. A check still running is given up first: two quick visits to the page
    // would otherwise race, and the older answer could arrive last and stay on screen.
    void CheckAuthorOnline();
    bool checking() const { return fetch_.pending(); }

Q_SIGNALS:
    // Once per check: on line only for a whole answer (2xx) that says so; a failed, refused or
    // slow request is off line.
    void answered(bool online);

private:
    void finish(bool online);

    QString url_;
    int timeoutMs_;
    net::FetchHandle fetch_;
    // The fetch's own time-out restarts with every byte; this one bounds the whole check.
    QTimer deadline_;
};

}  // namespace about
