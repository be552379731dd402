#pragma once

#include "core/utils/request_template.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class StorageService;

// Sends a prompt to the configured endpoint in the configured format, once, without waiting on the
// user-interface thread; one request at a time. The canvas and the options' test use it.
class PromptSender final : public QObject {
    Q_OBJECT
public:
    // The message for the user, and the status code when a response arrived.
    using Done = std::function<void(const QString& message, std::optional<int> status)>;

    explicit PromptSender(StorageService& storage, QObject* parent = nullptr);

    bool isSending() const { return m_sending; }
    // Posts the values; `done` follows once, at once when nothing is sent.
    void send(const RequestTemplate::Values& values, Done done);
    // Posts to a base and format not yet stored (the options' test).
    void sendTo(const QString& base, const RequestTemplate::Format& format, const RequestTemplate::Values& values,
                Done done);
    void setTimeoutForTesting(std::chrono::milliseconds limit) { m_limit = limit; }

    // The local time as the dispatch writes it.
    static QString timestamp();
    // The messages of a finished exchange.
    static QString resultMessage(std::optional<int> status);

private:
    StorageService& m_storage;
    std::chrono::milliseconds m_limit{5000};
    bool m_sending = false;
};
