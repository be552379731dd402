#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractSocket;

// One HTTP/1.1 POST over a connection of its own, written once: nothing here ever sends it again,
// whatever happens to the connection. The request target is the address's path exactly as given
// (two slashes stay two). The exchange counts only when the whole response has arrived.
class OneShotPost final : public QObject {
    Q_OBJECT
public:
    explicit OneShotPost(QObject* parent = nullptr);
    ~OneShotPost() override;

    // Starts the exchange with an http or https address; `finished` follows once.
    void start(const QUrl& url, const QByteArray& contentType, const QByteArray& body);
    // Ends the exchange as a failure, at once.
    void abort();
    // Posts a JSON body once, ending it as a failure after `timeout`; `done` gets the status of a
    // complete response, or nothing, and the exchange deletes itself afterwards.
    static void sendJson(QObject* parent, const QUrl& url, const QByteArray& body, std::chrono::milliseconds timeout,
                         std::function<void(std::optional<int>)> done);

    // The status of a complete response; nothing when the exchange failed or is still running.
    std::optional<int> status() const { return m_status; }
    bool isFinished() const { return m_finished; }

signals:
    void finished();

private:
    enum class Body { none, length, chunked, untilClose };

    void sendRequest();
    void readResponse();
    bool readHead();
    bool readChunks();
    void succeed();
    void fail();

    QPointer<QAbstractSocket> m_socket;
    QByteArray m_request;
    QByteArray m_buffer;
    Body m_body = Body::none;
    qint64 m_remaining = 0;
    int m_code = 0;
    bool m_haveHead = false;
    bool m_finished = false;
    std::optional<int> m_status;
};
