/*
 * Accepts connections, collects their bytes, cuts complete requests out of them and writes back
 * prepared responses. An open connection has an entry in buffers_, which holds its unparsed bytes
 * and also marks it as alive; an entry in hanging_ stops further parsing on it. A readable socket
 * leads to onReadyRead, which records the request, emits requestReceived and then calls answer.
 * Slots and handlers run in the middle of that path, so the entry is checked again after them.
 * listen() has to succeed before port() and the URLs are of use.
 */
#include "support/HttpServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "support/FakeShop.h"

namespace testsupport {

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Largest request head or body we accept; tests never send more.
constexpr qsizetype kMaxRequestBytes = 4 * 1024 * 1024;

}  // namespace

QByteArray HttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

int HttpServer::Request::headerCount(const QByteArray& name) const {
    int count = 0;
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) ++count;
    return count;
}

HttpServer::Response HttpServer::Response::html(QByteArray body, QByteArray contentType) {
    Response r;
    r.headers.push_back({"Content-Type", std::move(contentType)});
    r.body = std::move(body);
    return r;
}

HttpServer::Response HttpServer::Response::withStatus(int code) {
    Response r;
    r.status = code;
    r.headers.push_back({"Content-Type", "text/plain"});
    r.body = QByteArray::number(code);
    return r;
}

HttpServer::Response HttpServer::Response::redirect(QByteArray location, int status) {
    Response r;
    r.status = status;
    r.headers.push_back({"Location", std::move(location)});
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "moved";
    return r;
}

HttpServer::Response HttpServer::Response::proxyAuthenticationRequired() {
    Response r = withStatus(407);
    r.headers.push_back({"Proxy-Authenticate", "Basic realm=\"proxy\""});
    return r;
}

HttpServer::Response HttpServer::Response::never() {
    Response r;
    r.hang = true;
    return r;
}

HttpServer::HttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() { close(); }

bool HttpServer::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

void HttpServer::close() {
    server_.close();
    const auto sockets = buffers_.keys();
    for (QTcpSocket* s : sockets) {
        // Comes before abort(), whose disconnected signal would otherwise run the lambda from
        // onNewConnection, remove entries here and emit connectionClosed.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    buffers_.clear();
    hanging_.clear();
}

quint16 HttpServer::port() const { return server_.serverPort(); }

QString HttpServer::proxyUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QString HttpServer::baseUrl() const { return proxyUrl(); }

// A second response for the same path replaces the first.
void HttpServer::route(const QByteArray& path, Response response) {
    routes_.insert(path, std::move(response));
}

void HttpServer::proxyEverything() const {
    qunsetenv("HTTP_PROXY");
    qunsetenv("NO_PROXY");
    qunsetenv("no_proxy");
    qputenv("http_proxy", proxyUrl().toLatin1());
}

void HttpServer::setHandler(Handler handler) { handler_ = std::move(handler); }

// Drops the handler too, so requests get 404 until a route or handler is set again.
void HttpServer::clearRoutes() {
    routes_.clear();
    handler_ = nullptr;
}

QList<QByteArray> HttpServer::requestedPaths() const {
    QList<QByteArray> paths;
    for (const Request& r : requests_) paths << r.path;
    return paths;
}

int HttpServer::openConnections() const { return static_cast<int>(buffers_.size()); }

QByteArray HttpServer::fixture(const QString& relativePath) {
    return testsupport::fixture(relativePath);
}

void HttpServer::onNewConnection() {
    // One signal can stand for several waiting connections, so the queue is emptied until it
    // yields null.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        buffers_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            hanging_.remove(socket);
            socket->deleteLater();
            Q_EMIT connectionClosed();
        });
    }
}

// Runs whenever bytes arrive, which may be part of a request or several at once. Each turn of the
// loop takes one complete request off the front of the buffer; an incomplete one stays there for
// the next call.
void HttpServer::onReadyRead(QTcpSocket* socket) {
    if (!buffers_.contains(socket)) return;
    buffers_[socket] += socket->readAll();
    // A hung request keeps its connection silent; anything more the client sends is ignored.
    while (buffers_.contains(socket) && !hanging_.value(socket)) {
        // Refers into the hash, so it is not used after abort(), the signal or answer(), each of
        // which can remove the entry.
        QByteArray& buffer = buffers_[socket];
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > kMaxRequestBytes) socket->abort();
            return;
        }
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
        if (parts.size() != 3) {
            socket->abort();
            return;
        }
        request.method = parts[0];
        request.target = parts[1];
        request.version = parts[2];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Skips lines with no colon or with nothing before it.
            if (colon <= 0) continue;
            request.headers.push_back({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing or unreadable header converts to 0, so such a request has no body.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (length < 0 || length > kMaxRequestBytes) {
            socket->abort();
            return;
        }
        if (buffer.size() < headEnd + 4 + length) return;  // body still on its way
        request.body = buffer.mid(headEnd + 4, length);
        // What remains is the start of the next request. For "POST /a HTTP/1.1", "Content-Length:
        // 3" and the body "abc", headEnd is 35, the body starts at 39 and 42 bytes are removed.
        buffer.remove(0, headEnd + 4 + length);

        if (request.target.startsWith("http://")) {
            request.absoluteForm = true;
            const QByteArray rest = request.target.mid(7);
            const qsizetype slash = rest.indexOf('/');
            QByteArray authority = slash < 0 ? rest : rest.left(slash);
            request.path = slash < 0 ? QByteArray("/") : rest.mid(slash);
            request.host = QString::fromLatin1(authority).toLower();
        } else {
            request.path = request.target;
            request.host = QString::fromLatin1(request.header("Host")).toLower();
        }
        const qsizetype colon = request.host.indexOf(u':');
        if (colon >= 0) request.host.truncate(colon);

        requests_.push_back(request);
        const int index = static_cast<int>(requests_.size()) - 1;
        // A slot may close the server or run an event loop in which the socket is deleted. The
        // guard catches deletion, the buffers_ lookup a socket that is closed but still awaiting
        // deleteLater.
        QPointer<QTcpSocket> guard(socket);
        Q_EMIT requestReceived(index);
        if (!guard || !buffers_.contains(socket)) return;
        answer(socket, request, index);
        if (!guard || !buffers_.contains(socket)) return;
    }
}

// Picks the response in the order route, handler, 404. Where several special modes are set, the
// first of hang, closeToEnd, trickleEveryMs and cutAfter wins.
void HttpServer::answer(QTcpSocket* socket, const Request& request, int index) {
    Response response;
    if (auto it = routes_.constFind(request.path); it != routes_.constEnd())
        response = *it;
    else if (handler_)
        response = handler_(request);
    else
        response = Response::withStatus(404);

    if (response.hang) {
        // Ends the loop in onReadyRead for this socket until it disconnects or close() runs.
        // responseWritten is not emitted for such a request.
        hanging_.insert(socket, true);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    if (response.closeToEnd) {
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        socket->write(response.body);
        // Closes only after the pending bytes have been written, so the body still goes out whole.
        socket->disconnectFromHost();
        Q_EMIT responseWritten(index);
        return;
    }
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head);
    if (response.trickleEveryMs > 0) {
        socket->write(head);
        // Owned by the socket, so it stops when the connection goes.
        auto* timer = new QTimer(socket);
        // The lambda keeps its own copy of the body and its position, because response is gone
        // before the first tick.
        connect(timer, &QTimer::timeout, socket,
                [socket, timer, body = response.body, sent = qsizetype(0)]() mutable {
                    if (sent >= body.size()) {
                        timer->stop();
                        return;
                    }
                    socket->write(body.mid(sent++, 1));
                });
        timer->start(response.trickleEveryMs);
    } else if (response.cutAfter >= 0) {
        // Content-Length above still names the whole body: with 10 bytes and cutAfter 4 the client
        // is promised 10 and gets 4. A cutAfter beyond the size sends everything.
        socket->write(response.body.left(response.cutAfter));
        socket->flush();
        socket->disconnectFromHost();
    } else {
        socket->write(response.body);
    }
    // Means handed to the socket, not received; for a trickled response it comes before the first
    // tick of the timer.
    Q_EMIT responseWritten(index);
}

}  // namespace testsupport
