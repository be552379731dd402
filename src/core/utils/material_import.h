#pragma once

#include "core/models/json.h"
#include "core/models/prompt_piece.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// Reading material lists that users paste into the prompt lab: a chat AI's JSON answer, "label:
// spell" lines, spreadsheet rows, a markdown table or a plain prompt. Pure functions over text, so
// that a large paste can be read away from the screen's thread.
namespace MaterialImport {

enum class Shape {
    None,       // nothing readable
    JsonArray,  // [{"l": …, "v": …}, …] and its relatives
    JsonObject, // {"label": "spell", …}
    Lines,      // "label: spell", "label = spell", "label<TAB>spell"
    Csv,        // label,spell with quoted fields
    Table,      // a markdown table
    Prompt,     // "masterpiece, (silver hair:1.2), …": one row per part
};

// A spell longer than this is refused: no material is that long, a paste mistake is.
constexpr qsizetype kMaxSpellLength = 1000;

struct Row {
    QString label; // empty when the paste gave none: the library or the spell supplies it
    QString spell;
    // The emphasis a prompt part carried ("1.2" for "(silver hair:1.2)"); empty when none.
    QString weight;

    bool operator==(const Row&) const = default;
};

struct Parsed {
    Shape shape = Shape::None;
    std::vector<Row> rows;
};

// Told how much of the text (in characters) has been read; returning false stops the reading (the
// result is then empty).
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

Parsed parse(QStringView text, const Progress& progress = {});

// The spell as it goes onto the canvas: with its emphasis, "(silver hair:1.2)".
QString weightedSpell(const Row& row);

// What two spells are compared by: case, spacing and "_" against " " do not make a new material.
QString spellKey(QStringView spell);

// Where a spell is already known.
struct Known {
    enum class Source { Material, Work, ToyBox };
    QString label;
    QString category;
    quint32 color = 0;      // 0 when the source has no integer colour (works never have one)
    bool inLibrary = false; // in the atelier's own categories (not only in the built-in list)
    Source source = Source::Material;
};

// The labels and colours a library lends to spells: materials, then works, then the toy box, the
// order in which the canvas asks whether a spell is known. The first source of a spell wins, except
// that a registered material always wins over a source that only lends its label.
class Library {
public:
    // Categories ({"name", "color", "items": [{"l", "v"}]}) whose spells count as already registered.
    void addRegistered(const Json& categories);
    void addRegistered(const std::vector<Json>& categories);
    // Categories that only lend their labels (the built-in list when it is hidden).
    void addLabelsOnly(const Json& categories);
    // Work folders ({"name", "items": [{"l", "v"}]}): a work lends its "l" (else "name") to its
    // "v" (else "spell"), a whole prompt, which only matches a part that is that whole prompt.
    void addWorks(const Json& folders);
    void addWorks(const std::vector<Json>& folders);
    // Toy box entries of the atelier ({"l", "v", "color"}) or pieces of the canvas's toy box.
    void addToyBox(const std::vector<Json>& entries);
    void addToyBox(const QList<PiecePtr>& pieces);
    const Known* find(QStringView spell) const;
    // The same, for a key already made with spellKey().
    const Known* findKey(const QString& key) const;
    qsizetype size() const { return m_known.size(); }

private:
    void add(const Json& category, bool registered);
    void addWorkFolder(const Json& folder);
    void lend(const QString& spell, const QString& label, quint32 color, Known::Source source);
    QHash<QString, Known> m_known;
};

enum class Status {
    New,       // not in the library, first of its spell in the paste
    InLibrary, // already registered (Verdict::category says where)
    Duplicate, // the same spell came earlier in the paste (Verdict::sameAs)
    Empty,     // refused: no spell
    TooLong,   // refused: longer than kMaxSpellLength
};

struct Verdict {
    Status status = Status::New;
    QString category;
    int sameAs = -1;
    quint32 color = 0;

    bool refused() const { return status == Status::Empty || status == Status::TooLong; }
    // Whether the row is ticked for registering until the user says otherwise.
    bool checkedByDefault() const { return status == Status::New; }
};

// Fills the labels the paste did not give: the library's label when the spell is known, else the spell.
void fillLabels(std::vector<Row>& rows, const Library& library);
// Trims the texts a user typed into a row; empties a label that is only white space.
Row tidied(Row row);
std::vector<Verdict> classify(const std::vector<Row>& rows, const Library& library);

} // namespace MaterialImport
