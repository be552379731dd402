/*
 * Runs MaterialImport parsing, labelling and classification on a new low-priority thread for each
 * start, and passes progress and the result back to this object's thread through queued calls.
 * Each start bumps a generation counter and makes a fresh stop flag. A queued call from an
 * abandoned run therefore finds a stale generation or a cleared m_running and delivers nothing.
 * Threads stay listed until they finish, and the destructor cancels the run and joins any threads
 * still left.
 */
#include "desktop/lab/import_parse_job.h"

#include <QThread>

ImportParseJob::ImportParseJob(QObject* parent)
    : QObject(parent)
{
}

ImportParseJob::~ImportParseJob()
{
    cancel();
    // Each thread is waited for before it is deleted, because a running QThread must not be
    // destroyed.
    for (QThread* thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

ImportParseJob::Result ImportParseJob::run(const QString& text, MaterialImport::Library library,
                                           const MaterialImport::Progress& progress)
{
    Result result;
    result.parsed = MaterialImport::parse(text, progress);
    MaterialImport::fillLabels(result.parsed.rows, library);
    result.verdicts = MaterialImport::classify(result.parsed.rows, library);
    result.library = std::move(library);
    return result;
}

void ImportParseJob::start(const QString& text, MaterialImport::Library library)
{
    cancel();
    const quint64 generation = ++m_generation;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_running = true;
    // Each run captures its own flag, so the fresh flag of a later start never revives an older
    // thread.
    const auto stop = m_stop;
    QThread* thread = QThread::create([this, text, library = std::move(library), stop, generation]() mutable {
        int reported = -1;
        auto progress = [&](qsizetype done, qsizetype total) {
            // Reports false once cancel has set this run's flag.
            if (stop->load())
                return false;
            // For example, 2,500 of 10,000 lines done gives 250 permille. A value is sent only
            // when its whole percent differs from the last one sent.
            const int permille = total > 0 ? int(done * 1000 / total) : 0;
            // Only whole percents travel to the screen.
            if (permille / 10 != reported / 10) {
                reported = permille;
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, permille] {
                        if (generation == m_generation && m_running)
                            emit progressed(permille);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        };
        auto result = std::make_shared<Result>(run(text, std::move(library), progress));
        // A cancelled run drops its result without posting anything.
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, result] {
                // A result queued before a newer start or a cancel is discarded here, on the
                // receiving thread.
                if (generation != m_generation || !m_running)
                    return;
                m_result = std::move(*result);
                m_running = false;
                emit finished();
            },
            Qt::QueuedConnection);
    });
    // Finished threads are deleted here, on the screen's thread; the destructor waits for the rest.
    connect(thread, &QThread::finished, this, [this, thread] {
        m_threads.removeOne(thread);
        thread->deleteLater();
    });
    m_threads.append(thread);
    thread->start(QThread::LowPriority);
}

void ImportParseJob::cancel()
{
    if (m_stop)
        m_stop->store(true);
    m_running = false;
}

ImportParseJob::Result ImportParseJob::takeResult()
{
    return std::move(m_result);
}
