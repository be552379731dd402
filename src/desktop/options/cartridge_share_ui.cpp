#include "desktop/options/cartridge_share_ui.h"

#include "core/utils/cartridge_share.h"
#include "desktop/dialogs/dialog_barrier.h"
#include "desktop/dialogs/file_dialogs.h"
#include "desktop/dialogs/notice.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/options/options_dialogs.h"
#include "desktop/style/theme_style.h"

#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace CartridgeShare {

QColor failureBackground()
{
    return argb(Colors::red);
}

void exportCartridge(QWidget* screen, StorageService& storage, const QString& id)
{
    const ExportedPack pack = exportPack(storage, id);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(suggestedFileName(pack.subject));
    QPointer<QWidget> guard(screen);
    const QString path = FileDialogs::instance().getSaveFileName(screen, pack.subject, suggested, openFileFilter());
    if (path.isEmpty())
        return;
    // Written whole or not at all, so that a failed save never leaves half a backup behind.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(pack.text.toUtf8()) >= 0 && file.commit())
        return;
    // A backup that silently failed would be trusted later; the user must hear of it.
    if (guard)
        Notice::show(guard, QStringLiteral("❌ 書き出し失敗: ") + file.errorString(), Notice::kDefaultMs,
                     failureBackground());
}

void importCartridge(QWidget* screen, StorageService& storage, const QString& id, std::function<void()> completion)
{
    QPointer<QWidget> guard(screen);
    const QString path = FileDialogs::instance().getOpenFileName(screen, QString(), QString(), openFileFilter());
    if (!guard || path.isEmpty())
        return;
    const ReadResult read = readPackFile(path);
    if (!read.ok()) {
        Notice::show(screen, failureNotice(read.error), Notice::kDefaultMs, failureBackground());
        return;
    }
    auto* dialog = new OverwriteWarningDialog(overwriteWarning(*read.pack, id), screen);
    // The screen is the context: when it is gone, nothing is written and nothing is shown.
    QObject::connect(dialog, &OverwriteWarningDialog::overwriteAccepted, screen,
                     [screen, &storage, id, pack = *read.pack, completion = std::move(completion)] {
                         const ApplyResult result = applyPack(storage, id, pack);
                         // Applied in memory but refused by the file: the failure is shown, not the success.
                         if (!result.ok || StoreNotices::confirmSaved(screen, storage))
                             Notice::show(screen, result.notice(), Notice::kDefaultMs,
                                          result.ok ? QColor() : failureBackground());
                         if (result.ok && completion)
                             completion();
                     });
    presentDialog(dialog);
}

} // namespace CartridgeShare
