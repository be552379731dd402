#pragma once

#include <QWidget>

class QLineEdit;
class StorageService;
class TextLabel;

// "🔗 外部送信の設定": the endpoint base that the studio's dispatch posts to.
class EndpointSection final : public QWidget {
    Q_OBJECT
public:
    explicit EndpointSection(StorageService& storage, QWidget* parent = nullptr);

    // Puts the stored address into the field, dropping an unsaved edit.
    void syncField();
    void saveEndpoint();
    void clearEndpoint();

private:
    void refresh();

    StorageService& m_storage;
    QLineEdit* m_field = nullptr;
    TextLabel* m_current = nullptr;
};
