#pragma once

#include <QString>

#include <optional>

class QWidget;

// Open and save dialogs behind one seam, so that tests can answer them instead of a user.
class FileDialogs final {
public:
    static FileDialogs& instance();

    // The chosen path, or an empty text when the user cancels.
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                            const QString& filter);
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

    // The next dialog shows nothing and answers `fileName`; an empty name answers as a cancel.
    void setNextFileName(const QString& fileName);

    // What the last dialog was asked.
    struct Request {
        QString caption;
        QString path;
        QString filter;
    };
    const Request& lastRequest() const { return m_last; }

private:
    std::optional<QString> takeNext();

    std::optional<QString> m_next;
    Request m_last;
};
