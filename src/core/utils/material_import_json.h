#pragma once

#include "core/utils/material_import.h"

#include <QString>
#include <QStringView>

#include <vector>

// The JSON side of the material import: a forgiving reader for what chat AIs write (single quotes,
// trailing commas, bare keys, Python's True/None) and the rows its values hold.
namespace MaterialImport::detail {

struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    QString text;              // a string's content, a number's or boolean's literal
    std::vector<Value> items;  // elements of an array, member values of an object
    std::vector<QString> keys; // member names of an object, beside `items`
};

// Deeper values are refused: nobody writes a material list twenty levels deep, and the reader
// recurses.
constexpr int kMaxDepth = 24;

// Reads one value at `pos` (white space first is skipped). On success `pos` is just after the
// value. Fails on a syntax error, a value nested deeper than kMaxDepth, or when `keepGoing`
// returns false (it is asked now and then with the position reached).
bool readValue(QStringView text, qsizetype& pos, Value& out, const Progress& keepGoing = {});

// Reads as many values as follow one another from `pos` (separated by white space or commas) and
// appends their rows. Stops at the first thing that is not a value, which is taken as prose.
// False when the first value cannot be read; `shape` tells JsonArray from JsonObject.
bool readRows(QStringView text, qsizetype pos, std::vector<Row>& rows, Shape& shape, const Progress& keepGoing = {});

// A single line holding one record ({"l": …, "v": …} with an optional trailing comma): what is
// left of a JSON answer that was cut off.
bool readRecordLine(QStringView line, Row& row);

} // namespace MaterialImport::detail
