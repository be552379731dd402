#pragma once

#include <QString>

class QWidget;

// Puts `text` on the clipboard and confirms it with the short notice "📋 コピーしました" (1 second)
// over the window of `context`.
void copyWithNotice(QWidget* context, const QString& text);

inline constexpr int kCopyNoticeMs = 1000;
