#pragma once

#include <QObject>
#include <QString>

// The message of a save that did not reach the disk, as operations that answer with a message
// give it: the fixed beginning, then the store's reason.
inline QString saveFailureMessage(const QString& reason)
{
    return QStringLiteral("⚠️ 保存できませんでした: ") + reason;
}

inline bool isSaveFailureMessage(const QString& message)
{
    return message.startsWith(QStringLiteral("⚠️ 保存できませんでした: "));
}

// Tells the program when the store could not write what it was given, and when it caught up again.
// What failed stays in memory and is written by the next attempt that succeeds.
class StoreStatus final : public QObject {
    Q_OBJECT
signals:
    // A write did not reach the file; `reason` says why, in words for the user.
    void saveFailed(const QString& reason);
    // Every value that had been waiting is now in the file.
    void saveRecovered();
};
