#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

// Records keep their members in stored order, so they are ordered_json throughout.
using Json = nlohmann::ordered_json;

namespace json {

// Far deeper than any record. Parsing is iterative, but copying and dumping a value recurse, so a
// deeper text (a corrupt store value, a hostile file) would exhaust the stack later.
constexpr int kMaxDepth = 256;
// True when no array or object in the text nests deeper than `maxDepth`.
bool withinDepth(std::string_view text, int maxDepth = kMaxDepth);

// Parses a JSON text; nothing when it is not valid JSON or nests too deep.
std::optional<Json> parse(std::string_view text);
std::optional<Json> parse(const QString& text);
// True when parse() reads `text` as an array of strings, found without building it; false when it
// does not, or when only a full parse can tell.
bool isStringArray(std::string_view text);

// Compact text, non-ASCII written as is; invalid UTF-8 is replaced instead of throwing.
std::string dump(const Json& value);
QString dumpQ(const Json& value);

// Appends the text as a quoted JSON string, escaped exactly as dump() escapes it. For writers of
// large stored values that cannot afford building a Json first.
void appendQuoted(std::string& out, QStringView text);
// What appendQuoted writes, escaped once more as the inside of a JSON string: for writing a JSON
// text straight into its place in a stored string list. The length first, then the bytes at `to`
// (which has room for them); returns the end of what was written.
size_t quotedTwiceLength(QStringView text);
char* writeQuotedTwice(char* to, QStringView text);
// Appends printable ASCII escaped as the inside of a JSON string (no quotes added).
void appendEscapedAscii(QByteArray& out, std::string_view ascii);
// The JSON array text of the strings in UTF-8, as dump() writes an array of them.
QByteArray dumpStrings(const QStringList& strings);

// A value "converted to text": strings as they are, numbers and booleans in their usual form,
// containers as compact JSON.
QString toText(const Json& value);

inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}
inline std::string ss(const QString& s)
{
    return s.toStdString();
}

// The member, or nullptr when the value is not an object or lacks the member.
const Json* find(const Json& object, std::string_view key);
// The member when present and not null, else nullptr.
const Json* present(const Json& object, std::string_view key);

// A string member's text, or the fallback when absent or not a string.
std::string stringOr(const Json& object, std::string_view key, const std::string& fallback = {});

// Equal and written alike: the same types and member order all the way down (nlohmann's == takes
// 5 and 5u, 1 and 1.0, 0.0 and -0.0 for equal, which are stored differently).
bool identical(const Json& a, const Json& b);

// Integer-valued (signed or unsigned) number that fits in 64 bits.
bool isInteger(const Json& value);
qint64 toInteger(const Json& value);

} // namespace json
