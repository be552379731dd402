/*
 * Supplies the current time as microseconds since the epoch and converts such instants to and from
 * ISO 8601 text in local time. `nowMicros` reads either the source installed through `setSource`
 * or the system clock; only system readings are forced upward, so consecutive system-clock calls
 * never return the same value twice. `LocalTime::toIso` writes milliseconds plus three microsecond
 * digits when they are nonzero. `parseIso` accepts a wider ISO form, with optional separators,
 * seconds, fraction, "Z" or a numeric offset.
 */
#include "core/utils/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace Clock {
namespace {

std::function<qint64()>& source()
{
    static std::function<qint64()> s;
    return s;
}

qint64 systemMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Rounds toward negative infinity where `/` truncates: floorDiv(-1500, 1000) is -2, not -1, so
// `micros - ms * 1000` below stays in 0..999 even before the epoch.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

qint64 nowMicros()
{
    static qint64 last = 0;
    qint64 now = source() ? source()() : systemMicros();
    // An installed source is returned as it reads. System readings equal to or below the last one
    // become last + 1, so two calls reading 1000 give 1000 and 1001.
    if (!source()) {
        if (now <= last)
            now = last + 1;
        last = now;
    }
    return now;
}

QString microsText()
{
    return QString::number(nowMicros());
}

void setSource(std::function<qint64()> s)
{
    source() = std::move(s);
}

namespace {

// Read once: a local QDateTime asks the C library, which checks the zone file again on every call,
// and a canvas save formats a creation time per piece.
const QTimeZone& systemZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

} // namespace

QString LocalTime::toIso() const
{
    const qint64 ms = floorDiv(micros, 1000);
    const qint64 us = micros - ms * 1000;
    const QDateTime local =
        systemZone().isValid() ? QDateTime::fromMSecsSinceEpoch(ms, systemZone()) : QDateTime::fromMSecsSinceEpoch(ms);
    const QDate date = local.date();
    const QTime time = local.time();
    // Such years do not fit the four fixed digits written below, so Qt formats them instead.
    if (date.year() < 0 || date.year() > 9999) {
        QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        if (us != 0)
            text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
        return text;
    }
    // "yyyy-MM-ddTHH:mm:ss.zzz" and the microsecond digits, written by hand: QDateTime::toString
    // parses its format on every call.
    char buffer[26];
    // Writes `digits` decimal digits of `value` from the right, zero-padded: put(20, 7, 3) gives
    // "007".
    auto put = [&buffer](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buffer[at + i] = char('0' + value % 10);
    };
    put(0, date.year(), 4);
    buffer[4] = '-';
    put(5, date.month(), 2);
    buffer[7] = '-';
    put(8, date.day(), 2);
    buffer[10] = 'T';
    put(11, time.hour(), 2);
    buffer[13] = ':';
    put(14, time.minute(), 2);
    buffer[16] = ':';
    put(17, time.second(), 2);
    buffer[19] = '.';
    put(20, time.msec(), 3);
    int length = 23;
    // The microsecond digits appear only when nonzero: 500 µs past millisecond 1 gives ".001500",
    // while a whole millisecond stays ".001".
    if (us != 0) {
        put(23, int(us), 3);
        length = 26;
    }
    return QString::fromLatin1(buffer, length);
}

std::optional<LocalTime> LocalTime::parseIso(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(?:(Z|z)|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Pads or cuts the fraction to six digits: ".5" becomes 500000 µs, and digits past the sixth
    // are dropped.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const int micro = fraction.toInt();
    const QDate date(year, month, day);
    // 24:00 and leap seconds are not accepted; an impossible date is not a date.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, micro / 1000);
    QDateTime dt;
    if (!m.captured(8).isEmpty()) {
        dt = QDateTime(date, time, Qt::UTC);
    } else if (!m.captured(9).isEmpty()) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        // "+05:30" gives 5 * 3600 + 30 * 60 = 19800 seconds east of UTC.
        const int offset = sign * (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60);
        dt = QDateTime(date, time, QTimeZone(offset));
    } else {
        dt = QDateTime(date, time); // local time
    }
    if (!dt.isValid())
        return std::nullopt;
    // QTime holds only milliseconds, so the sub-millisecond part is added back here.
    return LocalTime{dt.toMSecsSinceEpoch() * 1000 + micro % 1000};
}

} // namespace Clock
