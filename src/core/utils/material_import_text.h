#pragma once

#include "core/utils/material_import.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

// Reading the lines of a paste: separators outside brackets, the marks answers wrap texts in, the
// talk around a list, the columns of a row and the parts of a prompt.
namespace MaterialImport::detail {

bool isComma(QChar c);
bool isAscii(QStringView s);

// Walks `s` keeping track of brackets and double quotes; `at` is called for every character at
// the top level and stops the walk by returning true. Returns where it stopped, or -1.
template <typename At> qsizetype findTopLevel(QStringView s, At at)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\\') {
            ++i; // an escaped bracket is text
            continue;
        }
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'(' || c == u'[' || c == u'{' || c == u'<') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}' || c == u'>') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && at(i, c)) {
            return i;
        }
    }
    return -1;
}

// Splits at top-level commas; a double-quoted field may hold commas and "" for a quote.
std::vector<QString> splitFields(QStringView s);
// Without the marks and quotes an answer wraps texts in: **bold**, `code`, "quotes", 「brackets」.
QStringView undecorated(QStringView s);
// Without "- ", "* ", "・", "1. ", "2) " in front of a list line.
QStringView withoutBullet(QStringView s);
qsizetype wordCount(QStringView s);
// A line of the answer's own talk rather than of the list: a heading, a sentence.
bool isProse(QStringView line);
// Which columns hold the label and the spell, read from a header row; false when it is no header.
bool headerColumns(const std::vector<QString>& cells, int& labelColumn, int& spellColumn);
Row cellsRow(const std::vector<QString>& cells, int labelColumn, int spellColumn);
// Swaps label and spell when most rows read like spell first, label second.
void swapIfReversed(std::vector<Row>& rows);
// One part of a prompt: "(silver hair:1.2)" gives "silver hair" with the weight 1.2; "((x))" and
// "[x]" give x with the emphasis they stand for.
Row promptPart(QStringView part);

} // namespace MaterialImport::detail
