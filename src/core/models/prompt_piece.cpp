/*
 * Reads, writes and copies one PromptPiece. fromJson maps a stored object onto the fields, trying
 * older member names in turn and filling defaults for what is absent. toJson and toJsonText write
 * the same members in the same order: the name under both "name" and "l", and the spell under
 * "spell", "v" and "content", so a reader of any of those names finds them. appendListEntry writes
 * that text once more, escaped as a quoted string entry in a UTF-8 buffer, measuring the whole
 * entry first and then writing it into reserved room. Any member added to one writer must be added
 * to all three in the same place.
 */
#include "core/models/prompt_piece.h"

#include <algorithm>
#include <charconv>
#include <cstring>

PromptPiece PromptPiece::fromJson(const Json& object)
{
    PromptPiece p;
    const Json* slot = json::present(object, "slotId");
    // The slot is read first because an id lacking the "item_" prefix is rebuilt from it.
    p.slotId = slot ? json::toText(*slot) : QStringLiteral("A");

    const Json* id = json::present(object, "id");
    // Example: id "42" in slot "B" becomes "item_B_42", while "item_B_42" is kept as it is; an
    // absent id becomes "item_<slot>_id_<microseconds>".
    p.id = id ? json::toText(*id) : QStringLiteral("id_") + Clock::microsText();
    if (!p.id.startsWith(QLatin1String("item_")))
        p.id = QStringLiteral("item_") + p.slotId + QLatin1Char('_') + p.id;

    const Json* name = json::present(object, "name");
    // The first name found, present and not null, wins; with neither member the title is a fixed
    // placeholder.
    if (!name)
        name = json::present(object, "l");
    p.name = name ? json::toText(*name) : QStringLiteral("無題");

    const Json* spell = json::present(object, "spell");
    // Tried in the order "spell", "content", "v"; with none of them the spell is empty.
    if (!spell)
        spell = json::present(object, "content");
    if (!spell)
        spell = json::present(object, "v");
    p.spell = spell ? json::toText(*spell) : QString();

    const Json* color = json::present(object, "colorValue");
    if (!color)
        color = json::present(object, "color");
    // Unlike the lock flag below, a colour of the wrong type does not throw: it silently becomes
    // kDefaultColor.
    p.colorValue = (color && json::isInteger(*color)) ? quint32(json::toInteger(*color)) : kDefaultColor;

    const Json* locked = json::present(object, "isLocked");
    if (!locked)
        locked = json::present(object, "locked");
    // Absent keeps the default false; present with any other type rejects the whole piece.
    if (locked) {
        if (!locked->is_boolean())
            throw PieceFormatError("the lock flag is not a boolean");
        p.isLocked = locked->get<bool>();
    }

    if (const Json* order = json::present(object, "sortOrder")) {
        if (!json::isInteger(*order))
            throw PieceFormatError("\"sortOrder\" is not an integer");
        p.sortOrder = json::toInteger(*order);
    }

    std::optional<Clock::LocalTime> created;
    // A timestamp that is absent or that parseIso rejects becomes the time of reading, so the
    // piece is still loaded.
    if (const Json* at = json::present(object, "createdAt"))
        created = Clock::LocalTime::parseIso(json::toText(*at));
    p.createdAt = created ? *created : Clock::LocalTime::now();
    // Only a true flag moves a piece to the negative lane; anything else reads as positive.
    const Json* negative = json::present(object, "isNegative");
    p.isNegative = negative && negative->is_boolean() && negative->get<bool>();
    return p;
}

// ordered_json keeps insertion order, so these assignments fix the order of the written members.
Json PromptPiece::toJson() const
{
    // Converted once, because each text is stored under several member names.
    const std::string n = name.toStdString();
    const std::string s = spell.toStdString();
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["name"] = n;
    j["l"] = n;
    j["spell"] = s;
    j["v"] = s;
    j["content"] = s;
    j["colorValue"] = colorValue;
    j["isLocked"] = isLocked;
    j["sortOrder"] = sortOrder;
    j["slotId"] = slotId.toStdString();
    j["createdAt"] = createdAt.toIso().toStdString();
    // Written only when true, so a positive piece has no such member at all.
    if (isNegative)
        j["isNegative"] = true;
    return j;
}

QString PromptPiece::toJsonText() const
{
    // Each text is quoted once and then appended per member name; the reserve counts two copies of
    // the name and three of the spell.
    std::string quotedName;
    json::appendQuoted(quotedName, name);
    std::string quotedSpell;
    json::appendQuoted(quotedSpell, spell);
    std::string out;
    out.reserve(160 + 2 * quotedName.size() + 3 * quotedSpell.size() + size_t(id.size() + slotId.size()));
    out.append("{\"id\":");
    json::appendQuoted(out, id);
    out.append(",\"name\":").append(quotedName);
    out.append(",\"l\":").append(quotedName);
    out.append(",\"spell\":").append(quotedSpell);
    out.append(",\"v\":").append(quotedSpell);
    out.append(",\"content\":").append(quotedSpell);
    // std::to_string writes the unsigned colour and the 64-bit order as plain decimal.
    out.append(",\"colorValue\":").append(std::to_string(colorValue));
    out.append(isLocked ? ",\"isLocked\":true" : ",\"isLocked\":false");
    out.append(",\"sortOrder\":").append(std::to_string(sortOrder));
    out.append(",\"slotId\":");
    json::appendQuoted(out, slotId);
    out.append(",\"createdAt\":");
    json::appendQuoted(out, createdAt.toIso());
    if (isNegative)
        out.append(",\"isNegative\":true");
    out.push_back('}');
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

namespace {

// The member names of the piece text, escaped for their place inside a list entry.
struct EntryNames {
    // Each fragment of the piece text, escaped once, so that for example {"id": is held as
    // {\"id\":.
    QByteArray id, name, l, spell, v, content, colorValue, locked, unlocked, sortOrder, slotId, createdAt, negative;
    EntryNames()
    {
        auto escaped = [](std::string_view ascii) {
            QByteArray out;
            json::appendEscapedAscii(out, ascii);
            return out;
        };
        id = escaped("{\"id\":");
        name = escaped(",\"name\":");
        l = escaped(",\"l\":");
        spell = escaped(",\"spell\":");
        v = escaped(",\"v\":");
        content = escaped(",\"content\":");
        colorValue = escaped(",\"colorValue\":");
        locked = escaped(",\"isLocked\":true");
        unlocked = escaped(",\"isLocked\":false");
        sortOrder = escaped(",\"sortOrder\":");
        slotId = escaped(",\"slotId\":");
        createdAt = escaped(",\"createdAt\":");
        negative = escaped(",\"isNegative\":true");
    }
};

} // namespace

void PromptPiece::appendListEntry(QByteArray& out) const
{
    // Built on first use and shared by every later call.
    static const EntryNames names;
    char createdDigits[Clock::LocalTime::kIsoLength];
    const int createdWritten = createdAt.writeIso(createdDigits);
    // Digits and punctuation: written as they are, between escaped quotes.
    const QString created = createdWritten ? QString() : createdAt.toIso();
    char color[24];
    // 24 bytes hold any quint32 (10 digits) or qint64 (20 characters with sign).
    const qsizetype colorDigits = std::to_chars(color, color + sizeof color, colorValue).ptr - color;
    char order[24];
    const qsizetype orderDigits = std::to_chars(order, order + sizeof order, sortOrder).ptr - order;
    const QByteArray& lock = isLocked ? names.locked : names.unlocked;
    const qsizetype idLength = qsizetype(json::quotedTwiceLength(id));
    const qsizetype nameLength = qsizetype(json::quotedTwiceLength(name));
    const qsizetype spellLength = qsizetype(json::quotedTwiceLength(spell));
    const qsizetype slotLength = qsizetype(json::quotedTwiceLength(slotId));
    // A nonzero createdWritten means the ISO digits fit in the local buffer; 4 adds the two
    // escaped quotes, two bytes each.
    const qsizetype createdLength = createdWritten ? createdWritten + 4 : qsizetype(json::quotedTwiceLength(created));
    // The 1 is the opening quote of the entry; the final 2 are the closing brace and quote.
    const qsizetype length = 1 + names.id.size() + idLength + names.name.size() + nameLength + names.l.size() +
                             nameLength + names.spell.size() + spellLength + names.v.size() + spellLength +
                             names.content.size() + spellLength + names.colorValue.size() + colorDigits + lock.size() +
                             names.sortOrder.size() + orderDigits + names.slotId.size() + slotLength +
                             names.createdAt.size() + createdLength + (isNegative ? names.negative.size() : 0) + 2;

    // Room for the whole entry at once; the list grows geometrically however well it was reserved.
    const qsizetype old = out.size();
    // Doubling keeps repeated appends amortized; reserving only the exact length would reallocate
    // on every entry.
    if (out.capacity() < old + length)
        out.reserve(std::max(2 * out.capacity(), old + length));
    // Resized up front so the writes below go through a raw pointer; the assertion at the end
    // checks the measured length equals what was written.
    out.resize(old + length);
    char* to = out.data() + old;
    auto put = [&to](const char* bytes, qsizetype n) {
        std::memcpy(to, bytes, size_t(n));
        to += n;
    };
    auto name_ = [&put](const QByteArray& bytes) { put(bytes.constData(), bytes.size()); };

    *to++ = '"';
    name_(names.id);
    to = json::writeQuotedTwice(to, id);
    name_(names.name);
    // The name is escaped once; its bytes are copied back from the buffer for "l", which stays in
    // place because it was already sized.
    const char* const nameAt = to;
    to = json::writeQuotedTwice(to, name);
    name_(names.l);
    put(nameAt, nameLength);
    name_(names.spell);
    // Likewise the spell is escaped once and copied for "v" and "content".
    const char* const spellAt = to;
    to = json::writeQuotedTwice(to, spell);
    name_(names.v);
    put(spellAt, spellLength);
    name_(names.content);
    put(spellAt, spellLength);
    name_(names.colorValue);
    put(color, colorDigits);
    name_(lock);
    name_(names.sortOrder);
    put(order, orderDigits);
    name_(names.slotId);
    to = json::writeQuotedTwice(to, slotId);
    name_(names.createdAt);
    if (createdWritten) {
        put("\\\"", 2);
        put(createdDigits, createdWritten);
        put("\\\"", 2);
    } else {
        to = json::writeQuotedTwice(to, created);
    }
    if (isNegative)
        name_(names.negative);
    *to++ = '}';
    *to++ = '"';
    Q_ASSERT(to == out.constData() + out.size());
}

// Copies every field and replaces only the lock flag.
PromptPiece PromptPiece::copyWith(bool locked) const
{
    PromptPiece copy = *this;
    copy.isLocked = locked;
    return copy;
}
