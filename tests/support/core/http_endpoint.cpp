/*
 * Serves a scripted HTTP peer on the loopback interface for the dispatch tests. Each accepted
 * socket feeds read, which buffers bytes per socket until the headers and the Content-Length body
 * are complete. read then records the request in the shared last-request fields and calls respond
 * once per socket. respond writes the reply chosen by setAnswer, which ranges from a normal status
 * to stalls, resets, and chunked or close-delimited bodies.
 */
#include "support/core/http_endpoint.h"

#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

HttpEndpoint::HttpEndpoint(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    });
}

bool HttpEndpoint::listen()
{
    // Port 0 lets the system pick a free port; port() and base() report it after this succeeds.
    if (m_server.listen(QHostAddress::LocalHost, 0))
        return true;
    QTest::qFail(qPrintable(QStringLiteral("the endpoint cannot listen: ") + m_server.errorString()), __FILE__,
                 __LINE__);
    return false;
}

QString HttpEndpoint::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void HttpEndpoint::read(QTcpSocket* socket)
{
    // The buffer is kept per socket, so a request split across several readyRead calls is joined
    // before it is parsed.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // Nothing is parsed until the blank line that ends the headers has arrived, and a socket that
    // has already been answered ignores any further bytes.
    if (headerEnd < 0 || m_answered.contains(socket))
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    QHash<QByteArray, QByteArray> fields;
    // Starts at 1 to skip the request line; lines are split on LF alone, and trimmed() removes the
    // CR left at their ends.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines with no colon or with an empty name, such as one that starts with
        // ':'.
        if (colon > 0)
            fields.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unreadable Content-Length reads as 0, so a request without a body is complete
    // at the end of its headers.
    const qsizetype length = fields.value(QByteArrayLiteral("content-length")).toLongLong();
    // E.g. headers ending at offset 100 with Content-Length 5 need at least 109 bytes: 100, plus 4
    // for the blank line, plus 5 for the body.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
    m_method = requestLine.value(0);
    m_path = requestLine.value(1);
    // Each completed request overwrites these, so they describe the most recent request answered.
    m_headers = fields;
    m_body = buffer.mid(headerEnd + 4, length);
    m_answered.insert(socket);
    ++m_requests;
    respond(socket);
}

void HttpEndpoint::respond(QTcpSocket* socket)
{
    switch (m_answer) {
    case Answer::status:
        socket->write(QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(m_status) +
                      QByteArrayLiteral(" Answer\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
        socket->disconnectFromHost();
        break;
    // The connection stays open with no answer at all.
    case Answer::silence:
        break;
    case Answer::headersThenStall:
        socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"));
        break;
    case Answer::resetMidResponse:
        socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"));
        // The partial response is pushed to the socket before the reset, so the client receives
        // the headers before the connection drops.
        socket->flush();
        reset(socket);
        break;
    case Answer::resetBeforeAnswer:
        reset(socket);
        break;
    case Answer::chunked:
        socket->write(QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(m_status) +
                      QByteArrayLiteral(" Answer\r\nTransfer-Encoding: chunked\r\n\r\n"
                                        "5;note=x\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n"));
        break;
    case Answer::untilClose:
        // The response has neither a length nor chunks, so its body ends only when the server
        // closes the connection.
        socket->write(QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(m_status) +
                      QByteArrayLiteral(" Answer\r\n\r\nthe rest until the end"));
        socket->disconnectFromHost();
        break;
    case Answer::interimThenStatus:
        // The interim 100 response and the final response go out in a single write.
        socket->write(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 ") + QByteArray::number(m_status) +
                      QByteArrayLiteral(" Answer\r\nContent-Length: 2\r\n\r\nok"));
        break;
    }
}

void HttpEndpoint::reset(QTcpSocket* socket)
{
    const linger hard{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}
