#include "core/models/prompt_piece.h"

#include <charconv>

PromptPiece PromptPiece::fromJson(const Json& object)
{
    PromptPiece p;
    const Json* slot = json::present(object, "slotId");
    p.slotId = slot ? json::toText(*slot) : QStringLiteral("A");

    const Json* id = json::present(object, "id");
    p.id = id ? json::toText(*id) : QStringLiteral("id_") + Clock::microsText();
    if (!p.id.startsWith(QLatin1String("item_")))
        p.id = QStringLiteral("item_") + p.slotId + QLatin1Char('_') + p.id;

    const Json* name = json::present(object, "name");
    if (!name)
        name = json::present(object, "l");
    p.name = name ? json::toText(*name) : QStringLiteral("無題");

    const Json* spell = json::present(object, "spell");
    if (!spell)
        spell = json::present(object, "content");
    if (!spell)
        spell = json::present(object, "v");
    p.spell = spell ? json::toText(*spell) : QString();

    const Json* color = json::present(object, "colorValue");
    if (!color)
        color = json::present(object, "color");
    p.colorValue = (color && json::isInteger(*color)) ? quint32(json::toInteger(*color)) : kDefaultColor;

    const Json* locked = json::present(object, "isLocked");
    if (!locked)
        locked = json::present(object, "locked");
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
    if (const Json* at = json::present(object, "createdAt"))
        created = Clock::LocalTime::parseIso(json::toText(*at));
    p.createdAt = created ? *created : Clock::LocalTime::now();
    return p;
}

Json PromptPiece::toJson() const
{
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
    return j;
}

QString PromptPiece::toJsonText() const
{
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
    out.append(",\"colorValue\":").append(std::to_string(colorValue));
    out.append(isLocked ? ",\"isLocked\":true" : ",\"isLocked\":false");
    out.append(",\"sortOrder\":").append(std::to_string(sortOrder));
    out.append(",\"slotId\":");
    json::appendQuoted(out, slotId);
    out.append(",\"createdAt\":");
    json::appendQuoted(out, createdAt.toIso());
    out.push_back('}');
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

namespace {

// The member names of the piece text, escaped for their place inside a list entry.
struct EntryNames {
    QByteArray id, name, l, spell, v, content, colorValue, locked, unlocked, sortOrder, slotId, createdAt;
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
    }
};

} // namespace

void PromptPiece::appendListEntry(QByteArray& out) const
{
    static const EntryNames names;
    // Appends again what was just written from `at` on (a name or spell is stored three times).
    auto repeat = [&out](qsizetype at, qsizetype length) {
        out.reserve(out.size() + length); // so that the source stays where it is
        out.append(QByteArrayView(out.constData() + at, length));
    };
    auto number = [&out](auto value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end - digits);
    };
    out.append('"');
    out.append(names.id);
    json::appendQuotedTwice(out, id);
    out.append(names.name);
    const qsizetype nameAt = out.size();
    json::appendQuotedTwice(out, name);
    const qsizetype nameLength = out.size() - nameAt;
    out.append(names.l);
    repeat(nameAt, nameLength);
    out.append(names.spell);
    const qsizetype spellAt = out.size();
    json::appendQuotedTwice(out, spell);
    const qsizetype spellLength = out.size() - spellAt;
    out.append(names.v);
    repeat(spellAt, spellLength);
    out.append(names.content);
    repeat(spellAt, spellLength);
    out.append(names.colorValue);
    number(colorValue);
    out.append(isLocked ? names.locked : names.unlocked);
    out.append(names.sortOrder);
    number(sortOrder);
    out.append(names.slotId);
    json::appendQuotedTwice(out, slotId);
    out.append(names.createdAt);
    json::appendQuotedTwice(out, createdAt.toIso());
    out.append("}\"", 2);
}

PromptPiece PromptPiece::copyWith(bool locked) const
{
    PromptPiece copy = *this;
    copy.isLocked = locked;
    return copy;
}
