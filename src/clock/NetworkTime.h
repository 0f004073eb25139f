#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "clock/DateHeader.h"

class QNetworkReply;
class QSslError;

namespace platform {
class Clock;
}

namespace deskclock {

// One network-time request and what came of it.
struct NetworkTimeResult {
    DateHeaderTime time;  // from the answer's Date header; NoDate when no answer came
    // Why no answer came (no connection, time-out); empty when one came.
    QString error;
    qint64 roundTripMs = 0;   // from sending the request to the answer's headers
    QDateTime localAtAnswer;  // this computer's clock when the answer came

    bool ok() const { return time.status == DateHeaderStatus::Ok; }
    // How far this computer's clock is ahead of the network time (behind when negative), in
    // milliseconds; only when ok(). The server wrote its time some half a round trip before
    // the answer came, and cut it to the second, so it stood half a second past it on average.
    qint64 clockAheadMs() const;
};

// The ahead-of-network figure, as clockAheadMs() works it out.
qint64 ClockAheadMs(const QDateTime& serverUtc, qint64 roundTripMs, const QDateTime& localNow);

// "本机时间快 3 秒", "本机时间慢 3 秒", to the nearest second.
QString ClockOffsetText(qint64 aheadMs);
// What the user is told when no usable time came.
QString NetworkTimeFailureText(const NetworkTimeResult& result);

// TLS errors that come only from the certificate's validity dates, which a wrong clock makes;
// every other error (an unknown issuer, another host's certificate) still ends the request.
bool OnlyDateErrors(const QList<QSslError>& errors);

// Fetches the network time: a plain GET of the time source, read as soon as the answer's
// headers arrive (no body is read), asynchronous, with a time-out. finished() comes once per
// start(), from the event loop; destroying the query or calling abort() cancels it and nothing
// comes.
class NetworkTimeQuery : public QObject {
    Q_OBJECT
public:
    explicit NetworkTimeQuery(const platform::Clock& clock, QObject* parent = nullptr);
    ~NetworkTimeQuery() override;

    void start(const QString& url, int timeoutMs);
    void abort();
    bool pending() const { return !reply_.isNull(); }

Q_SIGNALS:
    void finished(const deskclock::NetworkTimeResult& result);

private:
    void onHeaders();
    void onFinished();
    void onTimeout();
    void finish(NetworkTimeResult result);

    const platform::Clock& clock_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QElapsedTimer elapsed_;
    QTimer deadline_;
    int timeoutMs_ = 0;
};

}  // namespace deskclock

Q_DECLARE_METATYPE(deskclock::NetworkTimeResult)
