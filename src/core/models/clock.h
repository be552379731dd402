#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Time source for identifiers and timestamps. Tests replace it to control both.
namespace Clock {

// Microseconds since the epoch. Strictly increasing within a run, so that identifiers made
// from it in quick succession never collide.
qint64 nowMicros();

// Decimal digits of nowMicros(), the suffix of every generated identifier.
QString microsText();

// Replaces the time source; pass nullptr to return to the system clock.
void setSource(std::function<qint64()> source);

// Local date-time with microseconds, the form of every stored creation time.
struct LocalTime {
    qint64 micros = 0; // since the epoch

    static LocalTime now() { return {nowMicros()}; }
    // "yyyy-MM-ddTHH:mm:ss.mmm", with three more digits when the microseconds are not zero; local time.
    QString toIso() const;
    // The same text written into `out` (room for kIsoLength characters), for writers of many
    // pieces; returns its length, or 0 where only toIso() can give it (a year beyond four digits).
    static constexpr int kIsoLength = 26;
    int writeIso(char* out) const;
    // Accepts the common ISO-8601 date-time forms; a zone designator converts to local time.
    static std::optional<LocalTime> parseIso(const QString& text);
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(micros / 1000); }
    bool operator==(const LocalTime&) const = default;
};

} // namespace Clock
