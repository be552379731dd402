#include "core/models/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>
#include <limits>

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

// Read once: a local QDateTime asks the C library, which checks the zone file again on every call.
const QTimeZone& systemZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

// The span between two transitions of the zone around a moment, with the zone's offset from UTC
// (in seconds) throughout it: [from, to) in milliseconds since the epoch.
struct Span {
    qint64 from = 1, to = 0; // empty at first
    int offset = 0;
};

// The span around `ms`; `from` and `to` are empty (from > to) when the zone gives no span around it.
// A canvas save formats the creation time of every piece, and nearly all of them fall between the
// same two transitions of the zone, so that span is kept and the zone is asked again only outside it.
std::optional<Span> spanAt(qint64 ms)
{
    thread_local Span span;
    if (ms >= span.from && ms < span.to)
        return span;
    const QTimeZone& zone = systemZone();
    if (!zone.isValid())
        return std::nullopt;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    span.offset = zone.offsetFromUtc(at);
    span.from = std::numeric_limits<qint64>::min();
    span.to = std::numeric_limits<qint64>::max();
    if (zone.hasTransitions()) {
        // The last transition at or before `ms`, and the first one after it.
        const QTimeZone::OffsetData previous = zone.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData next = zone.nextTransition(at);
        if (previous.atUtc.isValid())
            span.from = previous.atUtc.toMSecsSinceEpoch();
        if (next.atUtc.isValid())
            span.to = next.atUtc.toMSecsSinceEpoch();
        if (span.from > ms || span.to <= ms) // not a span around `ms`: keep nothing
            span = Span{1, 0, span.offset};
    }
    return span;
}

// The zone's offset from UTC in seconds at `ms`.
std::optional<int> offsetAt(qint64 ms)
{
    if (const std::optional<Span> span = spanAt(ms))
        return span->offset;
    return std::nullopt;
}

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void civilFromDays(qint64 days, qint64& year, int& month, int& day)
{
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian); the inverse of civilFromDays.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The form writeIso gives ("yyyy-MM-ddTHH:mm:ss.zzz", three more digits for microseconds), read
// without the general route: loading a canvas reads the creation time of every piece. Nothing
// when the text has another form, or when the local time lies within two days of a change of the
// zone's offset (a time skipped or repeated there is the general route's to decide).
std::optional<LocalTime> parseWritten(const QString& text)
{
    const qsizetype length = text.size();
    if (length != 23 && length != 26)
        return std::nullopt;
    const QChar* c = text.constData();
    int digits[26] = {};
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t u = c[i].unicode();
        switch (i) {
        case 4:
        case 7:
            if (u != u'-')
                return std::nullopt;
            break;
        case 10:
            if (u != u'T')
                return std::nullopt;
            break;
        case 13:
        case 16:
            if (u != u':')
                return std::nullopt;
            break;
        case 19:
            if (u != u'.')
                return std::nullopt;
            break;
        default:
            if (u < u'0' || u > u'9')
                return std::nullopt;
            digits[i] = u - u'0';
        }
    }
    auto number = [&digits](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    const int micro = number(20, 3) * 1000 + (length == 26 ? number(23, 3) : 0);
    // Within the years whose local time the system's zone data describes.
    if (year < 1971 || year > 2037 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const qint64 days = daysFromCivil(year, month, day);
    qint64 y = 0;
    int m = 0, d = 0;
    civilFromDays(days, y, m, d);
    if (d != day || m != month) // the 31st of a 30-day month, February 29th of a common year
        return std::nullopt;
    const qint64 localMs = days * 86400000 + ((hour * 60 + minute) * 60 + second) * qint64(1000) + micro / 1000;
    // Offsets lie within a day of UTC: one span holding the moment two days on either side holds the
    // only moment with this local time.
    constexpr qint64 margin = 2 * 86400000;
    const std::optional<Span> around = spanAt(localMs);
    if (!around)
        return std::nullopt;
    const qint64 ms = localMs - qint64(around->offset) * 1000;
    const std::optional<Span> span = spanAt(ms);
    if (!span || span->offset != around->offset || span->from > span->to)
        return std::nullopt;
    if ((span->from != std::numeric_limits<qint64>::min() && ms - margin < span->from) ||
        (span->to != std::numeric_limits<qint64>::max() && ms + margin >= span->to))
        return std::nullopt;
    return LocalTime{ms * 1000 + micro % 1000};
}

} // namespace

int LocalTime::writeIso(char* out) const
{
    const qint64 ms = floorDiv(micros, 1000);
    const qint64 us = micros - ms * 1000;
    const std::optional<int> offset = offsetAt(ms);
    if (!offset)
        return 0;
    const qint64 localMs = ms + qint64(*offset) * 1000;
    qint64 year = -1;
    int month = 0, day = 0;
    civilFromDays(floorDiv(localMs, 86400000), year, month, day);
    if (year < 0 || year > 9999)
        return 0;
    const qint64 msOfDay = localMs - floorDiv(localMs, 86400000) * 86400000;
    // "yyyy-MM-ddTHH:mm:ss.zzz" and the microsecond digits when there are any.
    auto put = [out](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    out[4] = '-';
    put(5, month, 2);
    out[7] = '-';
    put(8, day, 2);
    out[10] = 'T';
    put(11, msOfDay / 3600000, 2);
    out[13] = ':';
    put(14, msOfDay / 60000 % 60, 2);
    out[16] = ':';
    put(17, msOfDay / 1000 % 60, 2);
    out[19] = '.';
    put(20, msOfDay % 1000, 3);
    if (us == 0)
        return 23;
    put(23, us, 3);
    return 26;
}

QString LocalTime::toIso() const
{
    char buffer[kIsoLength];
    if (const int length = writeIso(buffer))
        return QString::fromLatin1(buffer, length);
    // Outside what four digits hold, or no usable zone: the general (slower) route.
    const qint64 ms = floorDiv(micros, 1000);
    const qint64 us = micros - ms * 1000;
    QString text = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (us != 0)
        text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<LocalTime> LocalTime::parseIso(const QString& text)
{
    if (const std::optional<LocalTime> written = parseWritten(text))
        return written;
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
        const int offset = sign * (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60);
        dt = QDateTime(date, time, QTimeZone(offset));
    } else {
        dt = QDateTime(date, time); // local time
    }
    if (!dt.isValid())
        return std::nullopt;
    // Years far enough out (the form allows six digits) do not fit in microseconds.
    qint64 micros = 0;
    if (__builtin_mul_overflow(dt.toMSecsSinceEpoch(), qint64(1000), &micros) ||
        __builtin_add_overflow(micros, qint64(micro % 1000), &micros))
        return std::nullopt;
    return LocalTime{micros};
}

} // namespace Clock
