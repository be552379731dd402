/*
 * Fuses two materials into one weighted text. fuse clamps the slider, rounds both weights with
 * roundWeight, formats them with formatWeight, and builds the combined text and memo.
 * chimeraRecord then wraps a result into a history record stamped by the clock.
 */
#include "core/controllers/atelier_fusion.h"

#include "core/controllers/atelier_records.h"
#include "core/models/clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace fusion {

double roundWeight(double weight)
{
    const double magnitude = std::fabs(weight);
    // Beyond this every double is already a multiple of a hundredth as far as the text goes.
    if (!std::isfinite(weight) || magnitude >= 1e15)
        return weight;
    // With enough digits the fixed text is the exact binary value; rounding that text by hand
    // gives halves away from zero instead of ties-to-even. to_chars/from_chars ignore the locale.
    char digits[1200];
    // 1100 fraction digits write every double below the limit exactly. For example, 2.675 is
    // stored as 2.67499999…, so the third digit is 4 and the result is 2.67.
    const auto written = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 1100);
    const std::string_view exact(digits, written.ptr);
    const auto point = exact.find('.');
    long long whole = 0;
    std::from_chars(exact.data(), exact.data() + point, whole);
    // whole * 100 stays inside long long because the magnitude is below 1e15. The fraction digits
    // are read as characters after the point.
    const long long cents =
        whole * 100 + (exact[point + 1] - '0') * 10 + (exact[point + 2] - '0') + (exact[point + 3] >= '5' ? 1 : 0);
    const std::string text = std::to_string(cents / 100) + '.' + char('0' + cents % 100 / 10) + char('0' + cents % 10);
    double result = 0.0;
    // The text is parsed back, so the result is the double nearest the two-decimal value. The sign
    // is restored from the input, so -0.0 stays -0.0 and negative halves also round away from
    // zero.
    std::from_chars(text.data(), text.data() + text.size(), result);
    return std::signbit(weight) ? -result : result;
}

QString formatWeight(double weight)
{
    char buffer[64];
    // Without a precision, fixed to_chars gives the shortest text that reads back exactly. A value
    // too long for the 64-byte buffer falls back to QString::number.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, weight, std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(weight);
    std::string text(buffer, end);
    if (text.find('.') == std::string::npos && std::isfinite(weight))
        text += ".0";
    return QString::fromStdString(text);
}

Result fuse(const Json& a, const Json& b, double weightB)
{
    // NaN falls back to an even split. For example, 0.3 gives A = 0.7 and B = 0.3 after rounding.
    const double slider = std::isnan(weightB) ? 0.5 : std::clamp(weightB, 0.0, 1.0);
    Result r;
    r.weightA = roundWeight(1.0 - slider);
    r.weightB = roundWeight(slider);
    const QString spellA = atelier::textOf(a, {"v", "spell"});
    const QString spellB = atelier::textOf(b, {"v", "spell"});
    const QString wA = formatWeight(r.weightA);
    const QString wB = formatWeight(r.weightB);
    r.text = QStringLiteral("(") + spellA + QStringLiteral(" : ") + wA + QStringLiteral("), (") + spellB +
             QStringLiteral(" : ") + wB + QStringLiteral(")");
    r.memo = QStringLiteral("Weight: A=") + wA + QStringLiteral(" / B=") + wB;
    return r;
}

Json chimeraRecord(const Result& result, const QString& name)
{
    Json record = Json::object();
    record["id"] = (QStringLiteral("chimera_") + Clock::microsText()).toStdString();
    record["l"] = name.toStdString();
    record["v"] = result.text.toStdString();
    record["color"] = atelier::kChimeraPurple;
    record["memo"] = result.memo.toStdString();
    return record;
}

} // namespace fusion
