#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "deskclock/DateHeader.h"
#include "deskclock/TimeSource.h"
#include "net/SntpQuery.h"

class QNetworkReply;
class QSslError;

namespace platform {
class Clock;
}

namespace deskclock {

// A network time can be right only between the day this program was built and the end of
// 2100 (as far as its calendar goes); anything else is a broken or hostile server, and no
// clock is set from it.
QDateTime EarliestNetworkTime();
QDateTime LatestNetworkTime();
bool PlausibleNetworkTime(const QDateTime& utc);

// What a network-time request came to.
struct NetworkTimeResult {
    bool ok = false;
    TimeServer server;  // the one that gave the time, or the last one asked
    // How far this computer's clock is ahead of the network time (behind when negative), in
    // milliseconds, when the answer came.
    qint64 aheadMs = 0;
    qint64 roundTripMs = 0;
    bool toTheMillisecond = false;  // a time server's answer; a Date header is good to a second
    QDateTime localAtAnswer;        // this computer's clock when the answer came
    QString error;                  // why no time came: the last server's reason, when !ok
    int othersFailed = 0;           // servers asked before it that gave no time that could be right

    QDateTime networkAtAnswer() const { return localAtAnswer.addMSecs(-aheadMs); }
};

// The ahead-of-network figure of a Date header: the server wrote its time some half a round
// trip before the answer came, and cut it to the second, so it stood half a second past it on
// average.
qint64 ClockAheadMs(const QDateTime& serverUtc, qint64 roundTripMs, const QDateTime& localNow);

// "2099年10月01日 08:30:15"
QString DateTimeText(const QDateTime& t);

// "本机时间快 0.734 秒", "本机时间慢 3 秒": to the millisecond, or to the nearest second.
QString ClockOffsetText(qint64 aheadMs, bool toTheMillisecond);
// What the user reads when a time came: the offset and where it came from.
QString NetworkTimeText(const NetworkTimeResult& result);
// What the user is told when no usable time came.
QString NetworkTimeFailureText(const NetworkTimeResult& result);
// The reason one time server gave no time.
QString SntpFailureText(const net::SntpAnswer& answer, const TimeServer& server, int timeoutMs);

// TLS errors that come only from the certificate's validity dates, which a wrong clock makes;
// every other error (an unknown issuer, another host's certificate) still ends the request.
bool OnlyDateErrors(const QList<QSslError>& errors);

// Fetches the network time from the servers of the options, in turn, until one gives a time
// that can be right: a time server by SNTP, a web server by the Date header of its final,
// successful answer (redirects followed, never to a less safe scheme; read as soon as the
// headers arrive, no body is read). Asynchronous, with a time-out per server. finished() comes
// once per start(), from the event loop; destroying the query or calling abort() cancels it and
// nothing comes.
class NetworkTimeQuery : public QObject {
    Q_OBJECT
public:
    explicit NetworkTimeQuery(const platform::Clock& clock, QObject* parent = nullptr);
    ~NetworkTimeQuery() override;

    void start(const NetworkTimeOptions& options);
    void abort();
    bool pending() const { return pending_; }

Q_SIGNALS:
    void finished(const deskclock::NetworkTimeResult& result);

private:
    void askNext();
    void askWeb(const TimeServer& server);
    void onSntp(const net::SntpAnswer& answer);
    void onHeaders();
    void onFinished();
    void onWebTimeout();
    void stopWeb();
    // A time came from the server being asked: taken if it can be right, else the next server.
    void candidate(NetworkTimeResult result, const QDateTime& networkUtc);
    // The server being asked gave no time, for `why`.
    void failed(const QString& why);
    void finish(NetworkTimeResult result);

    const platform::Clock& clock_;
    NetworkTimeOptions options_;
    qsizetype next_ = 0;
    int failures_ = 0;
    bool pending_ = false;
    net::SntpQuery sntp_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QElapsedTimer elapsed_;
    QTimer deadline_;
};

}  // namespace deskclock

Q_DECLARE_METATYPE(deskclock::NetworkTimeResult)
