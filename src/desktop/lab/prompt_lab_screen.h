#pragma once

#include "core/utils/material_import.h"

#include <QTimer>
#include <QWidget>

class AtelierController;
class ImportDestination;
class ImportParseJob;
class ImportPreviewModel;
class PuzzleController;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class TextLabel;

// The prompt lab: text pasted from a chat AI (a JSON answer, "label: spell" lines, spreadsheet
// rows, a markdown table or a plain prompt) is read into rows shown before anything is written.
// The checked rows are registered in the atelier in one save, or the rows are put on the canvas.
// The pasted text is kept while the program runs and is never stored.
class PromptLabScreen final : public QWidget {
    Q_OBJECT
public:
    PromptLabScreen(AtelierController& atelier, PuzzleController& puzzle, QWidget* parent = nullptr);
    ~PromptLabScreen() override;

    QPlainTextEdit* input() const { return m_input; }
    ImportPreviewModel* preview() const { return m_model; }
    ImportDestination* destination() const { return m_destination; }
    // True while a long paste is being read on its own thread.
    bool isReading() const;

    // What "AIへの依頼文をコピー" puts on the clipboard.
    static QString aiRequestText();

    // Texts up to this many characters are read at once; longer ones on a thread with a progress bar.
    static constexpr qsizetype kReadAtOnceLimit = 60000;

signals:
    void backRequested();
    // The rows were put on the canvas: show it.
    void canvasRequested();
    // The preview shows what the current text holds.
    void previewReady();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSideBar();
    QWidget* buildMain();
    QWidget* buildPreview(QWidget* parent);
    QWidget* buildFooter(QWidget* parent);
    void restyle();
    void fitSideBar();

    void onTextChanged(bool pasted);
    void readNow();
    void showResult();
    // Reads a text still waiting for its turn, so that a click right after pasting sees it.
    void flushReading();
    MaterialImport::Library library();
    void onLibraryChanged();
    void updateSummary();

    void registerRows();
    void expandOnCanvas();
    void copyRequest();
    void clearAll();

    AtelierController& m_atelier;
    PuzzleController& m_puzzle;
    QWidget* m_side = nullptr;
    QWidget* m_sideIcon = nullptr;
    bool m_narrow = false; // the side bar runs along the top
    QWidget* m_inputFrame = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QStackedWidget* m_previewStack = nullptr;
    TextLabel* m_placeholder = nullptr;
    TextLabel* m_summary = nullptr;
    QPushButton* m_checkAll = nullptr;
    QPushButton* m_checkNone = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableView* m_table = nullptr;
    ImportPreviewModel* m_model = nullptr;
    ImportDestination* m_destination = nullptr;
    ImportParseJob* m_job = nullptr;
    QTimer m_readTimer;
    MaterialImport::Library m_library;
    bool m_libraryStale = true;
    bool m_libraryRefreshQueued = false;
    bool m_restyling = false;
};
