/*
 * Puts the text on the system clipboard, then shows the copy notice for kCopyNoticeMs over
 * `context`'s window.
 */
#include "desktop/dialogs/copy_notice.h"

#include "desktop/dialogs/notice.h"

#include <QClipboard>
#include <QGuiApplication>

void copyWithNotice(QWidget* context, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    Notice::show(context, QStringLiteral("📋 コピーしました"), kCopyNoticeMs);
}
