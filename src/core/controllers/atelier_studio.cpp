// The studio side of the atelier controller: toy box, chimera history, slots, history,
// favorites and the dispatch to the configured endpoint.
#include "core/controllers/atelier_controller.h"
#include "core/services/storage_keys.h"

#include "core/controllers/atelier_records.h"
#include "core/controllers/atelier_undo.h"
#include "core/models/clock.h"
#include "core/services/storage_service.h"
#include "core/utils/http_post.h"
#include "core/utils/request_template.h"

#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

constexpr int kChimeraHistoryLimit = 15;
constexpr int kStudioListLimit = 20;

QString slotSpell(const Json& record)
{
    return atelier::textOf(record, {"spell", "v", "content"});
}

const QString kCommunicationError = QStringLiteral("❌ 通信エラー: 接続を確認してください");

} // namespace

// ---- toy box and chimera history ----

void AtelierController::addChimera(const Json& record)
{
    const AtelierStep step(*this, QStringLiteral("キメラ錬成"));
    JsonList history(m_chimeraHistory.begin(), m_chimeraHistory.end());
    while (int(history.size()) >= kChimeraHistoryLimit)
        history.erase(history.begin());
    history.push_back(record);
    m_chimeraHistory = std::move(history);
    saveAll();
    emit changed();
}

bool AtelierController::_appendToToyBox(const Json& record)
{
    const QString spell = atelier::textOf(record, {"content", "v", "spell"}).trimmed();
    for (const Json& entry : m_toyBox) {
        if (atelier::textOf(entry, {"v"}).trimmed() == spell)
            return false;
    }
    Json entry = Json::object();
    const Json* id = json::present(record, "id");
    entry["id"] = (id ? json::toText(*id) : QStringLiteral("tb_") + Clock::microsText()).toStdString();
    entry["l"] = atelier::textOf(record, {"name", "l"}, QStringLiteral("無題")).toStdString();
    entry["v"] = spell.toStdString();
    entry["color"] = atelier::colorOf(record, atelier::kToyBoxGrey);
    entry["isDefault"] = false;
    m_toyBox.push_back(std::move(entry));
    return true;
}

void AtelierController::addToToyBox(const Json& record)
{
    const AtelierStep step(*this, QStringLiteral("おもちゃ箱へ入れる"));
    if (!_appendToToyBox(record))
        return;
    saveAll();
    emit changed();
}

void AtelierController::removeFromToyBox(int index)
{
    if (index < 0 || index >= int(m_toyBox.size()))
        return;
    const AtelierStep step(*this, QStringLiteral("おもちゃ箱から消去"));
    m_toyBox.erase(m_toyBox.begin() + index);
    saveAll();
    emit changed();
}

// ---- slots, history and favorites ----

void AtelierController::updateStudioSlot(int index, const Slot& record)
{
    if (index < 0 || index >= kSlotCount)
        return;
    m_studioSlots[index] = (record && !record->is_null()) ? record : std::nullopt;
    emit changed();
}

std::vector<AtelierController::Slot> AtelierController::readStudioSet(const QString& set)
{
    std::vector<Slot> restored;
    const auto parsed = json::parse(set);
    if (!parsed || !parsed->is_array())
        return restored;
    for (size_t i = 0; i < size_t(kSectorSlotCount); ++i) {
        const Json element = i < parsed->size() ? (*parsed)[i] : Json(nullptr);
        if (!element.is_object() && !element.is_null())
            break;
        restored.push_back(element.is_null() ? std::nullopt : Slot(element));
    }
    return restored;
}

QString AtelierController::fullPrompt() const
{
    QStringList spells;
    for (const Slot& slot : m_studioSlots) {
        if (slot)
            spells.push_back(slotSpell(*slot));
    }
    return spells.join(QStringLiteral(", "));
}

bool AtelierController::_slotsEmpty() const
{
    return std::none_of(m_studioSlots.begin(), m_studioSlots.end(), [](const Slot& s) { return s.has_value(); });
}

QString AtelierController::_studioSet() const
{
    Json set = Json::array();
    for (const Slot& slot : m_studioSlots)
        set.push_back(slot ? *slot : Json(nullptr));
    return json::dumpQ(set);
}

void AtelierController::addToHistory()
{
    if (_slotsEmpty())
        return;
    const QString set = _studioSet();
    if (!m_studioHistory.isEmpty() && m_studioHistory.first() == set)
        return;
    m_studioHistory.prepend(set);
    while (m_studioHistory.size() > kStudioListLimit)
        m_studioHistory.removeLast();
    const StorageService::WriterScope writer(m_storage, this);
    m_storage.setStringList(StorageKeys::name(StorageKeys::studioHistory), m_studioHistory);
    emit changed();
}

bool AtelierController::saveToFavorites()
{
    if (_slotsEmpty())
        return false;
    const QString set = _studioSet();
    // A set whose save failed is in the list already, but not on disk: saving it again writes it
    // again instead of refusing it as a duplicate.
    if (m_studioFavorites.contains(set) && m_storage.isPending(StorageKeys::name(StorageKeys::studioFavorites)))
        return m_storage.retryPending();
    if (m_studioFavorites.size() >= kStudioListLimit || m_studioFavorites.contains(set))
        return false;
    const AtelierStep step(*this, QStringLiteral("お気に入りに保存"));
    m_studioFavorites.prepend(set);
    const StorageService::WriterScope writer(m_storage, this);
    m_storage.setStringList(StorageKeys::name(StorageKeys::studioFavorites), m_studioFavorites);
    emit changed();
    return true;
}

void AtelierController::removeFromFavorites(const QString& set)
{
    const AtelierStep step(*this, QStringLiteral("お気に入りを削除"), AtelierStep::Destructive,
                           QStringLiteral("お気に入りを削除しました"));
    if (!m_studioFavorites.removeOne(set))
        return;
    const StorageService::WriterScope writer(m_storage, this);
    m_storage.setStringList(StorageKeys::name(StorageKeys::studioFavorites), m_studioFavorites);
    emit changed();
}

// ---- dispatch ----

void AtelierController::dispatchDualStream(DispatchDone done)
{
    if (m_isSending) {
        if (done)
            done(QStringLiteral("送信中です..."));
        return;
    }

    // Unreadable counts as not configured.
    const QStringList urls =
        m_storage.read<QStringList>(StorageKeys::name(StorageKeys::externalUrls)).value_or(QStringList());
    const QString base = endpointBase(urls);
    if (base.isEmpty()) {
        addToHistory();
        if (done)
            done(_historySaved() ? QStringLiteral("URL未設定のため、履歴にのみ保存しました")
                                 : saveFailureMessage(m_storage.failureReason()));
        return;
    }

    m_isSending = true;
    emit changed();
    addToHistory();
    // Nothing is sent that the history does not keep: the user sees why, and can send again.
    if (!_historySaved()) {
        _finishDispatch(saveFailureMessage(m_storage.failureReason()), done);
        return;
    }

    // The built-in body to base + "/prompt", or the user's template. Only web addresses are posted
    // to; anything else would hand the prompt to another handler.
    const auto request = RequestTemplate::build(
        base, RequestTemplate::stored(m_storage),
        {combinedPositive(), combinedNegative(), QStringLiteral("dual_stream"), Clock::LocalTime::now().toIso()});
    if (!request) {
        _finishDispatch(kCommunicationError, done);
        return;
    }

    // A connection of its own, and a request written once: when the connection is cut, the user
    // hears of it and the endpoint has seen the prompt at most once. The path goes out as typed.
    HttpPost::sendJson(this, request->url, request->body, m_dispatchLimit, [this, done](std::optional<int> status) {
        QString message = kCommunicationError;
        if (status)
            message = *status == 200 ? QStringLiteral("🚀 AIへ指令を送信しました！")
                                     : QStringLiteral("❌ 送信失敗 (Status: %1)").arg(*status);
        _finishDispatch(message, done);
    });
}

QString AtelierController::endpointBase(const QStringList& urls)
{
    QString base = urls.isEmpty() ? QString() : urls.first().trimmed();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

bool AtelierController::_historySaved()
{
    // A repeat of the newest set writes nothing, so a history still waiting is written here.
    return m_storage.isSaved() || m_storage.retryPending();
}

void AtelierController::_finishDispatch(const QString& message, const DispatchDone& done)
{
    m_isSending = false;
    emit changed();
    if (done)
        done(message);
}
