#pragma once

#include "core/models/json.h"

#include <QString>

// The chimera fusion of two materials, kept free of the panel so that it can be tested alone.
namespace fusion {

// Two decimals, halves away from zero judged on the exact binary value (0.125 -> 0.13, 0.015 -> 0.01).
double roundWeight(double weight);

// Shortest text that reads back to the same number, always with a decimal point ("0.5", "1.0").
QString formatWeight(double weight);

struct Result {
    double weightA = 0.5;
    double weightB = 0.5;
    QString text; // "(spellA : wA), (spellB : wB)"
    QString memo; // "Weight: A=wA / B=wB"
};

// Fuses A and B with the slider value as the weight of B (clamped to 0..1).
Result fuse(const Json& a, const Json& b, double weightB);

// The chimera record for the history: a fresh "chimera_" id, the name exactly as given.
Json chimeraRecord(const Result& result, const QString& name);

} // namespace fusion
