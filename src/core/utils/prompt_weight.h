#pragma once

#include <QString>

// The weight of a spell, written in the spell itself as "(spell:1.2)"; 1.0 is the plain spell.
namespace PromptWeight {

inline constexpr double kMin = 0.1;
inline constexpr double kMax = 2.0;
inline constexpr double kStep = 0.1;

struct Weighted {
    QString text;        // the spell without its weight
    double weight = 1.0; // clamped to kMin..kMax
    bool operator==(const Weighted&) const = default;
};

// Reads "(text:1.3)" (a point or a decimal comma; escaped "\(" and "\)" are text). Anything else,
// a malformed weight included, is plain text of weight 1.0.
Weighted parse(const QString& spell);
// The spell for `text` at `weight` (clamped, rounded to two places); 1.0 gives `text` alone.
QString format(const QString& text, double weight);
// The spell without its weight, for comparing with the library.
QString unweighted(const QString& spell);
// `spell` with its weight moved by `delta`, within the range.
QString stepped(const QString& spell, double delta);
double clamp(double weight);

} // namespace PromptWeight
