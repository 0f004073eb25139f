#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <utility>

class QTcpSocket;

namespace testsupport {

// A small HTTP/1.1 server on 127.0.0.1 for tests. It takes origin-form requests ("GET /a") and
// the absolute-URI requests a client sends to its HTTP proxy ("GET http://shop.test/a"), so
// pointing http_proxy at it routes any host name here. It records every request, answers from
// fixed routes or a handler, and can leave a request unanswered for as long as the client
// waits.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QByteArray target;  // as sent: "/a?b" or "http://host/a?b"
        QString host;       // from an absolute target, else from the Host header; lower case
        QByteArray path;    // path and query
        QByteArray version;
        Headers headers;
        QByteArray body;
        bool absoluteForm = false;
        QByteArray header(const QByteArray& name) const;  // first one, case-insensitive
        int headerCount(const QByteArray& name) const;
    };

    struct Response {
        int status = 200;
        Headers headers;
        QByteArray body;
        bool hang = false;  // read the request, never answer
        // Sends the status line and headers with a Content-Length of the body, then closes
        // after this many body bytes: a transfer broken off half-way.
        qsizetype cutAfter = -1;
        // No Content-Length: the body ends when the server closes the connection.
        bool closeToEnd = false;
        // Sends the status line and headers at once, then one body byte every this many ms:
        // a server that keeps a transfer alive without ever finishing it.
        int trickleEveryMs = 0;

        static Response html(QByteArray body, QByteArray contentType = "text/html");
        static Response withStatus(int code);
        static Response never();
        // A redirect to `location` (as sent: absolute or relative).
        static Response redirect(QByteArray location, int status = 302);
        // What a proxy that wants a user name and password answers.
        static Response proxyAuthenticationRequired();
    };

    using Handler = std::function<Response(const Request&)>;

    explicit HttpServer(QObject* parent = nullptr);
    ~HttpServer() override;

    bool listen();  // on 127.0.0.1, a free port
    void close();
    quint16 port() const;
    QString proxyUrl() const;  // "http://127.0.0.1:<port>"
    QString baseUrl() const;   // the same, for direct requests
    // Sends every HTTP request of this process through the server, as its proxy: http_proxy
    // names it; HTTP_PROXY (upper case first: where names are case-blind, as on Windows, it is
    // http_proxy) and the no-proxy lists are unset.
    void proxyEverything() const;

    // Answers `path` (path and query, exact) on any host with `response`.
    void route(const QByteArray& path, Response response);
    // Asked for every request no route answers; without one such requests get 404.
    void setHandler(Handler handler);
    void clearRoutes();

    const QList<Request>& requests() const { return requests_; }
    QList<QByteArray> requestedPaths() const;
    void clearRequests() { requests_.clear(); }
    int openConnections() const;

    // The contents of tests/fixtures/<relativePath>, or empty when it is missing.
    static QByteArray fixture(const QString& relativePath);

Q_SIGNALS:
    void requestReceived(int index);
    void responseWritten(int index);
    void connectionClosed();

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request, int index);

    QTcpServer server_;
    QHash<QByteArray, Response> routes_;
    Handler handler_;
    QList<Request> requests_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QTcpSocket*, bool> hanging_;
};

}  // namespace testsupport
