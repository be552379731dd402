/*
 * Keeps a hash from spell keys to what is known of each material, fills in missing labels of
 * pasted rows and gives each row a verdict against that hash. spellKey folds case, underscores and
 * white space, and every insert and lookup goes through it so they agree on one key. Material
 * categories add entries, registered or label-only, while works and toy-box pieces only lend
 * labels and colours to keys not yet present. A registered material replaces any entry not itself
 * in the library, so otherwise the order of the add calls decides which source a key keeps.
 */
#include "core/utils/material_import.h"

#include "core/utils/prompt_weight.h"

// Spells compared, the library's index of them, and what each row of a paste would become.

namespace MaterialImport {

// Spell "silver hair" with weight "1.2" gives "(silver hair:1.2)"; without a weight the spell is
// returned as is.
QString weightedSpell(const Row& row)
{
    if (row.weight.isEmpty())
        return row.spell;
    return QLatin1Char('(') + row.spell + QLatin1Char(':') + row.weight + QLatin1Char(')');
}

// Trims, lowers ASCII A–Z by adding 32 and anything else with QChar::toLower, and makes each run
// of underscores or white space one space, none at either end: "  Silver__Hair\t" gives "silver
// hair".
QString spellKey(QStringView spell)
{
    // Written in place, with ASCII handled without Unicode tables: a lookup of the whole library
    // makes a key of every material.
    QString key(spell.size(), Qt::Uninitialized);
    // Each character written consumes at least one read, so a buffer the spell's size suffices and
    // is cut to length at the end.
    QChar* const begin = key.data();
    QChar* out = begin;
    bool space = false;
    for (const QChar c : spell.trimmed()) {
        const char16_t u = c.unicode();
        const bool ascii = u < 128;
        if (u == u'_' || (ascii ? (u == u' ' || (u >= u'\t' && u <= u'\r')) : c.isSpace())) {
            space = true;
            continue;
        }
        if (space && out != begin)
            *out++ = QChar(u' ');
        space = false;
        *out++ = ascii ? QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toLower();
    }
    key.truncate(out - begin);
    return key;
}

void Library::addRegistered(const Json& categories)
{
    if (categories.is_array())
        for (const Json& category : categories)
            add(category, true);
}

void Library::addRegistered(const std::vector<Json>& categories)
{
    for (const Json& category : categories)
        add(category, true);
}

void Library::addLabelsOnly(const Json& categories)
{
    if (categories.is_array())
        for (const Json& category : categories)
            add(category, false);
}

// Needs an "items" array; the category's name and integer colour (0 when absent or not an integer)
// go to each item, and items without "v" or with a blank key are skipped.
void Library::add(const Json& category, bool registered)
{
    const Json* items = json::find(category, "items");
    if (!items || !items->is_array())
        return;
    const Json* name = json::present(category, "name");
    const Json* color = json::present(category, "color");
    const QString categoryName = name ? json::toText(*name) : QString();
    const quint32 argb = color && json::isInteger(*color) ? quint32(json::toInteger(*color)) : 0;
    for (const Json& item : *items) {
        const Json* v = json::present(item, "v");
        if (!v)
            continue;
        const QString key = spellKey(json::toText(*v));
        if (key.isEmpty())
            continue;
        const auto it = m_known.constFind(key);
        // An entry already in the library stays, so the first registered category wins; a
        // label-only call replaces nothing.
        if (it != m_known.constEnd() && (it->inLibrary || !registered))
            continue;
        const Json* l = json::present(item, "l");
        m_known.insert(
            key, Known{l ? json::toText(*l) : QString(), categoryName, argb, registered, Known::Source::Material});
    }
}

void Library::addWorks(const Json& folders)
{
    if (folders.is_array())
        for (const Json& folder : folders)
            addWorkFolder(folder);
}

void Library::addWorks(const std::vector<Json>& folders)
{
    for (const Json& folder : folders)
        addWorkFolder(folder);
}

// "v" falls back to "spell" and "l" to "name"; works lend no colour.
void Library::addWorkFolder(const Json& folder)
{
    const Json* items = json::find(folder, "items");
    if (!items || !items->is_array())
        return;
    for (const Json& work : *items) {
        const Json* v = json::present(work, "v");
        if (!v)
            v = json::present(work, "spell");
        const Json* l = json::present(work, "l");
        if (!l)
            l = json::present(work, "name");
        if (v)
            lend(json::toText(*v), l ? json::toText(*l) : QString(), 0, Known::Source::Work);
    }
}

void Library::addToyBox(const std::vector<Json>& entries)
{
    for (const Json& entry : entries) {
        const Json* v = json::present(entry, "v");
        const Json* l = json::present(entry, "l");
        const Json* color = json::present(entry, "color");
        if (v)
            lend(json::toText(*v), l ? json::toText(*l) : QString(),
                 color && json::isInteger(*color) ? quint32(json::toInteger(*color)) : 0, Known::Source::ToyBox);
    }
}

void Library::addToyBox(const QList<PiecePtr>& pieces)
{
    for (const PiecePtr& piece : pieces)
        if (piece)
            lend(piece->spell, piece->name, piece->colorValue, Known::Source::ToyBox);
}

// Inserts only unseen keys, with no category and not in the library.
void Library::lend(const QString& spell, const QString& label, quint32 color, Known::Source source)
{
    const QString key = spellKey(spell);
    if (key.isEmpty() || m_known.contains(key))
        return;
    m_known.insert(key, Known{label, QString(), color, false, source});
}

// When the spell's own key misses and stripping its weight changes the text, the unweighted
// spell's key is tried.
const Known* Library::find(QStringView spell) const
{
    if (const Known* known = findKey(spellKey(spell)))
        return known;
    // A weighted spell is the material it weights.
    const QString text = spell.toString();
    const QString plain = PromptWeight::unweighted(text);
    return plain == text ? nullptr : findKey(spellKey(plain));
}

const Known* Library::findKey(const QString& key) const
{
    const auto it = m_known.constFind(key);
    // The pointer points into the hash, so a later insert can leave it dangling.
    return it == m_known.constEnd() ? nullptr : &*it;
}

void fillLabels(std::vector<Row>& rows, const Library& library)
{
    for (Row& row : rows) {
        if (!row.label.isEmpty() || row.spell.isEmpty())
            continue;
        const Known* known = library.find(row.spell);
        // A known entry without a label falls back to the spell too.
        row.label = known && !known->label.isEmpty() ? known->label : row.spell;
    }
}

Row tidied(Row row)
{
    row.label = row.label.trimmed();
    row.spell = row.spell.trimmed();
    row.weight = row.weight.trimmed();
    return row;
}

// One verdict per row in row order. Blank and too long spells are settled before the duplicate
// check and never count as a first; a repeat of an earlier key is Duplicate with sameAs that row's
// index, so "Silver Hair" then "silver_hair" marks row 1 as the same as row 0.
std::vector<Verdict> classify(const std::vector<Row>& rows, const Library& library)
{
    std::vector<Verdict> verdicts(rows.size());
    QHash<QString, int> first;
    first.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        Verdict& v = verdicts[i];
        const QString spell = rows[i].spell.trimmed();
        if (spell.isEmpty()) {
            v.status = Status::Empty;
            continue;
        }
        if (spell.size() > kMaxSpellLength) {
            v.status = Status::TooLong;
            continue;
        }
        const QString key = spellKey(spell);
        const auto seen = first.constFind(key);
        if (seen != first.constEnd()) {
            v.status = Status::Duplicate;
            v.sameAs = *seen;
            continue;
        }
        first.insert(key, int(i));
        if (const Known* known = library.findKey(key)) {
            // Lent entries give their colour as well; only library entries set InLibrary and the
            // category.
            v.color = known->color;
            if (known->inLibrary) {
                v.status = Status::InLibrary;
                v.category = known->category;
            }
        }
    }
    return verdicts;
}

} // namespace MaterialImport
