#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// An HTTP endpoint on 127.0.0.1 with a free port, for the dispatch. It records every request and,
// once the whole request has arrived, answers it the way `setAnswer` says.
class HttpEndpoint final : public QObject {
public:
    enum class Answer {
        status,            // a response with the status of `setStatus`
        silence,           // nothing at all
        headersThenStall,  // the headers and part of the body, then nothing more
        resetMidResponse,  // the headers and part of the body, then a connection reset
        resetBeforeAnswer, // a connection reset instead of any response
        chunked,           // the status of `setStatus` with a body in chunks
        untilClose,        // the status of `setStatus` with a body that ends with the connection
        interimThenStatus, // "100 Continue", then the status of `setStatus`
    };

    explicit HttpEndpoint(QObject* parent = nullptr);

    // Starts listening; fails the current test and returns false when it cannot.
    [[nodiscard]] bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString base() const;

    void setAnswer(Answer answer) { m_answer = answer; }
    void setStatus(int status) { m_status = status; }

    int requests() const { return m_requests; }
    // The parts of the last request; header names in lower case.
    const QByteArray& method() const { return m_method; }
    const QByteArray& path() const { return m_path; }
    const QByteArray& body() const { return m_body; }
    QByteArray header(const QByteArray& name) const { return m_headers.value(name); }

private:
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket);
    // Closing with a zero linger time sends a reset instead of an orderly end.
    static void reset(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_answered;
    Answer m_answer = Answer::status;
    int m_status = 200;
    int m_requests = 0;
    QByteArray m_method;
    QByteArray m_path;
    QByteArray m_body;
    QHash<QByteArray, QByteArray> m_headers;
};

Q_DECLARE_METATYPE(HttpEndpoint::Answer)
