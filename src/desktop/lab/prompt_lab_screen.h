#pragma once

#include <QWidget>

class QPlainTextEdit;

// The prompt lab: a place to paste text or JSON that an AI chat produced, meant for registering
// many materials at once. It keeps the pasted text while the program runs and touches no data.
class PromptLabScreen final : public QWidget {
    Q_OBJECT
public:
    explicit PromptLabScreen(QWidget* parent = nullptr);

    QPlainTextEdit* input() const { return m_input; }

signals:
    void backRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildSideBar();
    QWidget* buildMain();
    void restyle();

    QWidget* m_side = nullptr;
    QWidget* m_inputFrame = nullptr;
    QPlainTextEdit* m_input = nullptr;
    bool m_restyling = false;
};
