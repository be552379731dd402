// The entry point of liblumivox_http.so, the module that holds everything that speaks to the network.
#include "core/utils/http_post.h"
#include "core/utils/one_shot_post.h"

extern "C" Q_DECL_EXPORT void lumivoxSendJsonOnce(QObject* parent, const QUrl& url, const QByteArray& body,
                                                  qint64 timeoutMs, std::function<void(std::optional<int>)>* done)
{
    OneShotPost::sendJson(parent, url, body, std::chrono::milliseconds(timeoutMs), std::move(*done));
}

// The name the loader resolves and this definition must stay the same function type.
static_assert(std::is_same_v<decltype(&lumivoxSendJsonOnce), HttpPost::SendJsonOnce>);
