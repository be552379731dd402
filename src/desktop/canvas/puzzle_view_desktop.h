#pragma once

#include "core/models/prompt_piece.h"
#include "desktop/canvas/canvas_dialogs.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class CanvasSidebar;
class CompletionModel;
class PieceCanvas;
class PromptSender;
class PromptView;
class PuzzleController;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;
class ToyBoxStrip;
class UndoControls;

// The canvas screen: sidebar of materials and works, the piece canvas, toy box, gacha, saving
// as a work and the generated prompt.
class PuzzleViewDesktop final : public QWidget {
    Q_OBJECT
public:
    explicit PuzzleViewDesktop(PuzzleController& controller, QWidget* parent = nullptr);

    PuzzleController& controller() const { return m_controller; }
    PieceCanvas* canvas() const { return m_canvas; }
    PieceCanvas* negativeCanvas() const { return m_negativeCanvas; }
    PromptSender& sender() const { return *m_sender; }
    CanvasSidebar* sidebar() const { return m_sidebar; }
    UndoControls* undoControls() const { return m_undo; }

    void _addCustomTag();
    void _saveAsWork();
    void _confirmCartridgeSwitch(const QString& id);
    void _handleBatchLock();
    void _handleBatchDelete();
    void _handleAllClear();
    // A material chosen in the sidebar (click or Enter): added after the one selected piece, which
    // it then replaces as the selection, or at the end when not exactly one piece is selected.
    void addFromLibrary(const PiecePtr& piece);
    // Copies the generated prompt, with the copy notice.
    void copyPrompt();
    void copyNegativePrompt();
    // Opens the edit dialog of a canvas piece.
    void editPiece(const QString& id);
    // Sends both prompts to the configured endpoint in the configured format.
    void sendPrompt();

    // The name shown for a cartridge in the drop-down.
    QString cartridgeLabel(const QString& id) const;

signals:
    void openAtelierRequested();
    void openOptionsRequested();
    void openPromptLabRequested();
    // The user confirmed moving to another cartridge.
    void cartridgeChangeRequested(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh();
    // Rebuilds the completions when the library changed since they were built. Done when an entry
    // field takes the focus, not on every change of a library that may hold 100,000 materials.
    void followCompletions();
    QWidget* buildTitleBar();
    QWidget* buildSidebar();
    QWidget* buildToolbar(QWidget* parent);
    QWidget* buildEntry(QWidget* parent);
    QWidget* buildGacha(QWidget* parent);
    QWidget* buildNegativeLane(QWidget* parent);
    QWidget* buildPromptArea(QWidget* parent);
    QCompleter* makeCompleter(int column, QLineEdit* field, QLineEdit* other);
    // The batch buttons' text, shown beside the icon, or only in the tooltip on a narrow canvas.
    void setBatchLabel(QPushButton* button, const QString& label);
    void setFaded(QPushButton* button, bool enabled);
    // The folders the save dialog offers: those of the user, in the order of the copy.
    QList<SaveWorkDialog::Folder> userWorkFolders() const;

    PuzzleController& m_controller;
    QComboBox* m_cartridges = nullptr;
    CanvasSidebar* m_sidebar = nullptr;
    PieceCanvas* m_canvas = nullptr;
    QScrollArea* m_canvasScroll = nullptr;
    PieceCanvas* m_negativeCanvas = nullptr;
    ToyBoxStrip* m_toyBox = nullptr;
    QPushButton* m_batchLock = nullptr;
    QPushButton* m_batchDelete = nullptr;
    QToolButton* m_clear = nullptr;
    UndoControls* m_undo = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_spell = nullptr;
    QSlider* m_gacha = nullptr;
    QLabel* m_gachaValue = nullptr;
    PromptView* m_prompt = nullptr;
    PromptView* m_negativePrompt = nullptr;
    QPushButton* m_send = nullptr;
    PromptSender* m_sender = nullptr;
    CompletionModel* m_completions = nullptr;
    quint64 m_completionRevision = ~quint64(0);
    // Enter chose a completion: add the piece once the completer has filled the other field.
    bool m_addOnCompletion = false;
    // Which face the batch lock button shows; none until the first refresh.
    std::optional<bool> m_batchLockUnlocks;
    bool m_narrowToolbar = false;
    bool m_refreshedOnce = false;
};
