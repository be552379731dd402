/*
 * Routes open and save dialogs through one function-static instance. Each call first records its
 * request, then answers from a queued file name if one was set, and otherwise shows the platform
 * dialog.
 */
#include "desktop/dialogs/file_dialogs.h"

#include <QFileDialog>

FileDialogs& FileDialogs::instance()
{
    static FileDialogs dialogs;
    return dialogs;
}

std::optional<QString> FileDialogs::takeNext()
{
    // Swapping with an empty optional consumes the queued name, so one setNextFileName answers
    // exactly one dialog.
    std::optional<QString> next;
    next.swap(m_next);
    return next;
}

void FileDialogs::setNextFileName(const QString& fileName)
{
    m_next = fileName;
}

QString FileDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                                     const QString& filter)
{
    m_last = {caption, suggestedPath, filter};
    if (auto next = takeNext())
        return *next;
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
}

QString FileDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    m_last = {caption, dir, filter};
    if (auto next = takeNext())
        return *next;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}
