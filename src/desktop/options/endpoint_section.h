#pragma once

#include "core/utils/request_template.h"

#include <QWidget>

class PromptSender;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class StorageService;
class TextLabel;

// "🔗 外部送信の設定": the endpoint base that the studio's dispatch and the canvas's 送信 post to,
// and the request format: the built-in body or the user's template, with a test send.
class EndpointSection final : public QWidget {
    Q_OBJECT
public:
    explicit EndpointSection(StorageService& storage, QWidget* parent = nullptr);

    // Puts the stored address into the field, dropping an unsaved edit.
    void syncField();
    void saveEndpoint();
    void clearEndpoint();
    // The format as the fields show it.
    RequestTemplate::Format editedFormat() const;
    void saveFormat();
    // Posts sample prompts with the address and format in the fields and shows the answer.
    void testSend();
    PromptSender& sender() const { return *m_sender; }

private:
    void refresh();
    void syncFormat();
    QWidget* buildFormatCard();

    StorageService& m_storage;
    QLineEdit* m_field = nullptr;
    TextLabel* m_current = nullptr;
    QRadioButton* m_builtIn = nullptr;
    QRadioButton* m_custom = nullptr;
    QLineEdit* m_path = nullptr;
    QPlainTextEdit* m_body = nullptr;
    TextLabel* m_formatError = nullptr;
    TextLabel* m_testStatus = nullptr;
    PromptSender* m_sender = nullptr;
};
