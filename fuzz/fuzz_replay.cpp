// Feeds every seed and every kept finding of the fuzz targets through the same entry functions.
#include "fuzz_entries.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using Entry = void (*)(const uint8_t*, size_t);
// Registers the function-pointer type so it can be a QTest data column.
Q_DECLARE_METATYPE(Entry)

class FuzzReplay : public QObject {
    Q_OBJECT

private slots:
    void input_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Entry>("entry");
        const QList<QPair<QString, Entry>> targets{
            {QStringLiteral("pieceReader"), &fuzz::pieceReader},
            {QStringLiteral("canvasLoading"), &fuzz::canvasLoading},
            {QStringLiteral("atelierLoading"), &fuzz::atelierLoading},
            {QStringLiteral("storyLoading"), &fuzz::storyLoading},
            {QStringLiteral("studioSet"), &fuzz::studioSet},
            {QStringLiteral("packImport"), &fuzz::packImport},
            {QStringLiteral("jsonParse"), &fuzz::jsonParse},
            {QStringLiteral("materialImport"), &fuzz::materialImport},
        };
        const QDir root(QStringLiteral(LUMIVOX_FUZZ_DIR));
        for (const auto& [name, entry] : targets) {
            // For each target, "corpus" holds the seeds and "regressions" the kept findings.
            for (const char* kind : {"corpus", "regressions"}) {
                const QDir dir(root.filePath(QString::fromLatin1(kind) + QLatin1Char('/') + name));
                // Files are listed by name so row order is stable. A missing directory simply adds
                // no rows.
                for (const QString& file : dir.entryList(QDir::Files, QDir::Name))
                    QTest::addRow("%s/%s/%s", kind, qPrintable(name), qPrintable(file)) << dir.filePath(file) << entry;
            }
        }
    }
    void input()
    {
        QFETCH(QString, path);
        QFETCH(Entry, entry);
        QFile file(path);
        // An unreadable file fails its row instead of feeding the entry empty bytes.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        entry(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
};

int main(int argc, char** argv)
{
    // setUp runs before qExec, so the application object and quiet logging are in place before any
    // row runs.
    fuzz::setUp(&argc, &argv);
    FuzzReplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "fuzz_replay.moc"
