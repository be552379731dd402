/*
 * Sends one HTTP/1.1 POST over a TCP or TLS socket and reads the response only far enough to know
 * it is complete, then reports the end exactly once. start builds the whole request up front and
 * writes it when the socket reports connected or encrypted. readResponse gathers bytes, readHead
 * parses the status and chooses how the body ends, and readChunks consumes chunked framing.
 * succeed and fail share the m_finished guard, detach the socket's signals and abort it before
 * emitting finished. sendJson wraps an instance with a single-shot timer that aborts it, and
 * deletes the instance once its status has been taken.
 */
#include "core/utils/one_shot_post.h"

#include <QTcpSocket>
#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <algorithm>

namespace {

// A response head larger than this is not an answer from an endpoint we talk to.
constexpr qsizetype kMaxHead = 64 * 1024;

// Matches header names case-insensitively, but only the line's side is lowered, so `name` must
// already be lowercase. The first matching line wins, and a missing header gives an empty array,
// which callers treat as absent.
QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

OneShotPost::OneShotPost(QObject* parent)
    : QObject(parent)
{
}

OneShotPost::~OneShotPost()
{
    // Aborting drops the connection at once rather than leaving a graceful close pending; the
    // socket is a child of this object.
    if (m_socket)
        m_socket->abort();
}

void OneShotPost::start(const QUrl& url, const QByteArray& contentType, const QByteArray& body)
{
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // The path as typed, encoded for the wire but never normalised.
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = QByteArrayLiteral("/");
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    // The authority keeps a non-default port such as "h:8000", as the Host header needs, but drops
    // any user name and password.
    const QByteArray host = url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toUtf8();
    // "Connection: close" asks the server to end the connection after answering, which is what
    // lets a body without a length end at disconnect.
    m_request = QByteArrayLiteral("POST ") + target + QByteArrayLiteral(" HTTP/1.1\r\nHost: ") + host +
                QByteArrayLiteral("\r\nContent-Type: ") + contentType + QByteArrayLiteral("\r\nContent-Length: ") +
                QByteArray::number(body.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + body;

    QAbstractSocket* socket = nullptr;
    if (secure) {
#if QT_CONFIG(ssl)
        auto* ssl = new QSslSocket(this);
        connect(ssl, &QSslSocket::encrypted, this, &OneShotPost::sendRequest);
        socket = ssl;
#else
        // Without TLS support an https address fails inside start, so finished is emitted before
        // start returns.
        fail();
        return;
#endif
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, &OneShotPost::sendRequest);
    }
    m_socket = socket;
    connect(socket, &QAbstractSocket::readyRead, this, &OneShotPost::readResponse);
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        // Any bytes still readable are consumed before deciding, so a final chunk or length that
        // arrived with the close still counts.
        readResponse();
        // A response without a length ends with the connection; any other end is a cut.
        if (m_haveHead && m_body == Body::untilClose)
            succeed();
        else
            fail();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_finished)
            return;
        readResponse();
        // A server closing the connection can surface here as well as in disconnected; both paths
        // accept it only for a body that ends with the connection.
        if (error == QAbstractSocket::RemoteHostClosedError && m_haveHead && m_body == Body::untilClose)
            succeed();
        else
            fail();
    });
#if QT_CONFIG(ssl)
    if (secure) {
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(url.host(), quint16(url.port(443)));
        return;
    }
#endif
    socket->connectToHost(url.host(), quint16(url.port(80)));
}

void OneShotPost::sendRequest()
{
    // The m_finished check stops a write when a timeout or failure ended the exchange before the
    // connection came up.
    if (m_socket && !m_finished)
        m_socket->write(m_request);
}

void OneShotPost::abort()
{
    fail();
}

void OneShotPost::readResponse()
{
    if (m_finished || !m_socket)
        return;
    m_buffer += m_socket->readAll();
    // This loops because readHead returns true for an interim 1xx head without setting m_haveHead,
    // and the real head may already be in the same buffer.
    while (!m_haveHead) {
        if (!readHead())
            return;
    }
    switch (m_body) {
    case Body::none:
        succeed();
        break;
    case Body::length:
        // Body bytes are counted and dropped, never kept. For example, Content-Length 10 arriving
        // as 6 and then 4 bytes leaves 4 and then 0, and succeed follows.
        m_remaining -= m_buffer.size();
        m_buffer.clear();
        if (m_remaining <= 0)
            succeed();
        break;
    case Body::chunked:
        if (readChunks())
            succeed();
        break;
    case Body::untilClose:
        // Bytes are discarded here; this kind of body completes only through the disconnect or
        // close-error handlers.
        m_buffer.clear();
        break;
    }
}

bool OneShotPost::readHead()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // Without a blank line yet, a buffer past kMaxHead ends the exchange instead of growing
        // without bound.
        if (m_buffer.size() > kMaxHead)
            fail();
        return false;
    }
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    // The head and its blank line are removed, so body bytes that came in the same read stay at
    // the front of m_buffer.
    m_buffer.remove(0, end + 4);
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int code = statusLine.value(1).toInt(&ok);
    if (!statusLine.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
        fail();
        return false;
    }
    // An interim answer ("100 Continue") is followed by the real one.
    if (code < 200)
        return true;
    m_code = code;
    m_haveHead = true;
    // 204 and 304 carry no body, so any length or encoding headers they send are ignored.
    if (code == 204 || code == 304) {
        m_body = Body::none;
    } else if (headerValue(lines, "transfer-encoding").toLower().contains("chunked")) {
        m_body = Body::chunked;
    } else if (const QByteArray length = headerValue(lines, "content-length"); !length.isEmpty()) {
        m_remaining = length.toLongLong(&ok);
        if (!ok || m_remaining < 0) {
            fail();
            return false;
        }
        m_body = Body::length;
    } else {
        m_body = Body::untilClose;
    }
    return true;
}

bool OneShotPost::readChunks()
{
    for (;;) {
        // m_remaining counts a chunk's data plus its CRLF, since it is set to size + 2 below. For
        // example, "5\r\nhello\r\n" sets 7 and removes all seven bytes, while a partial chunk
        // returns false and resumes on the next read.
        if (m_remaining > 0) {
            // Inside a chunk, with its closing line break.
            const qsizetype take = std::min<qsizetype>(m_remaining, m_buffer.size());
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return false;
        }
        const qsizetype lineEnd = m_buffer.indexOf("\r\n");
        if (lineEnd < 0)
            return false;
        QByteArray sizeText = m_buffer.left(lineEnd);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        m_buffer.remove(0, lineEnd + 2);
        if (sizeText.trimmed().isEmpty())
            continue; // the line break after a chunk's data
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            fail();
            return false;
        }
        if (size == 0)
            return true; // the last chunk; trailers are not needed
        m_remaining = size + 2;
    }
}

void OneShotPost::succeed()
{
    if (m_finished)
        return;
    m_finished = true;
    // m_status is set only here, so status() stays empty until a complete response arrives,
    // whatever code that response carries.
    m_status = m_code;
    if (m_socket) {
        // Disconnecting before abort keeps the socket's own disconnected or error signals from
        // reaching readResponse or the handlers again.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit finished();
}

void OneShotPost::fail()
{
    if (m_finished)
        return;
    m_finished = true;
    m_status.reset();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit finished();
}

void OneShotPost::sendJson(QObject* parent, const QUrl& url, const QByteArray& body, std::chrono::milliseconds timeout,
                           std::function<void(std::optional<int>)> done)
{
    auto* post = new OneShotPost(parent);
    auto* limit = new QTimer(post);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, post, &OneShotPost::abort);
    // status is read before deleteLater, and the deletion waits for the event loop, so done runs
    // while post still exists.
    connect(post, &OneShotPost::finished, post, [post, limit, done = std::move(done)] {
        limit->stop();
        const std::optional<int> status = post->status();
        post->deleteLater();
        done(status);
    });
    post->start(url, QByteArrayLiteral("application/json"), body);
    // The limit covers connecting, writing and reading the whole response, counted from after
    // start has queued the connection.
    limit->start(timeout);
}
