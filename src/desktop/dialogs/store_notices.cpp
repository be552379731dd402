#include "desktop/dialogs/store_notices.h"

#include "core/services/storage_service.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/tone.h"

#include <QPointer>

namespace StoreNotices {

void showFailure(QWidget* context, StorageService& storage)
{
    StorageService* store = &storage;
    Notice::show(context, saveFailureMessage(storage.failureReason()), kFailureMs, Tone::red(),
                 QStringLiteral("再試行"), [store] {
                     // The store reports the outcome itself: recovered, or failed again with its reason.
                     store->retryPending();
                 });
}

void showRecovered(QWidget* context)
{
    Notice::show(context, QStringLiteral("✅ 保存できました"), 2000);
}

bool confirmSaved(QWidget* context, StorageService& storage)
{
    // A success is said only once a background commit has returned.
    storage.waitForWrites();
    if (storage.isSaved())
        return true;
    showFailure(context, storage);
    return false;
}

} // namespace StoreNotices
