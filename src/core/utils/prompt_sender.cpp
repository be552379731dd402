/*
 * Turns the stored settings and prompt values into one posted JSON request and reports a message
 * for the user through a callback. send reads the stored endpoint and format and hands them to
 * sendTo. sendTo calls done at once, without posting, when a request is already running, no base
 * address is set, the template fails its check, or no request can be built. Otherwise m_sending
 * stays set until the post's callback clears it and passes on the message and status.
 */
#include "core/utils/prompt_sender.h"

#include "core/models/clock.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"
#include "core/utils/endpoint_setting.h"
#include "core/utils/http_post.h"

#include <QPointer>

PromptSender::PromptSender(StorageService& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
{
}

QString PromptSender::timestamp()
{
    return Clock::LocalTime::now().toIso();
}

QString PromptSender::resultMessage(std::optional<int> status)
{
    if (!status)
        return QStringLiteral("❌ 通信エラー: 接続を確認してください");
    // Only 200 counts as sent; any other code, 201 included, is reported as a failure with its
    // number.
    return *status == 200 ? QStringLiteral("🚀 AIへ指令を送信しました！")
                          : QStringLiteral("❌ 送信失敗 (Status: %1)").arg(*status);
}

void PromptSender::send(const RequestTemplate::Values& values, Done done)
{
    sendTo(EndpointSetting::stored(m_storage), RequestTemplate::stored(m_storage), values, std::move(done));
}

void PromptSender::sendTo(const QString& base, const RequestTemplate::Format& format,
                          const RequestTemplate::Values& values, Done done)
{
    if (m_sending) {
        done(QStringLiteral("送信中です..."), std::nullopt);
        return;
    }
    if (RequestTemplate::baseOf(base).isEmpty()) {
        done(QStringLiteral("送信先URLが未設定です（オプション → 外部送信の設定）"), std::nullopt);
        return;
    }
    if (const auto problem = RequestTemplate::check(format)) {
        done(QStringLiteral("❌ 送信テンプレート: ") + problem->describe(), std::nullopt);
        return;
    }
    const auto request = RequestTemplate::build(RequestTemplate::baseOf(base), format, values);
    if (!request) {
        done(resultMessage(std::nullopt), std::nullopt);
        return;
    }
    m_sending = true;
    // A connection of its own and a request written once: the endpoint sees the prompt at most once.
    HttpPost::sendJson(this, request->url, request->body, m_limit, [this, done](std::optional<int> status) {
        m_sending = false;
        done(resultMessage(status), status);
    });
}
