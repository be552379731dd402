#pragma once

#include "core/utils/material_import.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

class QThread;

// Reads a paste and judges its rows on a thread of its own, so that a paste of 100,000 lines
// leaves the window responsive. A new start abandons the reading still running.
class ImportParseJob final : public QObject {
    Q_OBJECT
public:
    struct Result {
        MaterialImport::Parsed parsed;
        std::vector<MaterialImport::Verdict> verdicts;
        MaterialImport::Library library;
    };

    explicit ImportParseJob(QObject* parent = nullptr);
    // Stops the readings and waits for their threads.
    ~ImportParseJob() override;

    // What the thread runs: reading, labels from the library, verdicts.
    static Result run(const QString& text, MaterialImport::Library library,
                      const MaterialImport::Progress& progress = {});

    void start(const QString& text, MaterialImport::Library library);
    // Abandons the reading running, if any; its result is never delivered.
    void cancel();
    bool isRunning() const { return m_running; }
    // The result of the last reading, once finished() was emitted.
    Result takeResult();

signals:
    void progressed(int permille);
    void finished();

private:
    QList<QThread*> m_threads;
    std::shared_ptr<std::atomic<bool>> m_stop;
    Result m_result;
    quint64 m_generation = 0;
    bool m_running = false;
};
