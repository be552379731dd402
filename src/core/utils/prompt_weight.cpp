#include "core/utils/prompt_weight.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace PromptWeight {

double clamp(double weight)
{
    if (!std::isfinite(weight))
        return 1.0;
    // Two places are kept: steps of 0.1 never drift, and 1.25 read from a pack stays 1.25.
    return std::round(std::clamp(weight, kMin, kMax) * 100) / 100;
}

Weighted parse(const QString& spell)
{
    const QString s = spell.trimmed();
    const Weighted plain{spell, 1.0};
    if (s.size() < 4 || s.front() != QLatin1Char('(') || s.back() != QLatin1Char(')'))
        return plain;
    // The opening parenthesis must close at the very end, and the weight follows the last colon
    // outside any inner group.
    int depth = 0;
    qsizetype colon = -1;
    const qsizetype last = s.size() - 1;
    for (qsizetype i = 1; i < last; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return plain;
        else if (c == QLatin1Char(':') && depth == 0)
            colon = i;
    }
    // "...\)" at the end is an escaped parenthesis, not the closing one.
    qsizetype slashes = 0;
    for (qsizetype i = last - 1; i >= 0 && s[i] == QLatin1Char('\\'); --i)
        ++slashes;
    if (depth != 0 || colon < 0 || slashes % 2 == 1)
        return plain;
    const QString text = s.mid(1, colon - 1).trimmed();
    QString number = s.mid(colon + 1, last - colon - 1).trimmed();
    static const QRegularExpression numeric(QStringLiteral("^-?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    if (text.isEmpty() || !numeric.match(number).hasMatch())
        return plain;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double weight = number.toDouble(&ok);
    if (!ok)
        return plain;
    return {text, clamp(weight)};
}

QString format(const QString& text, double weight)
{
    const double w = clamp(weight);
    if (std::abs(w - 1.0) < 0.005)
        return text;
    QString number = QString::number(w, 'f', 2);
    // "1.20" reads as "1.2", "2.00" as "2.0".
    if (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    return QLatin1Char('(') + text + QLatin1Char(':') + number + QLatin1Char(')');
}

QString unweighted(const QString& spell)
{
    return parse(spell).text;
}

QString stepped(const QString& spell, double delta)
{
    const Weighted w = parse(spell);
    return format(w.text, w.weight + delta);
}

} // namespace PromptWeight
