#pragma once

#include "core/models/json.h"

#include <QString>
#include <QStringList>

#include <vector>

// The record written as JSON text in a test. Text that does not parse fails the current test and
// gives null.
Json record(const char* text);
Json record(const QString& text);

// The records as one compact JSON array text.
QString dumpList(const std::vector<Json>& list);
// The member of each element of `array` in text form, "" where it is missing.
QStringList valuesOf(const Json& array, const char* member);
// The "name" of each record, "" where it is missing.
QStringList namesOf(const std::vector<Json>& list);
