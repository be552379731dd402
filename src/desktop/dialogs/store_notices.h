#pragma once

class QWidget;
class StorageService;

// The notices that tell the user whether what they made reached the disk.
namespace StoreNotices {

// How long the failure notice stays: long enough to reach its retry button.
inline constexpr int kFailureMs = 10000;

// The red "⚠️ 保存できませんでした: " notice with the store's reason and a "再試行" button that
// writes the pending values again.
void showFailure(QWidget* context, StorageService& storage);
// The notice shown once everything that waited has been written.
void showRecovered(QWidget* context);
// True when the last save reached the file. Otherwise shows the failure notice instead of a
// success the caller was about to report, and returns false.
bool confirmSaved(QWidget* context, StorageService& storage);

} // namespace StoreNotices
